// Last year's declarations of this system carried into this year's declaration folder: the
// register, family, payers and payees, assets and debts with last year's closing values as the
// new opening values, pending capital-gain instalments, carried losses, expense estimates,
// rural activity, heirs' shares and notes; values to be typed again become 0.01.
//
// Last year's folder is only read: its tables are opened read-only and shared, and found by a
// pass over each table in record order (one list of record numbers per CPF, kept in memory),
// so no index is needed there and nothing is ever created or written in that folder.
//
// The same run converts the clients of the office's cash-book program (option 2): its tables
// "IRM" + table number (IRM9 register, IRM1 declaration record, IRM2 income lines, IRM6
// payments, IRM7/IRM8 capital-gain operations and their lots, IRM10 rural totals, IRM11
// expense estimates, IRM15 rural properties, IRM16 the monthly carnê-leão grid) are read by
// field name only: a field a table lacks reads as blank, zero or false. IRM1's logical field
// SO_MENSAL is the monthly flag (the cash book kept as monthly totals); IRM11's code CODDESP
// may be text or a number.
//
// Each taxpayer is built in memory (CONV_TRELIR) and written whole through a folder job (the
// crash-safe save, line keys kept as given): a taxpayer is converted whole or not at all.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/operator.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "store/catalog_records.h"
#include "store/session.h"
#include "xbase/table.h"

namespace kardo::import {

// One taxpayer's rows of last year, in table order.
struct LastYear {
  store::imp09::Record reg;
  std::optional<store::imp01::Record> ret;  // the declaration record, when there is one
  bool final_estate = false, departure = false;  // DECFINAL / DECSAIDA "S", when the table has them
  std::vector<store::imp02::Record> income;
  std::vector<store::imp03::Record> family;
  std::vector<store::imp04::Record> assets;
  std::vector<store::imp05::Record> debts;
  std::vector<store::imp06::Record> payments;
  std::vector<store::imp07::Record> gains;
  std::vector<store::imp10::Record> estimates;
  std::vector<store::imp11::Record> notes;
  std::vector<store::imp15::Record> rural_totals;
  std::vector<store::imp16::Record> rural_properties;
  std::vector<store::imp17::Record> rural_assets;
  std::vector<store::imp18::Record> rural_debts;
  std::vector<store::imp20::Record> heirs;
};

// A register row offered for conversion.
struct ListedTaxpayer {
  std::string cpf, name;
};

// Tables of a folder that is only read: opened read-only and shared, each found by one pass in
// record order into a list of record numbers per CPF, so no index is needed there and nothing
// is ever created or written in that folder.
class ReadOnlyTables {
 public:
  // Opens `path` as table `key`; DAMAGED when it has no CPF field.
  base::Status open(xbase::Env& env, int key, const std::string& path);
  xbase::Table* table(int key);
  // The live records of `cpf` in table `key`, in record order (none when the table is absent).
  base::Status rows_of(int key, const std::string& cpf, std::vector<uint32_t>& out);
  // Every row of table `key` with a CPF, in table order, with its NOMECONTR.
  base::Result<std::vector<ListedTaxpayer>> listing(int key);

 private:
  struct Source {
    std::unique_ptr<xbase::Table> table;
    std::map<std::string, std::vector<uint32_t>> rows;  // CPF → live record numbers in order
    bool scanned = false;
  };
  std::map<int, Source> sources_;
};

// Last year's declaration folder ("IMPnn" + last year's two digits), opened read-only.
class LastYearFolder {
 public:
  // The file "IMPnn18.DBF" of table nn in `folder`, whatever the case of its name; empty when
  // there is none.
  static std::string table_file(xbase::Env& env, const std::string& folder, int table);
  // The first of IMP01 … IMP05 of last year missing in `folder` ("IMP0318.DBF"); empty when all
  // are there.
  static std::string first_missing(xbase::Env& env, const std::string& folder);
  // Opens the folder's tables (the five above are needed, the others are read when present).
  static base::Result<std::unique_ptr<LastYearFolder>> open(xbase::Env& env, const std::string& folder);

  using Listed = ListedTaxpayer;
  // Every register row with a CPF, in table order.
  base::Result<std::vector<Listed>> listing();
  // The rows of `cpf`; NOT_FOUND when the register does not hold it.
  base::Status read(const std::string& cpf, LastYear& out);

  ~LastYearFolder();

 private:
  LastYearFolder() = default;
  template <class R>
  base::Status read_rows(int table, const std::string& cpf, std::vector<R>& out);
  ReadOnlyTables tables_;
  std::string folder_;
};

// One record of a cash-book program's table: its fields by name, in table order.
struct IrmRow {
  struct Cell {
    std::string name;
    char type = 'C';
    int width = 0;
    std::string text;  // as stored, trailing blanks removed (others: leading ones as well)
    base::Decimal number;
    base::Date date;
    bool logical = false;
  };
  std::vector<Cell> cells;

  const Cell* find(std::string_view name) const;
  std::string text(std::string_view name) const;
  // N and F as stored; a C field by its numeric value.
  base::Decimal number(std::string_view name) const;
  base::Date date(std::string_view name) const;
  // L as stored; a C field "S", "T" or "Y".
  bool flag(std::string_view name) const;
};

// Fills the members of `r` named like a field of `row` (any other member is left as it is).
template <class R>
void fill_by_name(const IrmRow& row, R& r) {
  r.visit([&](std::string_view name, auto, auto& member) {
    const IrmRow::Cell* c = row.find(name);
    if (!c) return;
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::string>) member = c->text;
    else if constexpr (std::is_same_v<T, base::Decimal>) member = row.number(name);
    else if constexpr (std::is_same_v<T, base::Date>) member = c->date;
    else if constexpr (std::is_same_v<T, bool>) member = row.flag(name);
  });
}

// One client's rows in the cash-book program's tables, in table order.
struct IrmTaxpayer {
  IrmRow reg;                  // IRM9
  std::optional<IrmRow> ret;   // IRM1, when there is one
  bool monthly = false;        // IRM1's SO_MENSAL
  bool final_estate = false, departure = false;  // IRM1's DECFINAL / DECSAIDA "S", when it has them
  std::vector<IrmRow> income;        // IRM2
  std::vector<IrmRow> payments;      // IRM6
  std::vector<IrmRow> gains;         // IRM7
  std::vector<IrmRow> lots;          // IRM8
  std::vector<IrmRow> rural_totals;  // IRM10
  std::vector<IrmRow> estimates;     // IRM11
  std::vector<IrmRow> properties;    // IRM15
  std::vector<IrmRow> grid;          // IRM16, one record per month MES
};

// The cash-book program's folder ("IRM" + table number), opened read-only.
class IrmFolder {
 public:
  using Listed = ListedTaxpayer;
  // The file "IRMn.DBF" in `folder`, whatever the case of its name; empty when there is none.
  static std::string table_file(xbase::Env& env, const std::string& folder, int table);
  // The first of IRM1 … IRM6 missing in `folder` ("IRM3.DBF"); empty when all are there.
  static std::string first_missing(xbase::Env& env, const std::string& folder);
  // Opens the folder's tables (IRM1 … IRM6 and the register IRM9 are needed, the others are
  // read when present).
  static base::Result<std::unique_ptr<IrmFolder>> open(xbase::Env& env, const std::string& folder);
  base::Result<std::vector<Listed>> listing();
  // The rows of `cpf`; NOT_FOUND when the register does not hold it.
  base::Status read(const std::string& cpf, IrmTaxpayer& out);

 private:
  IrmFolder() = default;
  base::Status read_rows(int table, const std::string& cpf, std::vector<IrmRow>& out);
  ReadOnlyTables tables_;
};

// The answers asked once per run.
struct CarryAnswers {
  bool carry_sold = false;         // an asset sold or a debt settled last year is carried
  bool individual_income = false;  // lines of income from individuals carried with 0.01
  // Option 2: a taxpayer already in the destination has its cash-book part converted again.
  bool replace_cashbooks = false;
};

struct CarryResult {
  bool converted = true;           // false: the operator declined (a final or departure declaration)
  std::string why;
  std::vector<std::string> notes;  // notes added to IMP11 by the conversion
};

// CONV_TRELIR: this year's declaration of the taxpayer built from last year's rows into `d`,
// which the caller has cleared (LIMPVAR) and saves whole when it is converted. Questions (a
// final or departure declaration, a dependant's age) go to `op`.
CarryResult CONV_TRELIR(const LastYear& y, decl::Declaration& d, const CarryAnswers& answers, base::Operator& op);

// CONV_TRELIR of option 2: the client's declaration built from the cash-book program's rows
// into `d`. A new taxpayer (`d` cleared) is converted whole; one already in the destination
// (`again`: `d` loaded from there, its Brazil rural rows included) gets only the cash-book
// part: register, declaration record, income lines (its kinds "L" and "F" replaced) and the
// rural part. A final or departure declaration is asked of `op` first, as for last year's.
CarryResult CONV_TRELIR(const IrmTaxpayer& y, decl::Declaration& d, const CarryAnswers& answers, bool again,
                        base::Operator& op);
// CONV_IRM_AAR: the rural activity and the rural cash book of option 2, when IRM15 holds the
// client: Brazil properties (only when the declaration has none), the Brazil totals from
// IRM10 and one cash-book entry per rural income line with a year value; with `replace` the
// Brazil cash-book entries are replaced.
void CONV_IRM_AAR(const IrmTaxpayer& y, decl::Declaration& d, bool replace);

// What happened to one taxpayer of a run.
struct Conversion {
  enum Kind { CONVERTED, EXISTING, NOT_CONVERTED, FAILED } kind = FAILED;
  std::string cpf, name;
  std::string why;
  std::string open_on;  // not converted because the declaration is open on this terminal
  std::vector<std::string> notes;
};

struct ConversionSettings {
  CarryAnswers answers;
  std::function<bool()> stop;  // polled before each taxpayer: true ends the run
  // Where a taxpayer's questions and messages go (a dependant's age, a final declaration);
  // the session's operator when null.
  base::Operator* op = nullptr;
};

// Converts the chosen taxpayers of last year's folder into the session's current declaration
// folder, in the order given. A taxpayer already registered there is passed over (EXISTING);
// the destination's tables are held for the whole run. Fails (nothing converted) when they
// cannot be had.
base::Status CONVIRTREL(store::Session& s, LastYearFolder& from, const std::vector<LastYearFolder::Listed>& chosen,
                        const ConversionSettings& settings, const std::function<void(const Conversion&)>& each);
// The same for the cash-book program's clients: a taxpayer already registered is passed over
// (EXISTING) unless `settings.answers.replace_cashbooks`, which converts its cash-book part
// again (CONVERTED).
base::Status CONVIRTREL(store::Session& s, IrmFolder& from, const std::vector<IrmFolder::Listed>& chosen,
                        const ConversionSettings& settings, const std::function<void(const Conversion&)>& each);

// AJUST_DIR: the current declaration folder registered in the terminal's folder list, marked
// "S" and every other folder "N".
base::Status AJUST_DIR(store::Session& s);

}  // namespace kardo::import
