// Carnê-leão: the month matrix of each person, the inverse computation, the late-payment
// column and the summary lines it feeds.
#include "tax/leao.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "darf/late.h"
#include "tax/internal.h"

namespace kardo::tax {

using base::Decimal;
using base::operator""_cps;
using detail::flag;
using detail::positive;
using Leao = store::imp12::Record;
using Income = store::imp02::Record;

namespace {

// Builds the 13 member pointers I2_n01 … I2_n13 of column n: months 1 to 12, then the totals row
// 13.
#define KARDO_LEAO_COLUMN_(T, n)                                                                             \
  {&T::I2_##n##01, &T::I2_##n##02, &T::I2_##n##03, &T::I2_##n##04, &T::I2_##n##05, &T::I2_##n##06,          \
   &T::I2_##n##07, &T::I2_##n##08, &T::I2_##n##09, &T::I2_##n##10, &T::I2_##n##11, &T::I2_##n##12,          \
   &T::I2_##n##13}
// Seven such columns make the 7 × 13 table, so a column and a month index a cell directly.
#define KARDO_LEAO_MATRIX_(T)                                                                                \
  {KARDO_LEAO_COLUMN_(T, 1), KARDO_LEAO_COLUMN_(T, 2), KARDO_LEAO_COLUMN_(T, 3), KARDO_LEAO_COLUMN_(T, 4),   \
   KARDO_LEAO_COLUMN_(T, 5), KARDO_LEAO_COLUMN_(T, 6), KARDO_LEAO_COLUMN_(T, 7)}

// [column − 1][month − 1] of the record and of the declaration's variables.
constexpr Decimal Leao::*kCell[7][13] = KARDO_LEAO_MATRIX_(Leao);
// Has the same layout as kCell but over decl::Vars, so record and variables can be copied into
// each other cell by cell with the same indices.
constexpr Decimal decl::Vars::*kVar[7][13] = KARDO_LEAO_MATRIX_(decl::Vars);
#undef KARDO_LEAO_MATRIX_
#undef KARDO_LEAO_COLUMN_

// The twelve monthly amounts of an income row, indexed by month − 1.
constexpr Decimal Income::*kLineMonths[12] = {&Income::I1_401, &Income::I1_402, &Income::I1_403, &Income::I1_404,
                                              &Income::I1_405, &Income::I1_406, &Income::I1_407, &Income::I1_408,
                                              &Income::I1_409, &Income::I1_410, &Income::I1_411, &Income::I1_412};
// The twelve monthly amounts of an IMP06 payment row, indexed by month − 1.
constexpr Decimal store::imp06::Record::*kPaymentMonths[12] = {
    &store::imp06::Record::I6_401, &store::imp06::Record::I6_402, &store::imp06::Record::I6_403,
    &store::imp06::Record::I6_404, &store::imp06::Record::I6_405, &store::imp06::Record::I6_406,
    &store::imp06::Record::I6_407, &store::imp06::Record::I6_408, &store::imp06::Record::I6_409,
    &store::imp06::Record::I6_410, &store::imp06::Record::I6_411, &store::imp06::Record::I6_412};

// Trims only the right side, so CPFs that differ only in trailing blanks compare equal.
std::string trimmed(const std::string& s) { return std::string(base::RTRIM(s)); }

int mode_of(const decl::Vars& v) {
  const long long m = v.CAL_AUTO.whole();
  // Any CAL_AUTO outside 1 … 4 (for example 0 or 7) is treated as mode 1.
  return m >= 1 && m <= 4 ? int(m) : 1;
}

// Whether an income row is a carnê-leão detail line of `person` (blank: the holder).
bool line_of(const Income& r, const std::string& person) {
  const char kind = flag(r.I1_1);
  if (kind != 'F' && kind != 'E' && kind != 'L' && kind != 'P' && kind != 'I') return false;
  // Any I1_11 other than 'N', blank included, makes the line the holder's.
  const bool holder_line = flag(r.I1_11) != 'N';
  if (person.empty()) return holder_line;
  // A dependant's line matches only when its trimmed I1_8 equals the person's CPF.
  return !holder_line && trimmed(r.I1_8) == person;
}

// The matrix column a detail kind feeds.
int column_of(char kind) {
  // Kind 'I' and any letter not listed fall to the paid column; line_of lets through only the five
  // kinds handled here.
  switch (kind) {
    case 'F': return LEAO_INCOME;
    case 'E': return LEAO_ABROAD;
    case 'L': return LEAO_BOOK;
    case 'P': return LEAO_DEDUCTIONS;
    default: return LEAO_PAID;
  }
}

// Formats with the mask and then strips blanks on both sides, so the amount can sit inside the
// question text.
std::string money(Decimal v) { return trimmed(std::string(base::LTRIM(base::Mask::parse("@E 999,999,999.99").format(v)))); }

// Checks all 91 cells, including the totals row and the computed columns 6 and 7.
bool zero_matrix(const Leao& r) {
  for (auto& col : kCell)
    for (auto m : col)
      if (!(r.*m).is_zero()) return false;
  return true;
}

}  // namespace

CarneLeao::CarneLeao(decl::Declaration& d, base::Operator& op, darf::SelicTable selic, base::Date payment,
                     Constants year)
    : d_(d), op_(op), selic_(std::move(selic)), payment_(payment), k_(year) {}

// selic_ stays empty here until selic() first needs the rates.
CarneLeao::CarneLeao(decl::Declaration& d, base::Operator& op, std::function<darf::SelicTable()> read_selic,
                     base::Date payment, Constants year)
    : d_(d), op_(op), read_selic_(std::move(read_selic)), payment_(payment), k_(year) {}

const darf::SelicTable& CarneLeao::selic() {
  // Reads or defaults the table only once; later calls return the cached one. With no reader, an
  // empty table is used.
  if (!selic_) selic_ = read_selic_ ? read_selic_() : darf::SelicTable{};
  return *selic_;
}

Decimal CarneLeao::cell(const Leao& r, int column, int month) {
  // A column outside 1 … 7 or a month outside 1 … 13 reads as zero.
  if (column < 1 || column > 7 || month < 1 || month > 13) return {};
  return r.*kCell[column - 1][month - 1];
}

void CarneLeao::set(Leao& r, int column, int month, Decimal value) {
  // Writes outside the matrix are silently dropped.
  if (column < 1 || column > 7 || month < 1 || month > 13) return;
  r.*kCell[column - 1][month - 1] = value;
}

// Overwrites row 13 with the sum of months 1 to 12, so a stale total is replaced rather than added
// to.
void CarneLeao::FX_RT(Leao& r, int column) {
  Decimal total;
  for (int m = 1; m <= 12; ++m) total += cell(r, column, m);
  set(r, column, 13, total);
}

Leao& CarneLeao::record(const std::string& person) {
  const std::string p = trimmed(person);
  // Trimmed matching lets a blank person find the holder's record.
  for (Leao& r : d_.IMP12)
    if (trimmed(r.CPFdepen) == p) return r;
  Leao r;
  r.CPF = d_.vars.CPF;
  r.CPFdepen = p;
  // The holder's matrix may so far live only in the variables.
  if (p.empty())
    for (int c = 0; c < 7; ++c)
      for (int m = 0; m < 13; ++m) r.*kCell[c][m] = d_.vars.*kVar[c][m];
  d_.IMP12.push_back(std::move(r));
  return d_.IMP12.back();
}

int CarneLeao::dependants() const {
  int n = 0;
  for (const auto& r : d_.IMP03)
    if (r.CODIDEPEN.whole() < 98) ++n;
  return n;
}

// For example, with two dependants counted this is NVALDEPEN × 2.
Decimal CarneLeao::dependants_part() const { return k_.NVALDEPEN * Decimal(dependants()); }

// Copies all 91 cells, including totals and columns 6 and 7, so the variables mirror the holder's
// record exactly.
void CarneLeao::to_vars(const Leao& r) {
  for (int c = 0; c < 7; ++c)
    for (int m = 0; m < 13; ++m) d_.vars.*kVar[c][m] = r.*kCell[c][m];
}

Decimal CarneLeao::VE_LEAO(const Leao& r, int month) const {
  // The base is income plus abroad, minus cash book and deductions. For example, 5000 + 0 − 1000 −
  // 500 gives a base of 3500 for the monthly table.
  const Decimal base = cell(r, LEAO_INCOME, month) + cell(r, LEAO_ABROAD, month) - cell(r, LEAO_BOOK, month) -
                       cell(r, LEAO_DEDUCTIONS, month);
  return CALC_IMPOS(MONTHLY, base, k_);
}

Decimal CarneLeao::inverse(Leao& r, int month, Decimal paid) {
  const Decimal zero;
  // Nothing paid finds no income: the bracket search would otherwise invent the income of the
  // lowest bracket's upper bound.
  if (!positive(paid)) {
    set(r, LEAO_PAID, month, zero);
    set(r, LEAO_INCOME, month, zero);
    return zero;
  }
  // D is what the monthly base subtracts from the income, so the tax is computed on base − D.
  const Decimal D = cell(r, LEAO_BOOK, month) + cell(r, LEAO_DEDUCTIONS, month);
  // Brackets are tried from kRates[3] down to kRates[0], each paired with the NDEDUME of the same
  // position.
  const Decimal rates[4] = {kRates[3], kRates[2], kRates[1], kRates[0]};
  const Decimal deductions[4] = {k_.NDEDUME4, k_.NDEDUME3, k_.NDEDUME2, k_.NDEDUME1};
  Decimal base;
  bool found = false;
  for (int i = 0; i < 4 && !found; ++i) {
    // Solving (base − D) × rate − deduction = paid for base gives (paid + deduction + D × rate) /
    // rate. The result is income plus abroad, not the taxed base.
    base = base::DESPREZA((paid + deductions[i] + D * rates[i]) / rates[i], 14);
    // A candidate is accepted only if its recomputed tax rounds to the same whole amount as paid;
    // otherwise the next bracket is tried. If none match, base keeps the kRates[0] candidate.
    found = CALC_IMPOS(MONTHLY, base - D, k_).rounded(0) == paid.rounded(0);
  }
  set(r, LEAO_PAID, month, found ? paid : CALC_IMPOS(MONTHLY, base - D, k_));
  set(r, LEAO_INCOME, month, base::max(base - cell(r, LEAO_ABROAD, month), zero));
  return base;
}

void CarneLeao::CORR_DARF(Leao& r) {
  Decimal total;
  for (int m = 1; m <= 12; ++m) {
    // Only months where the due tax exceeds the paid tax get a corrected value; overpaid or
    // exactly paid months store zero.
    const Decimal difference = cell(r, LEAO_DUE, m) - cell(r, LEAO_PAID, m);
    Decimal corrected;
    if (positive(difference)) {
      const base::Date due = darf::ULTIMO_DIA(m, k_.NANOBASE);
      // selic() is reached only for a late month, so the reader runs only when some month is
      // underpaid.
      corrected = darf::CALCJU(selic(), difference, due, payment_, darf::InterestFrom::DueMonth).total;
    }
    set(r, LEAO_CORRECTED, m, corrected);
    total += corrected;
  }
  set(r, LEAO_CORRECTED, 13, total);
}

void CarneLeao::FDE_LEAO(const std::string& person_in) {
  const std::string person = trimmed(person_in);
  const bool holder = person.empty();
  Leao& r = record(person);
  const int mode = mode_of(d_.vars);
  // Only modes 1 and 3 rebuild columns 1 to 5 from the detail lines. In modes 2 and 4 the typed
  // cells stay, and only totals, due and corrected values are recomputed.
  if (mode == 1 || mode == 3) {
    // Indexed directly by column number; index 0 is unused. Decimal defaults to zero.
    Decimal sums[6][12];  // by column 1 … 5
    for (const Income& line : d_.IMP02) {
      if (!line_of(line, person)) continue;
      const char kind = flag(line.I1_1);
      const int col = column_of(kind);
      if (mode == 3 && (kind == 'F' || kind == 'E' || kind == 'L')) {
        if (line.DT_LC.empty()) continue;
        sums[col][int(line.DT_LC.month()) - 1] += line.I1_4;
      } else {
        for (int m = 0; m < 12; ++m) sums[col][m] += line.*kLineMonths[m];
      }
    }
    // Only the holder also takes IMP06 payments with codes 30 to 34 into the deductions.
    if (holder)
      for (const auto& p : d_.IMP06) {
        const long long code = p.I6_3.whole();
        if (code < 30 || code > 34) continue;
        for (int m = 0; m < 12; ++m) sums[LEAO_DEDUCTIONS][m] += p.*kPaymentMonths[m];
      }
    const Decimal family = holder ? dependants_part() : Decimal();
    for (int m = 0; m < 12; ++m) {
      // The dependants' deduction only in a month whose income reaches it.
      if (positive(family) && sums[LEAO_INCOME][m] + sums[LEAO_ABROAD][m] >= family) sums[LEAO_DEDUCTIONS][m] += family;
      for (int c = LEAO_INCOME; c <= LEAO_PAID; ++c) set(r, c, m + 1, sums[c][m]);
    }
  }
  // Totals are refreshed in every mode, including typed modes 2 and 4.
  for (int c = LEAO_INCOME; c <= LEAO_PAID; ++c) FX_RT(r, c);
  Decimal due;
  // Row 13 of the due column is the sum of the monthly taxes, not the tax of the annual totals.
  for (int m = 1; m <= 12; ++m) {
    set(r, LEAO_DUE, m, VE_LEAO(r, m));
    due += cell(r, LEAO_DUE, m);
  }
  set(r, LEAO_DUE, 13, due);
  // Must run after the due column is filled, since it compares due with paid.
  CORR_DARF(r);
  // Only the holder's matrix is mirrored into the variables.
  if (holder) to_vars(r);
  summary_lines();
}

void CarneLeao::recompute() {
  // The holder is always recomputed, and always first.
  std::vector<std::string> persons{""};
  auto add = [&](const std::string& p) {
    if (std::find(persons.begin(), persons.end(), p) == persons.end()) persons.push_back(p);
  };
  // stored and existed let the cleanup below drop only records this call created.
  const size_t stored = d_.IMP12.size();
  std::vector<std::string> existed;
  for (const Leao& r : d_.IMP12) {
    existed.push_back(trimmed(r.CPFdepen));
    add(trimmed(r.CPFdepen));
  }
  for (const Income& line : d_.IMP02)
    if (flag(line.I1_11) == 'N' && line_of(line, trimmed(line.I1_8))) add(trimmed(line.I1_8));
  for (const std::string& p : persons) FDE_LEAO(p);
  // A person with nothing in the matrix gets no record of its own.
  if (d_.IMP12.size() > stored)
    std::erase_if(d_.IMP12, [&](const Leao& r) {
      return zero_matrix(r) && std::find(existed.begin(), existed.end(), trimmed(r.CPFdepen)) == existed.end();
    });
  summary_lines();
}

void CarneLeao::summary_lines() {
  decl::Vars& v = d_.vars;
  const int mode = mode_of(v);
  const Decimal zero;
  // Everything is reset first, because the loops below only add.
  v.I13_03 = v.I13_04 = v.I13_18 = v.I13_49 = v.I13_50 = zero;
  v.totTrabT = v.totAlugT = v.TotOutrT = v.totTrabD = v.totAlugD = v.TotOutrD = zero;
  // 'T' and 'A' pick their totals; any other letter goes to the other-income totals.
  auto type_total = [&](char type, bool holder) -> Decimal& {
    if (type == 'T') return holder ? v.totTrabT : v.totTrabD;
    if (type == 'A') return holder ? v.totAlugT : v.totAlugD;
    return holder ? v.TotOutrT : v.TotOutrD;
  };
  Decimal social;
  const Decimal family = dependants_part();
  for (const Leao& r : d_.IMP12) {
    const bool holder = trimmed(r.CPFdepen).empty();
    Decimal income, abroad, book;
    for (int m = 1; m <= 12; ++m) {
      income += cell(r, LEAO_INCOME, m);
      abroad += cell(r, LEAO_ABROAD, m);
      book += cell(r, LEAO_BOOK, m);
      // Modes 2 and 4: what the holder typed above the dependants' part is social security.
      const Decimal typed = cell(r, LEAO_DEDUCTIONS, m);
      // For example, with a family part of 400: a typed 1000 adds 600 as social security, while a
      // typed 300 adds the whole 300.
      if (holder && (mode == 2 || mode == 4)) social += typed >= family ? typed - family : typed;
    }
    (holder ? v.I13_03 : v.I13_04) += income;
    (holder ? v.I13_49 : v.I13_50) += abroad;
    v.I13_18 += book;
    // In the typed modes, all income of each person goes to the type chosen by the declaration's
    // TIPO_PF.
    if (mode == 2 || mode == 4) type_total(flag(v.TIPO_PF), holder) += income;
  }
  if (mode == 2 || mode == 4) {
    v.CARNEINSS = social;
    v.CARNEDEPEN = zero;
    // The typed modes stop here; detail lines do not feed CARNEINSS or the type totals.
    return;
  }
  v.CARNEINSS = v.CARNEDEPEN = zero;
  // Every IMP02 row of kind P or F is used here, without the filter of line_of.
  for (const Income& line : d_.IMP02) {
    const char kind = flag(line.I1_1);
    const bool holder = flag(line.I1_11) != 'N';
    if (kind == 'P') (holder ? v.CARNEINSS : v.CARNEDEPEN) += line.I1_4;
    if (kind != 'F') continue;
    char type = flag(line.I1_41);
    // A blank letter falls back to TIPO_PF when there is no payer CPF, and to 'T' when there is
    // one.
    if (type == ' ') type = base::is_blank(line.I1_3) ? flag(v.TIPO_PF) : 'T';
    type_total(type, holder) += line.I1_4;
  }
}

bool CarneLeao::type(const std::string& person_in, int column, int month, Decimal value) {
  const std::string person = trimmed(person_in);
  const int mode = mode_of(d_.vars);
  // Refused in modes 1 and 3, for months outside 1 … 12, and for the computed columns 6 and 7.
  if ((mode != 2 && mode != 4) || month < 1 || month > 12 || column < LEAO_INCOME || column > LEAO_PAID) return false;
  Leao& r = record(person);
  if (column == LEAO_DEDUCTIONS) {
    if (!person.empty()) {
      if (!value.is_zero())
        op_.AVISOSN(std::vector<std::string>{"Se deseja lançar a previdência de dependentes"_cps,
                                             "use a opção de preenchimento no modo Individual"_cps},
                    base::BOX_ERROR);
      // A dependant's column 4 always stores zero; a nonzero value only triggers the warning
      // first.
      value = Decimal();
    } else {
      const Decimal family = dependants_part();
      if (positive(family) && value != family && positive(value)) {
        const Decimal offered = value > family ? value - family : value;
        const bool yes = op_.ask_yes({"O valor "_cps + money(offered) + " deve ser considerado como  Previdência?"_cps});
        // For example, with a family part of 400: 1000 offers 600, and "no" stores 400; 300 offers
        // 300, and "no" stores 0.
        if (!yes) value = value > family ? family : Decimal();
      }
    }
  }
  set(r, column, month, value);
  // inverse then overwrites the paid and income cells of that month.
  if (column == LEAO_PAID && mode == 4) inverse(r, month, value);
  // Rebuilds totals, the due and corrected columns, the variables and the summary lines.
  FDE_LEAO(person);
  return true;
}

bool CarneLeao::CHECK_LETRA(size_t row) {
  // An out-of-range row is refused without any box.
  if (row >= d_.IMP02.size()) return false;
  const Income& line = d_.IMP02[row];
  const char letter = flag(line.I1_41);
  // A blank letter is accepted here, unlike in CHECK_TIPO_PF.
  if (letter != ' ' && letter != 'T' && letter != 'A' && letter != 'O') {
    op_.AVISOSN(std::vector<std::string>{"O caracter "_cps + letter + " digitado está errado"_cps,
                                         "Preencha com a letra T para Trabalho autonomo"_cps,
                                         "Preencha com a letra A para rendimento de Aluguel"_cps,
                                         "Preencha com a letra O para Outros rendimentos"_cps},
                base::BOX_ERROR);
    return false;
  }
  const bool payer = !base::is_blank(line.I1_3), beneficiary = !base::is_blank(line.I1_40);
  if (letter == 'T' && !payer) {
    op_.AVISOSN("Para Trabalho Autônomo é necessário ter o CPF do pagador"_cps, base::BOX_ERROR);
  } else if (letter == 'A' || letter == 'O') {
    const std::string word = letter == 'A' ? "aluguel" : "outros";
    if (payer) {
      std::vector<std::string> lines{"Para "_cps + word + " não é conveniente ter o CPF do pagador"_cps};
      if (beneficiary) lines.push_back("e nem preenchido o CPF do Beneficiário"_cps);
      // Shown without BOX_ERROR, unlike the other warnings.
      op_.AVISOSN(lines);
    } else if (beneficiary) {
      op_.AVISOSN("Para "_cps + word + " não é conveniente ter o CPF do Beneficiário"_cps, base::BOX_ERROR);
    }
  }
  // Every warning above still returns true, so the letter is kept.
  return true;
}

bool CarneLeao::CHECK_TIPO_PF(const std::string& letter_in) {
  const char letter = flag(letter_in);
  if (letter != 'T' && letter != 'A' && letter != 'O') {
    op_.AVISOSN(std::vector<std::string>{"O caracter "_cps + letter + " digitado está errado"_cps,
                                         "Preencha com a letra T para Trabalho autonomo"_cps,
                                         "Preencha com a letra A se o rendimento for Aluguel"_cps,
                                         "Preencha com a letra O para Outros rendimentos"_cps},
                base::BOX_ERROR);
    return false;
  }
  decl::Vars& v = d_.vars;
  const int mode = mode_of(v);
  const std::string occupation = trimmed(v.CDPRO);
  const bool liberal = occupation == "225" || occupation == "226" || occupation == "229" || occupation == "241" ||
                       occupation == "255";
  // Only warns: the letter is stored below even in this case.
  if (letter == 'T' && (mode == 2 || mode == 4) && trimmed(v.CODAT) == "11" && liberal)
    op_.AVISOSN(std::vector<std::string>{"Não deve ser preenchido aqui para Profisionais Liberais"_cps,
                                         "Com ocupação código "_cps + occupation + " como é esse contribuinte."_cps,
                                         "Use o modo 1 ou 3, pois é preciso o CPF do Beneficiário"_cps},
                base::BOX_ERROR);
  v.TIPO_PF = std::string(1, letter);
  return true;
}

}  // namespace kardo::tax
