// Last year's declarations of this system carried into this year's declaration folder: the
// register, family, payers and payees, assets and debts with last year's closing values as the
// new opening values, pending capital-gain instalments, carried losses, expense estimates,
// rural activity, heirs' shares and notes; values to be typed again become 0.01.
//
// Last year's folder is only read: its tables are opened read-only and shared, and found by a
// pass over each table in record order (one list of record numbers per CPF, kept in memory),
// so no index is needed there and nothing is ever created or written in that folder.
//
// Each taxpayer is built in memory (CONV_TRELIR) and written whole through a folder job (the
// crash-safe save, line keys kept as given): a taxpayer is converted whole or not at all.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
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

  struct Listed {
    std::string cpf, name;
  };
  // Every register row with a CPF, in table order.
  base::Result<std::vector<Listed>> listing();
  // The rows of `cpf`; NOT_FOUND when the register does not hold it.
  base::Status read(const std::string& cpf, LastYear& out);

  ~LastYearFolder();

 private:
  LastYearFolder() = default;
  struct Source {
    std::unique_ptr<xbase::Table> table;
    std::map<std::string, std::vector<uint32_t>> rows;  // CPF → live record numbers in order
    bool scanned = false;
  };
  base::Status rows_of(int table, const std::string& cpf, std::vector<uint32_t>& out);
  template <class R>
  base::Status read_rows(int table, const std::string& cpf, std::vector<R>& out);
  std::map<int, Source> sources_;
  std::string folder_;
};

// The answers asked once per run.
struct CarryAnswers {
  bool carry_sold = false;         // an asset sold or a debt settled last year is carried
  bool individual_income = false;  // lines of income from individuals carried with 0.01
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

// What happened to one taxpayer of a run.
struct Conversion {
  enum Kind { CONVERTED, EXISTING, NOT_CONVERTED, FAILED } kind = FAILED;
  std::string cpf, name;
  std::string why;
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

// AJUST_DIR: the current declaration folder registered in the terminal's folder list, marked
// "S" and every other folder "N".
base::Status AJUST_DIR(store::Session& s);

}  // namespace kardo::import
