// The state of one FAZCONV run, shared by the files that map the record families. Private to
// import.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "import/convert.h"

namespace kardo::import::detail {

extern const char* const kMonthNames[12];
std::array<base::Decimal*, 12> income_months(store::imp02::Record& r);
std::array<base::Decimal*, 12> rec_mes(store::imp07::Record& r);

struct Converter {
  Converter(const OfficialFile& f, decl::Declaration& d, const ConvertInput& in, base::Operator& op)
      : f(f), d(d), in(in), op(op) {}
  const OfficialFile& f;
  decl::Declaration& d;
  const ConvertInput& in;
  base::Operator& op;
  ConvertResult result;

  bool this_year() const { return in.year_class == THIS_YEAR; }
  FieldErrors& err() { return result.errors; }
  void note(const std::string& text);
  base::Decimal amount(const Record& r, int from, int to, int places = 2) { return r.amount(from, to, err(), places); }
  base::Date date(const Record& r, int from) { return r.date(from, err()); }

  void run();
  void clear_governed_rows();
  void header();
  void identification(const Record& r);
  void record(const Record& r);
  void partial(size_t at);
  void receipts(const Record& id);

  // --- family and payments: persons are renumbered once every record is read ---
  struct PendingPayment {
    size_t row;          // index in d.IMP06
    char kind;           // 'D' dependant, 'A' alimony receiver, other the holder
    int number;          // the file's person number
  };
  std::vector<PendingPayment> pending_payments;
  std::map<int, int> dependant_numbers;      // file number → NRODEPEN of a kept dependant
  std::map<int, std::string> dropped;        // file number → name of a dependant left out
  std::map<int, size_t> receivers;           // receiver number → row in d.IMP03
  int kept_dependants = 0;
  std::map<int, size_t> heirs;               // heir number → row in d.IMP03
  void dependant(const Record& r);
  void receiver(const Record& r);
  void payment(const Record& r);
  void resolve_persons();

  // --- assets and debts ---
  int asset_line = 0, asset_item = 1, asset_counter = 1;
  int debt_count = 0;
  void asset(const Record& r);
  void debt(const Record& r);

  // --- income ---
  store::imp02::Record& new_income(const std::string& kind);
  void income_pj(const Record& r, bool dependant);
  void accumulated(const Record& r, bool dependant);
  void exempt_line(const Record& r, int type_record);
  store::imp02::Record* reusable_line(const std::string& kind, const std::string& dep_cpf, const std::string& payer,
                                      base::Decimal store::imp02::Record::*field, bool type6);

  // records "22": per person and month, six columns
  struct Monthly {
    std::array<std::array<base::Decimal, 12>, 6> v{};  // rents, other, abroad, cash book, INSS, tax
    bool any = false;
  };
  std::map<std::string, Monthly> individuals;  // "" the holder, else the dependant's CPF
  std::vector<std::string> individuals_order;
  bool saw_individuals = false;
  void individual_month(const Record& r);
  void flush_individuals(const std::string& who);
  void individual_payer(const Record& r);
  void carne_leao();
  void year_line(const std::string& kind, const std::string& name, const std::array<base::Decimal, 12>& months,
                 const std::string& dep_cpf);

  // --- variable income ---
  struct Person {
    std::string cpf;
    std::array<std::array<base::Decimal, 12>, 16> common{};   // lines 1 … 15
    std::array<std::array<base::Decimal, 12>, 15> day{};      // lines 1 … 14
    base::Decimal carried_common, carried_day, day_withheld, withheld;
    std::array<base::Decimal, 12> fund_result{}, fund_tax{};
    bool started = false;
  };
  Person rv, fund;
  bool saw_40 = false, saw_42 = false;
  void variable(const Record& r);
  void funds(const Record& r);
  void flush_variable();
  void flush_funds();
  store::imp07::Record& new_rv(const std::string& day_trade, int line, const std::string& cpf);

  // --- heirs ---
  void heir(const Record& r);
  void heir_share(const Record& r);

  // --- payments without persons: donations ---
  void donation(const Record& r);
  void children_fund(const Record& r);
  void electoral(const Record& r);

  // --- estate and departure ---
  void estate(const Record& r, int type);

  // --- rural activity and capital gains (their own file) ---
  void rural(const std::vector<const Record*>& recs);
  void gains(const std::vector<const Record*>& recs);
  base::Decimal whole_quantity(const Record& r, base::Decimal q);
};

}  // namespace kardo::import::detail
