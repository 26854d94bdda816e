// Variable-income statements: loading, the monthly computation, storing into IMP07 and the
// declaration fields.
#include "tax/renvar.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"
#include "tax/internal.h"
#include "tax/table.h"

namespace kardo::tax {

using base::Decimal;
using base::operator""_cp;
using base::operator""_cps;
using detail::flag;
using Row = store::imp07::Record;

namespace {

// Index 0 is empty so the line number indexes directly; the labels are converted by _cp.
constexpr std::string_view kOperations[29] = {
    "",
    "01.Mercado à Vista - Açoes     "_cp, "02.Mercado à Vista - Ouro      "_cp, "03.Mer.Vista Ouro fora de bolsa"_cp,
    "04.Mercado de Opçöes - Açoes   "_cp, "05.Mercado de Opçöes - Ouro    "_cp, "06.Merc.de Opçöes fora de bolsa"_cp,
    "07.Mercado de Opçöes - Outros  "_cp, "08.Mercado Futuro Dolar do EUA "_cp, "09.Mercado Futuro - Indices    "_cp,
    "10.Mercado Futuro - Juros      "_cp, "11.Mercado Futuro - Outros     "_cp, "12.Mercado a Termo - Açöes/Ouro"_cp,
    "13.Mercado a Termo - Outros    "_cp, "14.RESUL.LIQUIDO DO MES        "_cp, "15.RESUL.NEGAT. MES ANTERIOR   "_cp,
    "16.BASE DE CALCULO             "_cp, "17.PREJUIZO A COMPENSAR        "_cp, "18.Imposto Operação comum (15%)"_cp,
    "19.Imposto no Day Trade   (20%)"_cp, "20.Total do Imposto devido     "_cp, "21.IR fonte Day Trade no mês   "_cp,
    "22.IR fonte D.Trade anteriores "_cp, "23.IR fonte D.Trade a compensar"_cp, "24.IR Lei 11.033  no mes       "_cp,
    "25.IR Lei 11.033 outros meses  "_cp, "26.IR Lei 11.033 a compensar   "_cp, "27.IMPOSTO A PAGAR             "_cp,
    "28.Imposto Pago                "_cp};

constexpr std::string_view kFunds[11] = {
    "",
    "01.Resultado Liquido        ", "02.Negativo ate Mes Anterior", "03.BASE DE CALCULO          ",
    "04.Prejuizo a compensar     ", "05.Imposto Devido      (20%)", "06.Saldo Imp.Retido Anterior",
    "07.Imposto Retido no Mes    ", "08.Imposto a compensar      ", "09.IMPOSTO A PAGAR          ",
    "10.Imposto Pago             "};

// The twelve month amounts of a row, indexed by month − 1.
constexpr Decimal Row::*kMonths[12] = {&Row::REC_MES01, &Row::REC_MES02, &Row::REC_MES03, &Row::REC_MES04,
                                       &Row::REC_MES05, &Row::REC_MES06, &Row::REC_MES07, &Row::REC_MES08,
                                       &Row::REC_MES09, &Row::REC_MES10, &Row::REC_MES11, &Row::REC_MES12};

std::string trimmed(const std::string& s) { return std::string(base::RTRIM(s)); }

// Statement rows are those with TIPO_BEM 4 and a zero BEM_NRO.
bool statement_row(const Row& r) { return r.TIPO_BEM.whole() == 4 && r.BEM_NRO.is_zero(); }
// A blank CPF_DEPE matches a blank person, which is the holder.
bool of_person(const Row& r, const std::string& person) { return trimmed(r.CPF_DEPE) == trimmed(person); }

// A computed cell holds what its text would show: two decimals.
Decimal cell(Decimal v) { return v.rounded(2); }

void operations(RvStatement& s) {
  auto& c = s.cell;
  const bool day_trade = s.kind == '2';
  for (int m = 1; m <= 12; ++m) {
    Decimal sum;
    for (int l = 1; l <= 13; ++l) sum += c[l][m];
    c[14][m] = sum;
  }
  const Decimal zero;
  for (int m = 1; m <= 12; ++m) {
    if (m == 1 && c[15][1] > zero) c[15][1] = -c[15][1];
    const Decimal r = c[14][m] + c[15][m];
    if (m < 12) c[15][m + 1] = r < zero ? r : zero;
    c[16][m] = base::max(r, zero);
    c[17][m] = base::min(r, zero);
    // Only the statement's own tax line is computed; the other kind's line keeps what was loaded.
    // A base of 300 gives 45.00 at 15 %.
    if (day_trade) c[19][m] = cell(c[16][m] * dec(20, 2));
    else c[18][m] = cell(c[16][m] * dec(15, 2));
    c[20][m] = c[18][m] + c[19][m];
    // p is the month's tax minus day-trade withholding in the month (21) and withholding carried
    // in (22).
    const Decimal p = c[20][m] - c[21][m] - c[22][m];
    c[23][m] = p < zero ? -p : zero;
    const Decimal w = c[24][m] + c[25][m];
    // With p negative, all Law 11.033 withholding (24 + 25) is carried. Otherwise, for example, p
    // = 45 and w = 10 pay 35, while w = 60 carries 15.
    if (p < zero) {
      c[26][m] = w;
      c[27][m] = zero;
    } else {
      const Decimal f = p - w;
      c[26][m] = f > zero ? zero : -f;
      c[27][m] = f > zero ? f : zero;
    }
    if (m < 12) {
      // December's carries are not kept anywhere in the statement.
      c[22][m + 1] = c[23][m];
      c[25][m + 1] = c[26][m];
    }
  }
}

void funds(RvStatement& s) {
  auto& c = s.cell;
  const Decimal zero;
  for (int m = 1; m <= 12; ++m) {
    if (c[2][m] > zero) c[2][m] = -c[2][m];
    const Decimal r = c[1][m] + c[2][m];
    c[3][m] = base::max(r, zero);
    c[4][m] = base::min(r, zero);
    if (m < 12) c[2][m + 1] = base::min(r, zero);
    // For example, a base of 1000 gives 200.00.
    c[5][m] = cell(c[3][m] * dec(20, 2));
    const Decimal w = c[6][m] + c[7][m];
    const Decimal p = c[5][m] - w;
    c[8][m] = p < zero ? -p : zero;
    c[9][m] = p < zero ? zero : p;
    if (m < 12) c[6][m + 1] = w > zero ? c[8][m] : zero;
  }
}

}  // namespace

std::string_view RV_LABEL(char kind, int line) {
  // Any kind other than '3' uses the operations labels; an out-of-range line gives an empty view.
  if (kind == '3') return line >= 1 && line <= 10 ? kFunds[line] : std::string_view();
  return line >= 1 && line <= 28 ? kOperations[line] : std::string_view();
}

RvStatement ZER_RENVAR(char kind, const std::string& person) {
  RvStatement s;
  // An unknown kind becomes a common statement.
  s.kind = kind == '2' || kind == '3' ? kind : '1';
  s.person = person;
  return s;
}

RvStatement PRENCHE_MAT(const decl::Declaration& d, char kind, const std::string& person) {
  RvStatement s = ZER_RENVAR(kind, person);
  for (const Row& r : d.IMP07) {
    if (!statement_row(r) || !of_person(r, person)) continue;
    const char k = flag(r.DAY_TRADE);
    int line = int(r.RVAR_NRO.whole());
    if (s.funds()) {
      if (k != '3') continue;
      // Older files kept the carried lines under other numbers.
      if (line >= 11 && line <= 20) line = 2;
      else if (line > 20) line = 6;
      // After the mapping, every funds line lies between 1 and 10.
      if (line < 1) continue;
    } else {
      // Skips funds rows and lines outside 1 … 28.
      if (k == '3' || line < 1 || line > 28) continue;
      const bool own = k == s.kind;
      if (line <= 17 && !own) continue;
      if (line == 19 && k != '2') continue;
      if ((line == 24 || line == 28) && !(own && s.kind != '2')) continue;
    }
    // Assigns rather than adds, rounded to two decimals.
    for (int m = 0; m < 12; ++m) s.cell[line][m + 1] = cell(r.*kMonths[m]);
  }
  SOMA_RENVAR(s);
  return s;
}

void SOMA_RENVAR(RvStatement& s) {
  if (s.funds()) funds(s);
  else operations(s);
}

std::optional<std::string> RV_ENTERABLE(const RvStatement& s, int line, int month, bool* stay) {
  if (stay) *stay = false;
  const std::string refused = "Não é permitido inserir valor nesse campo."_cps;
  if (month < 1 || month > 12 || line < 1 || line > s.lines()) return refused;
  if (s.funds()) {
    if (line == 1 || line == 7 || line == 10 || (month == 1 && (line == 2 || line == 6))) return std::nullopt;
    return refused;
  }
  if (line == 19) {
    if (stay) *stay = true;
    return std::string();
  }
  if (line == 27) return refused;
  if (s.kind == '2' && (line == 24 || line == 28)) return "Lance o valor do imposto pago na operação comum"_cps;
  return std::nullopt;
}

bool RV_TYPE(RvStatement& s, int line, int month, Decimal value) {
  // Any returned text, empty included, refuses the value.
  if (RV_ENTERABLE(s, line, month)) return false;
  s.cell[line][month] = cell(value);
  SOMA_RENVAR(s);
  return true;
}

void GRAVA_RV(decl::Declaration& d, const RvStatement& s) {
  auto& rows = d.IMP07;
  auto nonzero = [&](int line) {
    for (int m = 1; m <= 12; ++m)
      if (!s.cell[line][m].is_zero()) return true;
    return false;
  };
  auto fill = [&](Row& r, int line) {
    r.CPF = d.vars.CPF;
    r.BEM_NRO = 0;
    r.RVAR_NRO = line;
    r.DAY_TRADE = std::string(1, s.kind);
    r.CPF_DEPE = s.person;
    r.TIPO_BEM = 4;
    for (int m = 0; m < 12; ++m) r.*kMonths[m] = s.cell[line][m + 1];
  };
  // Matches the rows of this statement's person and kind only.
  auto mine = [&](const Row& r) { return statement_row(r) && of_person(r, s.person) && flag(r.DAY_TRADE) == s.kind; };
  if (s.funds()) {
    for (int line = 1; line <= 10; ++line) {
      auto it = std::find_if(rows.begin(), rows.end(),
                             [&](const Row& r) { return mine(r) && r.RVAR_NRO.whole() == line; });
      if (nonzero(line)) {
        if (it == rows.end()) it = rows.insert(rows.end(), Row{});
        fill(*it, line);
      } else if (it != rows.end()) {
        rows.erase(it);
      }
    }
    std::erase_if(rows, [&](const Row& r) { return mine(r) && r.RVAR_NRO.whole() > 10; });
    return;
  }
  // Operations rows are all replaced: the old ones are erased and the nonzero lines appended at
  // the end.
  std::erase_if(rows, mine);
  const int last = s.kind == '2' ? 26 : 28;
  for (int line = 1; line <= last; ++line) {
    if (!nonzero(line)) continue;
    Row r;
    fill(r, line);
    rows.push_back(std::move(r));
  }
}

void RECALC_RV(decl::Declaration& d) {
  std::vector<std::pair<std::string, char>> statements;
  for (const Row& r : d.IMP07) {
    if (!statement_row(r)) continue;
    // Keyed by person and kind, with unknown kinds treated as common, so each statement is
    // reloaded once per pass.
    std::pair<std::string, char> key{trimmed(r.CPF_DEPE), flag(r.DAY_TRADE) == '2' || flag(r.DAY_TRADE) == '3' ? flag(r.DAY_TRADE) : '1'};
    if (std::find(statements.begin(), statements.end(), key) == statements.end()) statements.push_back(key);
  }
  // Twice: each operations statement shows the other's tax line.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [person, kind] : statements) GRAVA_RV(d, PRENCHE_MAT(d, kind, person));
}

void CALC_GRV(decl::Declaration& d) {
  decl::Vars& v = d.vars;
  const Decimal zero;
  Decimal I4_03, I3_20, I13_47, PREJRVA, LUCRRVA;
  for (const Row& r : d.IMP07) {
    if (!statement_row(r)) continue;
    const char k = flag(r.DAY_TRADE);
    const long long line = r.RVAR_NRO.whole();
    for (int m = 0; m < 12; ++m) {
      const Decimal x = r.*kMonths[m];
      if (k != '3') {
        // Negative monthly results go to PREJRVA; zero or positive ones go to LUCRRVA.
        if (line == 14) (x < zero ? PREJRVA : LUCRRVA) += x;
        else if (line == 15 && m == 0) I3_20 += x;
        else if (line == 16) I4_03 += x;
        else if (line == 17 && m == 11 && I3_20 < zero) I3_20 -= x;
        else if ((line == 21 && k == '2') || (line == 28 && k != '2')) I13_47 += x;
      } else {
        if (line == 2 && m == 0) I3_20 += x;
        else if (line == 3 && x < zero) PREJRVA += x;
        else if (line == 3) LUCRRVA += x, I4_03 += x;
        else if (line == 4 && m == 11 && I3_20 < zero) I3_20 -= x;
        else if (line == 6) I13_47 += x;
      }
    }
  }
  // Stored as a positive amount, or zero when the sum is not negative.
  v.I3_20 = I3_20 < zero ? -I3_20 : zero;
  v.I13_47 = I13_47;
  // For example, bases totalling 1000 with 150 in I13_47 give 850; the result is floored at zero.
  v.I4_03 = base::max(I4_03 - I13_47, zero);
  // The losses are stored as a positive amount.
  v.PREJRVA = PREJRVA < zero ? -PREJRVA : zero;
  v.LUCRRVA = LUCRRVA;
}

}  // namespace kardo::tax
