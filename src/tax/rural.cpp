// The rural-activity annex: properties, cash book, result lines, herd and debts of the loaded
// location, and the figures combined across both locations.
#include "tax/rural.h"

#include "base/codepage.h"
#include "tax/internal.h"

namespace kardo::tax {

using base::Decimal;
using base::DESPREZA;
using base::operator""_cp;
using base::operator""_cps;
using detail::flag;
using detail::positive;
using Totals15 = store::imp15::Record;

namespace {

constexpr Decimal Totals15::*kReceipts[12] = {
    &Totals15::I3_01OR, &Totals15::I3_02OR, &Totals15::I3_03OR, &Totals15::I3_04OR,
    &Totals15::I3_05OR, &Totals15::I3_06OR, &Totals15::I3_07OR, &Totals15::I3_08OR,
    &Totals15::I3_09OR, &Totals15::I3_10OR, &Totals15::I3_11OR, &Totals15::I3_12OR};
constexpr Decimal Totals15::*kExpenses[12] = {
    &Totals15::I3_01OD, &Totals15::I3_02OD, &Totals15::I3_03OD, &Totals15::I3_04OD,
    &Totals15::I3_05OD, &Totals15::I3_06OD, &Totals15::I3_07OD, &Totals15::I3_08OD,
    &Totals15::I3_09OD, &Totals15::I3_10OD, &Totals15::I3_11OD, &Totals15::I3_12OD};

// Herd counts by movement row and species (B, S, C, A, V1).
constexpr Decimal Totals15::*kHerd[5][5] = {
    {&Totals15::I7_1B, &Totals15::I7_1S, &Totals15::I7_1C, &Totals15::I7_1A, &Totals15::I7_1V1},
    {&Totals15::I7_2B, &Totals15::I7_2S, &Totals15::I7_2C, &Totals15::I7_2A, &Totals15::I7_2V1},
    {&Totals15::I7_3B, &Totals15::I7_3S, &Totals15::I7_3C, &Totals15::I7_3A, &Totals15::I7_3V1},
    {&Totals15::I7_4B, &Totals15::I7_4S, &Totals15::I7_4C, &Totals15::I7_4A, &Totals15::I7_4V1},
    {&Totals15::I7_5B, &Totals15::I7_5S, &Totals15::I7_5C, &Totals15::I7_5A, &Totals15::I7_5V1}};

const Decimal kTwentyPercent = dec(20, 2);

Decimal cents(Decimal v) { return DESPREZA(v, 14); }

// Initial + purchases + births − consumption, and that less the sales.
std::pair<long long, long long> stock(const Totals15& r, int species) {
  auto n = [&](int row) { return (r.*kHerd[row][species]).whole(); };
  const long long partial = n(HERD_INITIAL) + n(HERD_PURCHASES) + n(HERD_BIRTHS) - n(HERD_CONSUMPTION);
  return {partial, partial - n(HERD_SALES)};
}

}  // namespace

Rural::Rural(decl::Declaration& d, base::Operator& op, Decimal NVALDOLAR) : d_(d), op_(op), dollar_(NVALDOLAR) {}

bool Rural::abroad() const { return flag(d_.vars.ATV_BRASIL) == 'N'; }

Totals15& Rural::totals() {
  if (flag(d_.vars.ATV_BRASIL) == ' ') d_.vars.ATV_BRASIL = "S";
  for (auto& r : d_.IMP15)
    if (flag(r.ATV_BRASIL) == flag(d_.vars.ATV_BRASIL)) return r;
  Totals15 r;
  r.CPF = d_.vars.CPF;
  r.ATV_BRASIL = d_.vars.ATV_BRASIL;
  r.SO_TOTAL = true;
  d_.IMP15.push_back(r);
  return d_.IMP15.back();
}

char Rural::option() { return flag(abroad() ? totals().OPT_20E : totals().OPT_20); }

void Rural::PROPERTY(size_t row) {
  if (row < d_.IMP16.size()) {
    auto& p = d_.IMP16[row];
    // A zero rate gives 0 (the decimal division by zero is 0).
    p.RESUS = cents((p.RECEXT - p.DESEXT) / p.VALUSE);
    p.OPC20US = cents(p.RECEXT / p.VALUSE * kTwentyPercent);
    p.OPC20RS = cents(p.OPC20US * dollar_);
  }
  f_.NTOTUS = f_.NTOT20US = f_.NTOT20RS = Decimal();
  for (const auto& p : d_.IMP16) {
    f_.NTOTUS += p.RESUS;
    f_.NTOT20US += p.OPC20US;
    f_.NTOT20RS += p.OPC20RS;
  }
}

std::optional<std::string> Rural::check_share(Decimal percent) {
  if (percent > Decimal(100)) return "Confira a participação digitada. Não pode ser mais que 100%!"_cps;
  return std::nullopt;
}

void Rural::SOMA_RUR(int mode) {
  const size_t n = d_.IMP16.size();
  std::vector<Decimal> land_tax(n);
  Decimal receipts[12], expenses[12];
  for (const auto& e : d_.IMP19) {
    if (e.DT_LC.empty()) continue;
    const int m = int(e.DT_LC.month()) - 1;
    const long long property = e.NROIMO.whole();
    const bool listed = property >= 1 && size_t(property) <= n;
    const Decimal amount = listed ? e.VALOR * d_.IMP16[property - 1].I2R_04 / Decimal(100) : e.VALOR;
    const char kind = flag(e.TIPOCR);
    if (kind == 'C') {
      receipts[m] += amount;
    } else if (kind == 'D') {
      expenses[m] += amount;
      if (flag(e.TEMITR) == 'S' && listed) land_tax[property - 1] += amount;
    }
  }
  if (mode == 2) {
    Totals15& t = totals();
    // The months are kept as the grid shows them: two decimals, rounded.
    for (int m = 0; m < 12; ++m) {
      t.*kReceipts[m] = receipts[m].rounded(2);
      t.*kExpenses[m] = expenses[m].rounded(2);
    }
  }
  for (size_t i = 0; i < n; ++i) d_.IMP16[i].VALITR = land_tax[i].rounded(2);
}

void Rural::SOMA_DIV() {
  f_.NTOTANT = f_.NTOTBASE = f_.TOT_AD = f_.TOT_PG = Decimal();
  for (const auto& r : d_.IMP18) {
    f_.NTOTANT += r.I9R_2;
    f_.NTOTBASE += r.I9R_3;
    f_.TOT_AD += r.I9R_3;
    f_.TOT_PG += r.I9R_4;
  }
}

std::array<bool, 12> Rural::marks() {
  std::array<bool, 12> out{};
  const Totals15& t = totals();
  for (int m = 0; m < 11; ++m) out[m] = t.*kExpenses[m] > t.*kReceipts[m];
  return out;
}

void Rural::CALC13() {
  Totals15& t = totals();
  t.I4R_01 = t.I4R_02 = Decimal();
  for (int m = 0; m < 12; ++m) {
    t.I4R_01 += t.*kReceipts[m];
    t.I4R_02 += t.*kExpenses[m];
  }
}

// Lines 03 … 10 of the result computation on `r` (the loaded location's record or a copy).
RuralResult Rural::result(const Totals15& in) const {
  Totals15 r = in;
  const bool out = flag(d_.vars.ATV_BRASIL) == 'N';
  const bool opted = flag(out ? r.OPT_20E : r.OPT_20) == 'S';
  if (out) {
    r.I4R_03 = cents(f_.NTOTUS * dollar_);
  } else {
    r.I4R_03 = r.I4R_01 - r.I4R_02;
  }
  // Line 05: the losses offered are compensated up to a positive result; the rest carries.
  if (opted) {
    r.I4R_05 = Decimal();
  } else if (r.I4R_03 < r.I4R_04) {
    r.I5_08 = r.I4R_04 - r.I4R_03;
    r.I4R_05 = base::max(r.I4R_04 - r.I5_08, Decimal());
  } else {
    r.I5_08 = Decimal();
    r.I4R_05 = r.I4R_04;
  }
  r.I4R_06 = out ? f_.NTOT20RS : cents(r.I4R_01 * kTwentyPercent);
  if (opted) {
    r.I4R_07 = r.I4R_06;
    r.I4R_05 = Decimal();
    r.I5_08 = Decimal();
  } else {
    r.I4R_07 = base::max(r.I4R_03 - r.I4R_05, Decimal());
  }
  r.I6_10 = base::max((r.I4R_03 + r.I5_09) - (r.I5_10 + r.I4R_07), Decimal());
  return {r.I4R_03, r.I4R_05, r.I4R_06, r.I4R_07, r.I5_08, r.I6_10};
}

void Rural::CALC14() {
  Totals15& t = totals();
  if (abroad()) t.I4R_01 = f_.NTOTUS;
  const RuralResult r = result(t);
  t.I4R_03 = r.I4R_03;
  t.I4R_05 = r.I4R_05;
  t.I4R_06 = r.I4R_06;
  t.I4R_07 = r.I4R_07;
  t.I5_08 = r.I5_08;
  t.I6_10 = r.I6_10;
  CALC_PREJU();
}

std::string Rural::OPTOU20(const std::string& answer) {
  std::string a = answer;
  if (flag(a) != 'S' && flag(a) != 'N')
    a = op_.ask_yes({"Informe se optará pelos 20% da receita bruta."_cps}) ? "S" : "N";
  (abroad() ? totals().OPT_20E : totals().OPT_20) = a;
  if (a == "S")
    op_.AVISOSN(std::vector<std::string>{"A opção pelo limite dos 20% da receita bruta implica"_cps,
                                         "a perda do direito a compensação total do prejuízo!"_cps});
  CALC14();
  return a;
}

void Rural::CALC_PREJU() {
  decl::Vars& v = d_.vars;
  Totals15& t = totals();
  const bool out = abroad();
  Decimal loss;
  if (option() == 'S') loss = t.I4R_03 < Decimal() ? -t.I4R_03 : Decimal();
  else loss = base::max(t.I5_08 - t.I4R_04, Decimal());
  const Decimal change = f_.NTOTBASE - f_.NTOTANT;
  (out ? v.NTRIB_EX : v.NTRIB_BR) = t.I6_10;
  (out ? v.TRIB_EX : v.TRIB_BR) = t.I4R_07;
  (out ? v.PREJU_EX : v.PREJU_BR) = loss;
  (out ? v.DIVAD_EX : v.DIVAD_BR) = base::max(change, Decimal());
  (out ? v.DIVPG_EX : v.DIVPG_BR) = base::max(-change, Decimal());

  v.I13_07 = v.TRIB_EX + v.TRIB_BR;
  v.PREJRUR = v.PREJU_BR + v.PREJU_EX;
  v.PREJRUR = t.I5_09 <= v.PREJRUR ? v.PREJRUR - t.I5_09 : Decimal();
  v.I3_11 = v.NTRIB_EX + v.NTRIB_BR;
  // Previous-year debts less base-year debts over both locations.
  const Decimal d = (v.DIVPG_BR - v.DIVAD_BR) + (v.DIVPG_EX - v.DIVAD_EX);
  v.AMORUR = base::max(d, Decimal());
  v.EMPRUR = base::max(-d, Decimal());
}

RuralResult Rural::PREJ_RUR() {
  Totals15 copy = totals();
  copy.I4R_04 = Decimal();
  return result(copy);
}

std::optional<std::pair<HerdRow, HerdSpecies>> Rural::herd_field(std::string_view code) {
  if (code.size() < 2 || code[0] < '1' || code[0] > '5') return std::nullopt;
  const HerdRow row = HerdRow(code[0] - '1');
  const std::string_view species = code.substr(1);
  if (species == "B") return std::pair{row, HERD_B};
  if (species == "S") return std::pair{row, HERD_S};
  if (species == "C") return std::pair{row, HERD_C};
  if (species == "A") return std::pair{row, HERD_A};
  if (species == "V1") return std::pair{row, HERD_V1};
  return std::nullopt;
}

long long Rural::herd(HerdRow row, HerdSpecies species) { return (totals().*kHerd[row][species]).whole(); }

bool Rural::HERD(HerdRow row, HerdSpecies species, long long count) {
  Totals15 trial = totals();
  trial.*kHerd[row][species] = Decimal(count);
  const auto [partial, final_stock] = stock(trial, species);
  if (count < 0 || partial < 0 || final_stock < 0) {
    op_.AVISOSN("Atenção! Estoque Final negativo"_cps, base::BOX_ERROR);
    return false;
  }
  totals().*kHerd[row][species] = Decimal(count);
  finals();
  return true;
}

void Rural::finals() {
  const Totals15& t = totals();
  for (int s = 0; s < 5; ++s) f_.I7_T[s] = stock(t, s).second;
}

void Rural::recompute() {
  decl::Vars& v = d_.vars;
  if (flag(v.TEMRURAL) != 'S') {
    for (Decimal* x : {&v.I13_07, &v.I3_11, &v.PREJRUR, &v.AMORUR, &v.EMPRUR, &v.TRIB_BR, &v.TRIB_EX, &v.NTRIB_BR,
                       &v.NTRIB_EX, &v.PREJU_BR, &v.PREJU_EX, &v.DIVAD_BR, &v.DIVAD_EX, &v.DIVPG_BR, &v.DIVPG_EX})
      *x = Decimal();
    return;
  }
  Totals15& t = totals();
  if (abroad()) {
    for (size_t i = 0; i < d_.IMP16.size(); ++i) PROPERTY(i);
    PROPERTY(d_.IMP16.size());
  } else {
    if (!t.SO_TOTAL) SOMA_RUR(2);
    CALC13();
  }
  SOMA_DIV();
  finals();
  CALC14();
}

}  // namespace kardo::tax
