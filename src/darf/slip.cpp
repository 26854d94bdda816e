/*
 * Builds the DARF slips of one open declaration for a Request. FAZ_O_DARF dispatches on the
 * request's kind to one builder per kind; each builder checks the range it was asked for, reads
 * the declaration's vars and its IMP03, IMP06, IMP07 or IMP12 rows, and fills Slip values. Every
 * slip starts from base_slip (the holder's name, phone, CPF and the moved payment day). All kinds
 * except late filing end in finish, which sets the first late day and the charges from the SELIC
 * table. Gains and variable income share month_slips, which turns per-month Month figures into
 * slips. Refusals are INVALID statuses carrying the user's message.
 */
#include "darf/slip.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/monthly.h"

namespace kardo::darf {
namespace {

using base::Date;
using base::Decimal;
using base::Status;
using base::operator""_cps;

// The period (box 02) of the slips that are not monthly: quotas, late filing, ECA donations and
// currency gains.
constexpr Date kYearEnd{2018, 12, 31};
// 165.74, built as 16574 with two decimal places; late_filing raises any smaller fine to this
// value.
const Decimal kMinimumLateFilingFine = Decimal::of(16574, 2);

// The first character of a one-letter field, or a space when the field is empty, so tests like
// flag(x) == 'S' never index an empty string.
char flag(std::string_view s) { return s.empty() ? ' ' : s[0]; }
Status refusal(std::string text) { return Status(base::Code::INVALID, std::move(text)); }

// Every amount on a slip's text lines passes through this one mask, so the columns of the five
// lines line up.
std::string money(Decimal v) { return base::Mask::parse("@Ez 99,999,999.99").format(v); }
// Text lines are padded to the 35 characters a Slip::text entry holds.
std::string line(std::string s) { return base::PADR(s, 35); }
std::string two(int n) { return base::STRZERO(Decimal(n), 2); }

// A modulo-11 check digit over the digits (weights 2 … 9 from the right).
char mod11(std::string_view digits) {
  // Walks the digits from the right with weights 2, 3, … 9, then restarts at 2. Example "12": 2·2
  // + 1·3 = 7, 11 − 7 = 4, so the digit is '4'.
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  // A remainder of 0 or 1 gives r = 11 or 10, and both become the digit '0'.
  const int r = 11 - sum % 11;
  return char('0' + (r >= 10 ? 0 : r));
}

// Keeps only ASCII digits, so formatted and unformatted CPFs compare equal.
std::string digits_of(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// The person a row belongs to, from its CPF field: empty for the holder (blank or the
// holder's own CPF), else the dependant's CPF digits.
std::string person_of(const decl::Declaration& d, std::string_view cpf) {
  // A blank field yields "", which is also the holder's result, so blank rows count as the
  // holder's.
  std::string who = digits_of(cpf);
  return who == digits_of(d.vars.CPF) ? std::string() : who;
}

// A dependant's slip carries the dependant's name (from the dependants list) and CPF.
void as_dependant(Slip& s, const decl::Declaration& d, const std::string& cpf) {
  // The CPF always changes. The name changes only when a dependants row has these digits; if
  // several rows match, the last one wins, and if none does, the holder's name stays.
  s.cpf = cpf;
  for (const auto& dep : d.IMP03)
    if (digits_of(dep.CPFDEPEN) == cpf) s.name = base::PADR(base::RTRIM(dep.NOMEDEPEN), 35);
}

// A capital gain is an IMP07 row with no RVAR_NRO that is not a variable-income statement
// (TIPO_BEM 4).
bool is_gain(const store::imp07::Record& g) { return g.RVAR_NRO.is_zero() && g.TIPO_BEM.whole() != 4; }
// Fund statements are the TIPO_BEM 4 rows marked DAY_TRADE '3'; every other TIPO_BEM 4 row is a
// variable-income statement.
bool is_variable(const store::imp07::Record& g, bool funds) {
  return g.TIPO_BEM.whole() == 4 && (flag(g.DAY_TRADE) == '3') == funds;
}

// The common part of every slip: the holder's padded name, the trimmed phone and CPF, and the
// payment date moved to a payment day. Builders then overwrite fields as their kind requires.
Slip base_slip(const decl::Declaration& d, const Request& r) {
  Slip s;
  s.name = base::PADR(base::RTRIM(d.vars.NOMECONTR), 35);
  s.phone = std::string(base::ALLTRIM(d.vars.TELEFO));
  s.cpf = std::string(base::ALLTRIM(d.vars.CPF));
  s.paid = payment_day(r.paid);
  return s;
}

// The months of a range: the asked ones, or every month.
std::pair<int, int> months_of(const Request& r) {
  // Examples: first 0 and last 0 give 1…12; first 3 and last 0 give 3…3; first 0 and last 5 give
  // 1…5.
  const int first = r.first ? r.first : 1;
  const int last = r.last ? r.last : (r.first ? r.first : 12);
  return {first, last};
}

// A last of 0 means the same as first. A 0 first passes, because 0 asks for the default.
Status bad_range(const Request& r, int top) {
  const int first = r.first, last = r.last ? r.last : r.first;
  // A refusal for any bound outside 0…top.
  if (first < 0 || first > top || last < 0 || last > top) return refusal(top == 12 ? "Mês inválido"_cps : "Essa quota não existe !!"_cps);
  // A reversed range is refused only when both bounds were given.
  if (last && first && last < first)
    return refusal(top == 12 ? "O mês final não pode ser menor que o inicial"_cps : "A quota final não pode ser menor que a inicial"_cps);
  return {};
}

// Shared last step: the first late day follows the due date, and CALCJU computes the charges from
// `from` onward, with `stale` passed for the outdated-table check.
void finish(Slip& s, const SelicTable& selic, InterestFrom from, YearMonth stale) {
  s.first_late_day = PROX_DIA(s.due);
  s.charges = CALCJU(selic, s.principal, s.due, s.paid, from, stale);
}

// Kind 1: quota q of the annual tax.
base::Result<std::vector<Slip>> quotas(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  // QTD_QUOTA is the number of quotas the annual tax was split into; the quota text shows it as "q
  // de count".
  const int count = int(d.vars.QTD_QUOTA.whole());
  const int first = r.first ? r.first : 1, last = r.last ? r.last : first;
  // No quota exists without tax to pay (I13_37 > 0). The limit of 8 keeps q − 1 inside the eight
  // entries of quota_due.
  if (count <= 0 || d.vars.I13_37 <= Decimal() || first < 1 || last > count || first > 8 || last > 8)
    return refusal("Essa quota não existe !!"_cps);
  if (last < first) return refusal("A quota final não pode ser menor que a inicial"_cps);
  std::vector<Slip> out;
  for (int q = first; q <= last; ++q) {
    Slip s = base_slip(d, r);
    s.period_number = q;
    s.code = "0211";
    s.period = kYearEnd;
    // The due date comes from the request's quota dates, not from the declaration.
    s.due = r.quota_due[size_t(q - 1)];
    // Every quota's slip carries I13_37 as its principal.
    s.principal = d.vars.I13_37;
    s.IMPDEV_REAL = s.principal;
    s.text[1] = line("Imposto devido..... R$" + money(s.principal));
    if (s.principal < Decimal(10)) {
      s.text[2] = line("VALOR INFERIOR R$ 10,00 - NAO PAGAR");
      s.text[3] = line("SOME C/OUTROS DARFS DO MESMO CODIGO");
    }
    s.text[4] = line("Pagto. da quota " + std::to_string(q) + " de " + std::to_string(count) + " do IRPF/20" +
                     std::string(base::CANOANTER));
    // Quota 1 counts interest from its due month and later quotas from April, as CALCJU decides
    // for each InterestFrom.
    finish(s, selic, q == 1 ? InterestFrom::DueMonth : InterestFrom::April, r.stale_before);
    out.push_back(std::move(s));
  }
  return out;
}

// The figures of one monthly slip, before the texts.
struct Month {
  // Aggregate initialisation follows this order, so every `Month{…}` below lists base, cash book,
  // deductions, tax due and tax paid in that order.
  Decimal base, cash_book, deductions, due, paid;
};

base::Result<std::vector<Slip>> carne_leao(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  if (Status st = bad_range(r, 12); !st) return st;
  // If several IMP12 rows belong to the person, the last one is used.
  const store::imp12::Record* rec = nullptr;
  for (const auto& row : d.IMP12)
    if (person_of(d, row.CPFdepen) == r.dependant) rec = &row;
  if (!rec) return refusal(r.dependant.empty() ? "Não há carnê Leão a pagar nesse mês."_cps : "Esse dependente não tem rendimentos!"_cps);
  // Example of the trimming below: for the range 1…12, with column 6 zero in January and February,
  // the slips start in March. The last month is never skipped this way.
  auto [first, last] = months_of(r);
  // For several months the first month with tax to pay starts the range.
  if (r.last && r.last != r.first)
    while (first < last && store::carne_leao_cell(*rec, 6, first) <= Decimal()) ++first;
  std::vector<Slip> out;
  for (int m = first; m <= last; ++m) {
    // Carnê-leão columns: 1 and 2 added together make the base, 3 is the cash book, 4 the
    // deductions, 6 the tax due and 5 the tax paid. Note that 5 and 6 are swapped relative to the
    // field order.
    Month mo{store::carne_leao_cell(*rec, 1, m) + store::carne_leao_cell(*rec, 2, m), store::carne_leao_cell(*rec, 3, m),
             store::carne_leao_cell(*rec, 4, m), store::carne_leao_cell(*rec, 6, m), store::carne_leao_cell(*rec, 5, m)};
    // The principal is what is still owed, never negative. Example: due 300.00, paid 120.00 gives
    // 180.00; paid 350.00 gives 0.
    const Decimal principal = base::max(mo.due - mo.paid, Decimal());
    if (principal.is_zero()) {
      // In a range, months with nothing left are passed over. A single month with nothing left is
      // refused, with a message that depends on whether something was paid.
      if (first != last) continue;
      return refusal(mo.paid > Decimal() ? "O Carnê Leão desse mês já está lançado como pago."_cps
                                         : "Não há carnê Leão a pagar nesse mês."_cps);
    }
    Slip s = base_slip(d, r);
    if (!r.dependant.empty()) as_dependant(s, d, r.dependant);
    s.period_number = m;
    s.code = "0190";
    // The slip's period is MES_ANTER(m), and the due date is ULTIMO_DIA for month m of the base
    // year.
    s.period = MES_ANTER(m);
    s.due = ULTIMO_DIA(m, base::NANOANTER);
    s.principal = principal;
    s.REND_REAL = mo.base, s.LCAX_REAL = mo.cash_book, s.DEDU_REAL = mo.deductions;
    s.IMPDEV_REAL = mo.due, s.IMPREC_REAL = mo.paid;
    const std::string year = "/20" + std::string(base::CANOANTER);
    if (mo.paid.is_zero()) {
      s.text = {line("Rendimentos....... R$ " + money(mo.base)), line("Livro Caixa....... R$ " + money(mo.cash_book)),
                line("Deducoes.......... R$ " + money(mo.deductions)), line("Imposto........... R$ " + money(mo.due)),
                line("Carne Leao do mes de " + std::string(base::RTRIM(month_name(m))) + year)};
    } else {
      s.text = {line(""), line("Valor Devido...... R$ " + money(mo.due)), line("V. Recolhido...... R$ " + money(mo.paid)),
                line("Diferenca......... R$ " + money(principal)),
                line("Diferenca no C.Leao de " + month_name(m).substr(0, 7) + year)};
    }
    finish(s, selic, InterestFrom::DueMonth, r.stale_before);
    out.push_back(std::move(s));
  }
  // Reached when every month of a range was passed over.
  if (out.empty()) return refusal("Não há carnê Leão a pagar nesse mês."_cps);
  return out;
}

// The texts of a gain or variable-income slip. `head` is line 1 (kind 3), `full` the fifth
// line when nothing was paid, `less` when part was.
void gain_texts(Slip& s, const Month& mo, int kind, const std::string& head, const std::string& full,
                const std::string& less) {
  const Decimal principal = s.principal;
  if (mo.paid.is_zero()) {
    s.text[0] = line(kind == GAIN ? head : "");
    s.text[1] = line("Base de calculo.....R$" + money(mo.base));
    s.text[2] = line("Imposto.............R$" + money(mo.due));
    s.text[3] = line("");
    s.text[4] = line(full);
  } else {
    s.text[0] = line("Base de calculo.....R$" + money(mo.base));
    s.text[1] = line("Imposto.............R$" + money(mo.due));
    s.text[2] = line("V. Recolhido........R$" + money(mo.paid));
    s.text[3] = line("Diferenca ..........R$" + money(principal));
    s.text[4] = line(less);
  }
}

// The tax of a cash sale that the slip collects: the tax of the sale less what was paid, and
// for shares and assets abroad less the tax withheld or paid abroad (VAL_PARTE), which the
// sale's own computation already counts as paid.
Month cash_sale_month(const store::imp07::Record& g) {
  // Base VAL_TRIBU, tax VAL_IMPOSV, paid IMPPAGO, and no cash book or deductions.
  Month m{g.VAL_TRIBU, {}, {}, g.VAL_IMPOSV, g.IMPPAGO};
  const int kind = int(g.TIPO_BEM.whole());
  const bool shares = kind == 3 && g.TIPOPART.whole() == 1;
  const bool abroad = kind == 2 && flag(g.BEMBRASIL) == 'N';
  // Example: VAL_IMPOSV 1000.00, VAL_PARTE 300.00 and IMPPAGO 200.00 give a due of 700.00, so
  // month_slips then asks for 500.00. The due is never lowered below zero.
  if (shares || abroad) m.due = base::max(m.due - g.VAL_PARTE, Decimal());
  return m;
}

// What a month-by-month slip says when there is nothing to pay.
struct NothingToPay {
  std::string paid_already;  // one month, its tax paid
  std::string nothing;       // one month, no tax
  std::string none_at_all;   // several months, none with tax left
};

// The slips of months first…last of a gain or of the variable-income months: one for each
// month with tax left to pay (its due less what was paid), interest counted from the month
// due. A single month without any is refused; in a range such months are passed over.
// `fill` sets what the kind decides: the code, period, due date, holder and texts.
template <class MonthOf, class Fill>
base::Result<std::vector<Slip>> month_slips(const decl::Declaration& d, const SelicTable& selic, const Request& r,
                                            int first, int last, const MonthOf& month_of, const NothingToPay& say,
                                            const Fill& fill) {
  // `month_of` supplies the figures of month m; `fill` runs after the common fields are set and
  // before finish, so it may overwrite any of them.
  std::vector<Slip> out;
  for (int m = first; m <= last; ++m) {
    const Month mo = month_of(m);
    const Decimal principal = base::max(mo.due - mo.paid, Decimal());
    if (principal.is_zero()) {
      // Same rule as carne-leão: a zero month is passed over in a range and refused when it was
      // the only month asked for.
      if (first != last) continue;
      return refusal(mo.paid > Decimal() ? say.paid_already : say.nothing);
    }
    Slip s = base_slip(d, r);
    s.period_number = m;
    s.principal = principal;
    s.REND_REAL = mo.base, s.IMPDEV_REAL = mo.due, s.IMPREC_REAL = mo.paid;
    fill(s, mo, m);
    finish(s, selic, InterestFrom::DueMonth, r.stale_before);
    out.push_back(std::move(s));
  }
  // A range whose months all had nothing left returns `none_at_all`.
  if (out.empty()) return refusal(say.none_at_all);
  return out;
}

base::Result<std::vector<Slip>> gain(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  // The range is checked before anything is looked up.
  if (Status st = bad_range(r, 12); !st) return st;
  // A dependant's slip takes only that dependant's gains; the holder's, any gain by number
  // (a dependant's gain then goes out in the dependant's name).
  if (!r.dependant.empty() &&
      std::none_of(d.IMP07.begin(), d.IMP07.end(),
                   [&](const auto& row) { return is_gain(row) && gain_owner(d, row) == r.dependant; }))
    return refusal("Esse dependente não tem rendimentos!"_cps);
  // The last gain that matches the number and, for a dependant, the owner is used.
  const store::imp07::Record* g = nullptr;
  for (const auto& row : d.IMP07)
    if (row.BEM_NRO.whole() == r.gain && is_gain(row) && (r.dependant.empty() || gain_owner(d, row) == r.dependant))
      g = &row;
  if (!g) return refusal("Não existe ganho com esse número"_cps);
  // With VEN_PRAZO 'S' each month has its own figures in GainMonths. Otherwise only the month of
  // DATA_ALI in the base year has figures, and every other month is empty.
  const bool instalments = flag(g->VEN_PRAZO) == 'S';
  const int sale_month = g->DATA_ALI.empty() ? 0 : int(g->DATA_ALI.month());
  const store::GainMonths months(*g);
  auto month_of = [&](int m) -> Month {
    if (instalments)
      return {*months.VAL_TRI[size_t(m - 1)], {}, {}, *months.IMP_DEV[size_t(m - 1)], *months.IMP_PAG[size_t(m - 1)]};
    if (m == sale_month && g->DATA_ALI.year() == base::NANOANTER) return cash_sale_month(*g);
    return {};
  };
  // True when month m still has tax left after what was paid.
  auto to_pay = [&](int m) { const Month mo = month_of(m); return mo.due - mo.paid > Decimal(); };
  int first = r.first, last = r.last ? r.last : r.first;
  // With no first month asked for, the range starts at the earliest month with tax left, and the
  // last month is raised to at least that month.
  if (!first) {  // the first month with something to pay
    for (int m = 1; m <= 12 && !first; ++m)
      if (to_pay(m)) first = m;
    if (!first) return refusal("Não há DARF a pagar nesse ganho"_cps);
    last = std::max(last, first);
  } else if (last != first && !to_pay(first)) {
    return refusal("No mês inicial precisa ter imposto a pagar!"_cps);
  }
  const int kind = int(g->TIPO_BEM.whole());
  const bool abroad = kind == 2 && flag(g->BEMBRASIL) == 'N';
  std::string head = kind == 1 ? "Ganho em Imovel"
                     : abroad  ? "Ganho em Movel no Exterior"
                     : kind == 2 ? "Ganho em Movel no Brasil"
                     : kind == 3 ? "Ganho em Participacao Societaria"
                                 : "";
  return month_slips(d, selic, r, first, last, month_of,
                     {"O Imposto desse Ganho de Capital já está lançado como pago."_cps,
                      "Não há Ganho de Capital a pagar nesse mês."_cps, "Não há DARF a pagar nesse ganho"_cps},
                     [&](Slip& s, const Month& mo, int m) {
                       // A gain owned by a dependant goes out in that dependant's name and CPF,
                       // even when the holder asked for it by number.
                       if (std::string owner = gain_owner(d, *g); !owner.empty()) as_dependant(s, d, owner);
                       s.code = abroad ? "8553" : "4600";
                       s.period = g->DATA_ALI;
                       // When DecFinal is 'S', every month is due on DDIAENTRA instead of the last
                       // day of that month.
                       s.due = flag(d.vars.DecFinal) == 'S' ? base::DDIAENTRA : ULTIMO_DIA(m, base::NANOANTER);
                       const std::string year = "/20" + std::string(base::CANOANTER);
                       gain_texts(s, mo, GAIN, head, "GCAP nro " + two(r.gain) + " em " + month_name(m) + year,
                                  "Pago menor G. Capital " + month_name(m).substr(0, 8) + year);
                     });
}

// Kinds 4 and 5: the month's rows of the variable-income statements.
base::Result<std::vector<Slip>> variable(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  if (Status st = bad_range(r, 12); !st) return st;
  // VARIABLE and FUND share this builder; `funds` selects the fund statements and their rows.
  const bool funds = r.kind == FUND;
  bool any = false;
  // Each person's statements are their own: the holder's slip never adds a dependant's.
  auto mine = [&](const store::imp07::Record& row) { return person_of(d, row.CPF_DEPE) == r.dependant; };
  // Adds up month m's REC_MES over every TIPO_BEM 4 row of the person whose RVAR_NRO equals
  // `rvar`, keeping only rows with the given DAY_TRADE flag unless that flag is ' '.
  auto row_value = [&](int rvar, char day_trade, int m) {  // day_trade ' ': any
    Decimal sum;
    for (const auto& row : d.IMP07) {
      if (row.TIPO_BEM.whole() != 4 || row.RVAR_NRO.whole() != rvar || !mine(row)) continue;
      if (day_trade != ' ' && flag(row.DAY_TRADE) != day_trade) continue;
      sum += *store::GainMonths(row).REC_MES[size_t(m - 1)];
    }
    return sum;
  };
  // A person with no statement of the asked sort is refused before any month is looked at.
  for (const auto& row : d.IMP07)
    if (is_variable(row, funds) && mine(row)) any = true;
  if (!any)
    return refusal(r.dependant.empty() ? "Esse contribuinte não tem Ganho em Renda Variável"_cps
                                       : "Esse dependente não tem rendimentos!"_cps);
  auto month_of = [&](int m) -> Month {
    // Funds read RVAR_NRO 3, 5 and 6 of DAY_TRADE '3' rows as base, due and paid. Other statements
    // add RVAR_NRO 16 of flags '1' and '2' for the base and read 27 and 28 of flag '1' as due and
    // paid.
    if (funds) return {row_value(3, '3', m), {}, {}, row_value(5, '3', m), row_value(6, '3', m)};
    Decimal base = row_value(16, '1', m) + row_value(16, '2', m);
    return {base, {}, {}, row_value(27, '1', m), row_value(28, '1', m)};
  };
  auto [first, last] = months_of(r);
  return month_slips(d, selic, r, first, last, month_of,
                     {"O Ganho em Renda Variável desse mês já está lançado como pago."_cps,
                      "Não há Ganho em Renda Variável a pagar nesse mês."_cps,
                      "Não há Ganho em Renda Variável a pagar nesse mês."_cps},
                     [&](Slip& s, const Month& mo, int m) {
                       if (!r.dependant.empty()) as_dependant(s, d, r.dependant);
                       s.code = "6015";
                       s.period = MES_ANTER(m);
                       s.due = ULTIMO_DIA(m, base::NANOANTER);
                       const std::string year = "/20" + std::string(base::CANOANTER);
                       gain_texts(s, mo, r.kind, "",
                                  (funds ? "Ganho em Fundo Inves." : "Ganho em R. variavel ") + month_name(m) + year,
                                  (funds ? "Pago menor Fundo Inves" : "Pago menor R.Variavel ") +
                                      month_name(m).substr(0, 8) + year);
                     });
}

// Kind 6: the fine for filing late, 1 % of the tax due a month late, at least 165.74 and at
// most 20 % of the tax due — but never below the minimum, which the law fixes.
base::Result<std::vector<Slip>> late_filing(const decl::Declaration& d, const Request& r) {
  Slip s = base_slip(d, r);
  s.code = "5320";
  s.period = kYearEnd;
  s.due = r.quota_due[0];
  // Months late: within the due date's year, the difference of month numbers; across years, whole
  // 30-day spans from the day after the due date. Example: due 30 April, paid 15 July of the same
  // year gives 3.
  const Date p = s.paid;
  long months = 0;
  if (!p.empty() && !s.due.empty()) {
    if (p.year() == s.due.year()) months = long(p.month()) - long(s.due.month());
    else months = days_between(PROX_DIA(s.due), p) / 30;
  }
  // No payment date, or payment in the due month or earlier, means there is no fine.
  if (months <= 0) return refusal("Não há multa por atraso na entrega da declaração."_cps);
  const Decimal base = d.vars.I13_23;
  const Decimal per_month = base::DESPREZA(base * Decimal(static_cast<long long>(months)) / Decimal(100));
  const Decimal most = base::DESPREZA(base * Decimal(20) / Decimal(100));
  // The fine is the smaller of 1 % per month and 20 %, then raised to the minimum. Example: base
  // 10000.00 and 3 months give min(300.00, 2000.00) = 300.00. A tax under 828.70 makes the 20 %
  // cap fall below the minimum, so the minimum wins.
  const Decimal fine = base::max(base::min(per_month, most), kMinimumLateFilingFine);
  s.principal = fine;
  s.IMPDEV_REAL = base;
  s.text[0] = line("Multa maxima pelo atraso " + base::Mask::parse("@EZ 999,999.99").format(most));
  s.text[1] = line("Multa minima pelo atraso     165,74");
  s.text[2] = line(two(int(months)) + " mes" + (months == 1 ? "  " : "es") + " de atraso  = " + money(per_month));
  s.text[3] = line("Valor da multa........" + money(fine));
  s.text[4] = line("Multa pelo atraso na entrega       ");
  s.first_late_day = PROX_DIA(s.due);
  // With an empty table and InterestFrom::None, the charges come only from what CALCJU computes
  // without interest.
  s.charges = CALCJU({}, s.principal, s.due, s.paid, InterestFrom::None);
  return std::vector<Slip>{s};
}

// Line 5 of a donation slip: the fund the donation went to, from its name.
std::string fund_line(std::string_view name) {
  // Three forms of fund name: names starting with "Nacional", names starting with "Estadual" (two
  // characters taken by SUBSTR), or "city - UF".
  const std::string n(base::ALLTRIM(name));
  if (n.starts_with("Nacional")) return "Fundo Nacional";
  if (n.starts_with("Estadual")) return "Fundo Estadual - " + base::SUBSTR(n, 12, 2);
  const size_t dash = n.find(" - ");
  // The city is converted from code page 850 to ASCII. Without " - ", the whole name is the city
  // and the UF is empty.
  const std::string city = base::cp850_to_ascii(n.substr(0, dash));
  const std::string uf = dash == std::string::npos ? "" : n.substr(dash + 3, 2);
  return "Municipal - " + city + " - " + uf;
}

base::Result<std::vector<Slip>> eca(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  std::vector<Slip> out;
  for (const auto& p : d.IMP06) {
    // Only IMP06 rows with payment code 39 are ECA donations; a declaration may hold several, each
    // giving its own slip.
    if (p.I6_3.whole() != 39) continue;
    // A payment date after DDIAENTRA refuses the whole request, not just this donation.
    if (!r.paid.empty() && payment_day(r.paid) > base::DDIAENTRA)
      return refusal("O pagamento do Darf de doação para o ECA só é permitido até\n"_cps + base::DDIAENTRA.DTOC() +
                     ". Caso tenha entregue a declaração com\nlançamento dessa doação e não tenha pago o Darf no prazo deve\n"_cps
                     "ser retificada a declaração retirando essa doação. "_cps);
    Slip s = base_slip(d, r);
    s.code = "3351";
    s.period = kYearEnd;
    s.due = base::DDIAENTRA;
    // The donation less I6_5, never negative.
    s.principal = base::max(p.I6_4 - p.I6_5, Decimal());
    const std::string cnpj = digits_of(p.I6_2);
    const char d1 = mod11(cnpj);
    // Box 05 is the CNPJ digits followed by two modulo-11 digits; the second digit is computed
    // over the CNPJ with the first digit appended.
    s.reference = cnpj + d1 + mod11(cnpj + d1);
    s.text[0] = line("Doacao Fundo Direito da Crianca");
    s.text[4] = line(fund_line(p.I6_1));
    finish(s, selic, InterestFrom::DueMonth, r.stale_before);
    out.push_back(std::move(s));
  }
  if (out.empty()) return refusal("Não existe doação para o ECA nesse CPF!"_cps);
  return out;
}

base::Result<std::vector<Slip>> currency(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  Decimal principal, base_sum, due, paid;
  for (const auto& g : d.IMP07) {
    if (g.TIPO_BEM.whole() != 5) continue;
    // Summed row by row, so an overpaid row cannot offset another. Example: rows due 100.00 paid
    // 150.00 and due 80.00 paid 0 give 0 + 80.00 = 80.00, while the totals of due and paid are
    // 180.00 and 150.00.
    principal += base::max(g.VAL_IMPOSV - g.IMPPAGO, Decimal());
    base_sum += g.GAN_TRIV, due += g.VAL_IMPOSV, paid += g.IMPPAGO;
  }
  if (principal.is_zero()) return refusal("Não há DARF a pagar nesse ganho"_cps);
  Slip s = base_slip(d, r);
  s.code = "8960";
  s.period = kYearEnd;
  s.due = base::DDIAENTRA;
  s.principal = principal;
  s.REND_REAL = base_sum, s.IMPDEV_REAL = due, s.IMPREC_REAL = paid;
  s.text[0] = line("Ganho capital moeda especie");
  finish(s, selic, InterestFrom::DueMonth, r.stale_before);
  return std::vector<Slip>{s};
}

}  // namespace

std::string month_name(int month) {
  // Names without accents, padded to 9 characters, so callers can cut them to 7 or 8 for the
  // shorter text lines.
  static const char* const kNames[12] = {"Janeiro", "Fevereiro", "Marco", "Abril", "Maio", "Junho",
                                         "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
  // An out-of-range month gives nine blanks instead of failing.
  if (month < 1 || month > 12) return std::string(9, ' ');
  return base::PADR(kNames[month - 1], 9);
}

// Passes ULTIMO_DIA the month number before today's and today's year; in January that month number
// is 0.
Date default_payment_date(Date today) { return ULTIMO_DIA(int(today.month()) - 1, today.year()); }

base::Result<std::vector<Slip>> FAZ_O_DARF(const decl::Declaration& d, const SelicTable& selic, const Request& r) {
  // VARIABLE and FUND share one builder, and late filing ignores the SELIC table. Any other kind
  // is refused.
  switch (r.kind) {
    case QUOTA: return quotas(d, selic, r);
    case CARNE_LEAO: return carne_leao(d, selic, r);
    case GAIN: return gain(d, selic, r);
    case VARIABLE:
    case FUND: return variable(d, selic, r);
    case LATE_FILING: return late_filing(d, r);
    case ECA: return eca(d, selic, r);
    case CURRENCY: return currency(d, selic, r);
    default: return refusal("Tipo de DARF inválido"_cps);
  }
}

// A gain's owner is taken from CPFALIEN, while variable-income statements use CPF_DEPE and
// carnê-leão rows use CPFdepen.
std::string gain_owner(const decl::Declaration& d, const store::imp07::Record& g) { return person_of(d, g.CPFALIEN); }

People people_of(const decl::Declaration& d, int kind) {
  People p;
  // An empty CPF marks the holder. Each dependant is listed once, in the order first met.
  auto add = [&](const std::string& who) {
    if (who.empty())
      p.holder = true;
    else if (std::find(p.dependants.begin(), p.dependants.end(), who) == p.dependants.end())
      p.dependants.push_back(who);
  };
  // Only kinds 2–5 look at rows; any other kind gives no holder and no dependants.
  if (kind == CARNE_LEAO)
    for (const auto& r : d.IMP12) add(person_of(d, r.CPFdepen));
  if (kind == GAIN)
    for (const auto& g : d.IMP07)
      if (is_gain(g)) add(gain_owner(d, g));
  if (kind == VARIABLE || kind == FUND)
    for (const auto& g : d.IMP07)
      if (is_variable(g, kind == FUND)) add(person_of(d, g.CPF_DEPE));
  return p;
}

}  // namespace kardo::darf
