// Variable income: records "40" (stock market, common and day-trade operations, per month) and
// "42" (real-estate funds, per month) into the variable-income rows of IMP07 (kind 4).
#include "base/xtext.h"
#include "import/convert_internal.h"

namespace kardo::import::detail {

using base::Decimal;

store::imp07::Record& Converter::new_rv(const std::string& day_trade, int line, const std::string& cpf) {
  store::imp07::Record x;
  x.CPF = d.vars.CPF;
  x.TIPO_BEM = 4;
  x.DAY_TRADE = day_trade;
  x.RVAR_NRO = line;
  x.CPF_DEPE = cpf;
  d.IMP07.push_back(x);
  return d.IMP07.back();
}

namespace {
bool any(const std::array<Decimal, 12>& m) {
  for (const Decimal& x : m)
    if (!x.is_zero()) return true;
  return false;
}
}  // namespace

void Converter::variable(const Record& r) {
  if (!saw_40) {
    saw_40 = true;
    std::erase_if(d.IMP07, [](const store::imp07::Record& x) {
      return x.TIPO_BEM == Decimal(4) && base::RTRIM(x.DAY_TRADE) != "3";
    });
  }
  const std::string month = r.raw(14, 15);
  if (!this_year()) {
    // Last year's December carries its results brought forward into this year.
    if (month != "12") return;
    Decimal common = amount(r, 393, 405), day = amount(r, 406, 418);
    if (common > Decimal()) new_rv("1", 15, "").REC_MES01 = common;
    if (day > Decimal()) new_rv("2", 15, "").REC_MES01 = day;
    return;
  }
  const std::string who = r.raw(620, 620) == "S" ? r.trimmed(621, 631) : "";
  if (rv.started && rv.cpf != who) flush_variable();
  if (!rv.started) {
    rv = Person();
    rv.started = true;
    rv.cpf = who;
  }
  int m = base::all_digits(month) ? std::stoi(month) : 0;
  if (m < 1 || m > 12) {
    err().add({r.line(), r.type(), 14, 15, "not a month: '" + month + "'"});
    return;
  }
  const size_t k = size_t(m - 1);
  for (int line = 1; line <= 13; ++line) {
    int c = 16 + 13 * (line - 1);
    rv.common[size_t(line)][k] = amount(r, c, c + 12);
    int dcol = 185 + 13 * (line - 1);
    rv.day[size_t(line)][k] = amount(r, dcol, dcol + 12);
  }
  rv.day[14][k] = amount(r, 354, 366);
  rv.common[14][k] = amount(r, 367, 379);
  rv.common[15][k] = amount(r, 380, 392);
  if (m == 1) {
    rv.carried_common = amount(r, 393, 405);
    rv.carried_day = amount(r, 406, 418);
    rv.day_withheld = amount(r, 419, 431);
    rv.withheld = amount(r, 594, 606);
  }
}

void Converter::flush_variable() {
  if (!rv.started) return;
  auto months = [](store::imp07::Record& x, const std::array<Decimal, 12>& v) {
    auto cells = rec_mes(x);
    for (size_t m = 0; m < 12; ++m) *cells[m] = v[m];
  };
  for (int line = 1; line <= 15; ++line)
    if (any(rv.common[size_t(line)]))
      months(new_rv("1", line == 14 ? 28 : line == 15 ? 24 : line, rv.cpf), rv.common[size_t(line)]);
  for (int line = 1; line <= 14; ++line)
    if (any(rv.day[size_t(line)])) months(new_rv("2", line == 14 ? 22 : line, rv.cpf), rv.day[size_t(line)]);
  if (rv.carried_common > Decimal()) new_rv("1", 15, rv.cpf).REC_MES01 = rv.carried_common;
  if (rv.carried_day > Decimal()) new_rv("2", 15, rv.cpf).REC_MES01 = rv.carried_day;
  if (rv.day_withheld > Decimal()) new_rv("2", 22, rv.cpf).REC_MES01 = rv.day_withheld;
  if (rv.withheld > Decimal()) new_rv("1", 25, rv.cpf).REC_MES01 = rv.withheld;
  rv = Person();
}

// Records "42" as the official program writes them: 14–15 month, 16–28 the month's result,
// 29–41 result brought forward (January), 84–96 withheld in earlier months, 97–109 withheld in
// the month, 110–122 to compensate, 123–135 to pay, 136–148 tax paid, 149 "S" a dependant's
// record with the dependant's CPF in 150–160.
void Converter::funds(const Record& r) {
  if (!saw_42) {
    saw_42 = true;
    std::erase_if(d.IMP07, [](const store::imp07::Record& x) {
      return x.TIPO_BEM == Decimal(4) && base::RTRIM(x.DAY_TRADE) == "3";
    });
  }
  const std::string month = r.raw(14, 15);
  if (!this_year()) {
    if (month != "12") return;
    Decimal carried = amount(r, 29, 41);
    if (carried > Decimal()) new_rv("3", 2, "").REC_MES01 = carried;
    return;
  }
  const std::string who = r.raw(149, 149) == "S" ? r.trimmed(150, 160) : "";
  if (fund.started && fund.cpf != who) flush_funds();
  if (!fund.started) {
    fund = Person();
    fund.started = true;
    fund.cpf = who;
  }
  int m = base::all_digits(month) ? std::stoi(month) : 0;
  if (m < 1 || m > 12) {
    err().add({r.line(), r.type(), 14, 15, "not a month: '" + month + "'"});
    return;
  }
  fund.fund_result[size_t(m - 1)] = amount(r, 16, 28);
  fund.fund_tax[size_t(m - 1)] = amount(r, 136, 148);
  if (m == 1) {
    Decimal carried = amount(r, 29, 41);
    if (carried > Decimal()) new_rv("3", 2, who).REC_MES01 = carried;
  }
}

void Converter::flush_funds() {
  if (!fund.started) return;
  auto months = [](store::imp07::Record& x, const std::array<Decimal, 12>& v) {
    auto cells = rec_mes(x);
    for (size_t m = 0; m < 12; ++m) *cells[m] = v[m];
  };
  months(new_rv("3", 1, fund.cpf), fund.fund_result);
  months(new_rv("3", 6, fund.cpf), fund.fund_tax);
  fund = Person();
}

}  // namespace kardo::import::detail
