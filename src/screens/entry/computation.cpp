// Form 7, the computation: the summary lines in the complete or the simplified layout, the
// few fields the operator types there (complementary tax, tax under Law 11.033, tax paid
// abroad, the quota count, the model switch), the advice on the better model, the cash-flow
// alert, the effective rate and the simulators.
#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "term/keys.h"
#include "ui/windows.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;
namespace k = term::key;

// The same mask serves the drawn values and the typed fields, so typed amounts line up with the
// computed ones in the same column.
constexpr std::string_view kAmount = "@Ez 999,999,999.99";

std::string amount(Decimal v, std::string_view mask = kAmount) { return base::Mask::parse(mask).format(v, 12, 2); }

tax::Calc* calc_of(const FormRun& r) { return r.o.tax.calc(); }

bool final_or_departure(const Vars& v) { return flag(v.DecFinal) == 'S' || flag(v.DecSaida) == 'S'; }
bool simplified(const Vars& v) { return flag(v.USAPADRAO) == 'S'; }

// The summary line n (1 … 51) of the declaration.
Decimal line(const Vars& v, int n) {
  static Decimal Vars::*const lines[] = {
      nullptr,     &Vars::I13_01, &Vars::I13_02, &Vars::I13_03, &Vars::I13_04, &Vars::I13_05, &Vars::I13_06,
      &Vars::I13_07, &Vars::I13_08, &Vars::I13_09, &Vars::I13_10, &Vars::I13_11, &Vars::I13_12, &Vars::I13_13,
      &Vars::I13_14, &Vars::I13_15, &Vars::I13_16, &Vars::I13_17, &Vars::I13_18, &Vars::I13_19, &Vars::I13_20,
      &Vars::I13_21, &Vars::I13_22, &Vars::I13_23, &Vars::I13_24, &Vars::I13_25, &Vars::I13_26, &Vars::I13_27,
      &Vars::I13_28, &Vars::I13_29, &Vars::I13_30, &Vars::I13_31, &Vars::I13_32, &Vars::I13_33, &Vars::I13_34,
      &Vars::I13_35, &Vars::I13_36, &Vars::I13_37, &Vars::I13_38, &Vars::I13_39, &Vars::I13_40, &Vars::I13_41,
      &Vars::I13_42, &Vars::I13_43, &Vars::I13_44, &Vars::I13_45, &Vars::I13_46, &Vars::I13_47, &Vars::I13_48,
      &Vars::I13_49, &Vars::I13_50, &Vars::I13_51};
  // Slot 0 of the table is null, so a line number indexes it directly; any number outside 1 to 51
  // gives a zero Decimal instead of reading the table.
  return n >= 1 && n <= 51 ? v.*lines[n] : Decimal();
}

// Complete layout: where each line's label and value go.
struct Place {
  // n is the summary line shown; row and col place its label, and the value goes on the same row
  // in the column for that side.
  int n, row, col;
  const char* label;
};
// Labels at column 1 get 24 columns before kLeftValue; labels at column 41 get 23 columns, ending
// just before kRightValue.
constexpr int kLeftValue = 25, kRightValue = 64;  // the left labels whole in 24 columns
const Place kComplete[] = {
    {1, 3, 1, "01 Rend. PJ Titular"},      {2, 4, 1, "02 Rend. PJ Dependentes"},  {3, 5, 1, "03 Rend.PF/Ext.Titular"},
    {4, 6, 1, "04 Rend.PF/Ext.Depend."},   {5, 7, 1, "05 RRA Titular"},           {6, 8, 1, "06 RRA Dependentes"},
    {7, 9, 1, "07 Ativ. Rural"},           {8, 10, 1, "08 TOTAL............... "}, {9, 12, 1, "09 Prev.Oficial/Funpresp"},
    {10, 13, 1, "10 Prev.Oficial RRA"},    {11, 14, 1, "11 Prev. Privada"},       {12, 15, 1, "12 Dependentes"},
    {13, 16, 1, "13 Instrução"},           {14, 17, 1, "14 Despesas Médicas"},    {15, 18, 1, "15 Pensão Judicial"},
    {16, 19, 1, "16 Pensão Escritura"},    {17, 20, 1, "17 Pensão Jud. RRA"},     {18, 21, 1, "18 Livro Caixa"},
    {19, 22, 1, "19 TOTAL................"}, {20, 3, 41, "20 Base de cálculo"},     {21, 4, 41, "21 Imposto devido"},
    {22, 5, 41, "22 Dedução incentivo"},   {23, 6, 41, "23 Imposto devido I"},     {24, 7, 41, "24 Prev.Empr.Doméstico"},
    {25, 8, 41, "25 Imp. devido RRA"},     {26, 9, 41, "26 TOTAL IMPOSTO DEVIDO"}, {27, 11, 41, "27 Imp.Retido Titular"},
    {28, 12, 41, "28 Imp.Retido Depend."}, {29, 13, 41, "29 Carnê-Leão Titular"},  {30, 14, 41, "30 Carnê-Leão Depend."},
    {31, 15, 41, "31 Imp. complementar"},  {32, 16, 41, "32 Imp.pago Exterior"},   {33, 17, 41, "33 Imp.Lei 11.033/04"},
    {34, 18, 41, "34 Imp.retido RRA"},     {35, 19, 41, "35 TOTAL IMPOSTO PAGO"},  {36, 20, 41, "36 Imposto a pagar"},
    {37, 21, 41, "37 Em   Quotas  de"},    {38, 22, 41, "38 Imposto a restituir"}};

// Simplified layout: the 23 lines and the summary line (or lines) each shows.
struct SimpleLine {
  const char* label;
  // b is added to a when non-zero; an a of 0 takes the value from DESPADRAO instead of a summary
  // line.
  int a, b;  // line a (+ line b); 0: DESPADRAO
};
// Entry i is shown as number i+1 on row 2+i, so the 23 entries run from row 2 to row 24.
const SimpleLine kSimple[] = {
    {"Rend.Tributável P.Jurídica do Titular", 1, 0},        {"Rend.Tributável P.Jurídica dependentes", 2, 0},
    {"Rend.Tributável P.Física/Exterior do Titular", 3, 49}, {"Rend.Tributável P.Física/Exterior do Depend.", 4, 50},
    {"Rend.Recebidos Acumuladamente do Titular", 5, 0},     {"Rend.Recebidos Acumuladamente do Dependente", 6, 0},
    {"Rend.Tributável da Atividade Rural", 7, 0},           {"TOTAL DOS RENDIMENTOS", 8, 0},
    {"Desconto Simplificado", 0, 0},                        {"Base de Cálculo do Imposto", 20, 0},
    {"Imposto devido Recebido Acumuladamente", 25, 0},      {"TOTAL DO IMPOSTO DEVIDO", 26, 0},
    {"Imp.Renda Retido na fonte do titular", 27, 0},        {"Imp.Renda Retido na fonte dos dependentes", 28, 0},
    {"Carnê Leão recolhido do titular+dependentes", 29, 30}, {"Imposto complementar", 31, 0},
    {"Imposto pago no Exterior", 32, 0},                    {"Imposto Lei 11.033/2004", 33, 0},
    {"Imposto retido RRA", 34, 0},                          {"TOTAL DO IMPOSTO PAGO", 35, 0},
    {"Imposto a PAGAR", 36, 0},                             {" quotas (até 8) ", 37, 0},
    {"Imposto a RESTITUIR", 38, 0}};
// The values' column (the longest label, line 03's, fits whole before it), the right-hand box.
constexpr int kSimpleValue = 48, kBox = 63;

// Draws nothing when there is no calculation object.
void paint_rate(FormRun& r, int row, int col, std::string_view label) {
  tax::Calc* calc = calc_of(r);
  if (!calc) return;
  const tax::EffectiveRate rate = calc->ALIQUOTA();
  // An absent rate shows "Zero" padded to the width of a formatted rate, so a shorter caption
  // covers the longer one before it.
  const std::string value = rate.rate ? base::Mask::parse("@E 99.99").format(*rate.rate, 5, 2) + "%" : "Zero  ";
  r.say(row, col, std::string(label) + " " + value + " " + rate.label + " ");
}

void paint_complete(FormRun& r) {
  const Vars& v = r.v();
  for (const Place& p : kComplete) {
    const std::string label = base::utf8_to_cp850(p.label);
    if (p.n == 37) {
      r.say(p.row, p.col, "37 Em");
      r.say(p.row, p.col + 8, "Quotas  de");
    } else {
      // The width cuts or pads the label: 24 columns on the left side, 23 on the right.
      r.say(p.row, p.col, label, p.col < 40 ? kLeftValue - 1 : 23);
    }
    Decimal value = line(v, p.n);
    if (p.n == 3) value += line(v, 49);
    if (p.n == 4) value += line(v, 50);
    if (p.n == 31 || p.n == 33) continue;  // fields
    r.say(p.row, p.col < 40 ? kLeftValue : kRightValue, amount(value));
  }
  r.say(2, 1, "RENDIME.TRIBUTÁVEIS"_cps);
  r.say(11, 1, "DEDUÇÕES"_cps);
  r.say(2, 41, "IMPOSTO DEVIDO");
  r.say(10, 41, "IMPOSTO PAGO");
  tax::Calc* calc = calc_of(r);
  // Under the lines, as captions in the frame's bottom edge: the rate (or the advice for the
  // other model) and the cash-flow alert. The edge is drawn again first, so a caption shown
  // before (a longer advice) never stays.
  const unsigned char edge = static_cast<unsigned char>(r.c.ui.colours().COR_TEL2);
  r.c.ui.screen().write(23, 1, std::string(78, ui::box_chars()[5]), edge);
  // The advice to use the simplified model takes the place of the effective rate; it never appears
  // alongside it.
  if (calc && calc->comparison().advise_simplified)
    r.c.ui.screen().write(23, 2, " ATENÇÃO! É mais vantajoso usar o formulário simples "_cps, r.alert_colour());
  else
    paint_rate(r, 23, 2, " Aliquota Efetiva");
  // The cash-flow alert goes on the same bottom edge, from column 58, after the rate or advice has
  // been written.
  if (calc && calc->cash_flow().alert) r.c.ui.screen().write(23, 58, " PROBLEMA NO CAIXA! ", r.alert_colour());
  // The buttons under the frame.
  r.say(24, 0, "Simulador");
  r.say(24, 13, "IR exterior");
  r.say(24, 37, "Mudar para Simples");
}

void paint_simplified(FormRun& r) {
  const Vars& v = r.v();
  // 23 lines from row 2 to the last row: the frame's sides run to the screen's end.
  for (int i = 0; i < 23; ++i) {
    const SimpleLine& l = kSimple[i];
    const int row = 2 + i;
    char num[4];
    std::snprintf(num, sizeof num, "%02d", i + 1);
    // Entry 22 (i == 21) gets its own two-part label below, so that the quota field fits in it.
    if (i != 21) r.say(row, 1, std::string(num) + " " + base::utf8_to_cp850(l.label), kSimpleValue - 1);
    // i 15 and 17 are rows 17 and 19, where the I13_31 and I13_33 fields draw their own values.
    if (i == 15 || i == 17) continue;  // fields
    // Row 18 is left to the IR_EXTER field under the same condition as that field's `when`, so the
    // two never overlap.
    if (i == 16 && line(v, 49) + line(v, 50) != Decimal()) continue;  // the tax paid abroad is typed there
    Decimal value = l.a == 0 ? v.DESPADRAO : line(v, l.a) + (l.b ? line(v, l.b) : Decimal());
    if (i == 21) {
      // "22 Em" is padded to 6 columns, leaving column 7 of row 23 for the QTD_QUOTA field.
      r.say(row, 1, "22 Em", 6);  // the quota count is typed in column 7
      r.say(row, 8, " quotas (até 8)  no valor de"_cps, kSimpleValue - 9);
    }
    r.say(row, kSimpleValue, amount(value));
  }
  // The effective rate goes low in the right-hand box, at rows 21 and 22, only when there is a
  // calculation object.
  if (tax::Calc* calc = calc_of(r)) {
    const tax::EffectiveRate rate = calc->ALIQUOTA();
    r.say(21, kBox, "A.Efetiva", 13);
    r.say(22, kBox, rate.rate ? base::Mask::parse("@E 99.99").format(*rate.rate, 5, 2) + "%" : "Zero", 13);
  }
  r.say(2, kBox, "Simulação"_cps);
  r.say(3, kBox, "Imposto de");
  r.say(5, kBox, "A renda devera");
  r.say(6, kBox, "ser de");
  // NSRECEITA is set by the NSIMPOSTO field's check; before any simulation it is missing and zero
  // is shown.
  auto it = r.numbers.find("NSRECEITA");
  r.say(7, kBox, amount(it == r.numbers.end() ? Decimal() : it->second, "@Ez 9999,999.99"));
  tax::Calc* calc = calc_of(r);
  const bool advise = calc && calc->comparison().advise_complete;
  const bool caixa = calc && calc->cash_flow().alert;
  // The four advice rows are blanked with 13 spaces when there is no advice, so an earlier advice
  // never stays on screen.
  const char* advice[] = {"  ATENÇAO!!  ", " Melhor opção", "  Formulario ", "   Completo  "};
  for (int i = 0; i < 4; ++i)
    r.c.ui.screen().write(9 + i, kBox, advise ? base::utf8_to_cp850(advice[i]) : std::string(13, ' '),
                          advise ? r.alert_colour() : r.colour());
  const char* problem[] = {"  ATENÇAO!!  ", " PROBLEMAS   ", "  NO CAIXA   "};
  for (int i = 0; i < 3; ++i)
    r.c.ui.screen().write(14 + i, kBox, caixa ? base::utf8_to_cp850(problem[i]) : std::string(13, ' '),
                          caixa ? r.alert_colour() : r.colour());
  r.say(18, kBox, "Mudar para o");
  r.say(19, kBox, "completo");
}

// The whole summary and the quota split, after a typed value changed.
void recompute(FormRun& r) {
  if (tax::Calc* calc = calc_of(r)) {
    // LTROCOU is cleared before CALC(7, 1); form_computation uses the same two steps on entry and
    // after a model switch.
    calc->totals().LTROCOU = false;
    calc->CALC(7, 1);
  }
}

bool quotas_editable(const FormRun& r) { return r.v().I13_36 != Decimal() && !final_or_departure(r.v()); }

bool quota_check(FormRun& r, ui::Field& f) {
  // Only the whole part counts. For example, 3 stores chosen_quotas = 3, while 0 or 9 shows the
  // error and keeps the field open.
  const long n = long(f.number.whole());
  if (n < 1 || n > 8) {
    r.ui().AVISOSN({"O número de quotas deve ser de 1 a 8"_cps}, base::BOX_ERROR);
    return false;
  }
  if (tax::Calc* calc = calc_of(r)) calc->settings().chosen_quotas = int(n);
  return true;
}

// The model switch: "S" switches (MUDA refuses final and departure declarations), "N" keeps.
bool switch_check(FormRun& r, ui::Field& f, bool from_simplified) {
  const char c = flag(f.text);
  if (c != 'S' && c != 'N') {
    r.ui().AVISOSN({"Informe com 'S'(Sim) ou 'N'(Não) "_cps}, base::BOX_ERROR);
    return false;
  }
  if (c == 'S') {
    tax::Calc* calc = calc_of(r);
    // redraw is set only when MUDA reports a switch, and that makes form_computation redraw in the
    // other layout.
    if (calc && calc->MUDA()) r.redraw = true;
  }
  // The box itself is a question, not a stored value: it shows "N" again.
  f.text = from_simplified ? "N" : std::string(1, simplified(r.v()) ? 'S' : 'N');
  return true;
}

// Declared ahead because the SIMULA check in make_complete calls it.
void simulator(FormRun& r);

// Fills only the name, bound member, position and mask; the caller sets the width, when, check and
// changed hooks afterwards.
FieldDef field(std::string_view name, Member m, int row, int col, std::string_view mask) {
  FieldDef d;
  d.name = name;
  d.member = m;
  d.row = row;
  d.col = col;
  d.mask = mask;
  return d;
}

FormDef make_complete() {
  FormDef f;
  f.number = 7;
  f.rect = {1, 0, 23, 79};
  f.title = "CÁLCULO DO IMPOSTO - DECLARAÇÃO COMPLETA"_cps;
  FieldDef l31 = field("I13_31", &Vars::I13_31, 15, kRightValue, kAmount);
  l31.changed = recompute;
  FieldDef l33 = field("I13_33", &Vars::I13_33, 17, kRightValue, kAmount);
  l33.changed = recompute;
  FieldDef q = field("QTD_QUOTA", &Vars::QTD_QUOTA, 21, 47, "@Z 9");
  q.when = quotas_editable;
  q.check = quota_check;
  q.changed = recompute;
  // SIMULA is a local text, not a declaration variable. 'S' runs the simulator, and the box is
  // always reset to blank, so it acts as a button.
  FieldDef sim = field("SIMULA", LocalText{}, 24, 10, "!");
  sim.width = 1;
  sim.check = [](FormRun& r, ui::Field& fl) {
    const char c = flag(fl.text);
    if (c != 'S' && c != 'N' && c != ' ') {
      r.ui().AVISOSN({"Digite S (sim) ou N (não) se deseja simular   "_cps, "o imposto devido colocando novo abatimento ou ",
                      "fazer um cálculo inverso informando o imposto"_cps},
                     base::BOX_ERROR);
      return false;
    }
    if (c == 'S') simulator(r);
    fl.text = " ";
    return true;
  };
  FieldDef ext = field("IR_EXTER", &Vars::IR_EXTER, 24, 25, "@Ez 99,999.99");
  ext.width = 12;
  ext.when = [](const FormRun& r) { return line(r.v(), 49) + line(r.v(), 50) != Decimal(); };
  ext.changed = recompute;
  FieldDef model = field("USAPADRAO", &Vars::USAPADRAO, 24, 56, "@!");
  // Final and departure declarations cannot switch model, so the box is skipped for them.
  model.when = [](const FormRun& r) { return !final_or_departure(r.v()); };
  model.check = [](FormRun& r, ui::Field& fl) { return switch_check(r, fl, false); };
  f.fields = {l31, l33, q, sim, ext, model};
  f.paint = paint_complete;
  return f;
}

FormDef make_simplified() {
  FormDef f;
  f.number = 7;
  // 23 lines need every row to the last: the bottom edge falls off the screen (clipped), the
  // sides run to row 24, and the clock goes to the right-hand box (decl::show_clock).
  f.rect = {1, 0, 25, 78};
  f.title = "Declaração Simplificada"_cps;
  FieldDef l31 = field("I13_31", &Vars::I13_31, 17, kSimpleValue, kAmount);
  l31.changed = recompute;
  FieldDef l33 = field("I13_33", &Vars::I13_33, 19, kSimpleValue, kAmount);
  l33.changed = recompute;
  FieldDef ext = field("IR_EXTER", &Vars::IR_EXTER, 18, kSimpleValue, kAmount);
  ext.when = [](const FormRun& r) { return line(r.v(), 49) + line(r.v(), 50) != Decimal(); };
  ext.changed = recompute;
  FieldDef q = field("QTD_QUOTA", &Vars::QTD_QUOTA, 23, 7, "@Z 9");
  q.when = quotas_editable;
  q.check = quota_check;
  q.changed = recompute;
  // The wanted tax goes to SIMUL(2). If there is no result, the field is zeroed and stays open. If
  // there is one, the income is kept in numbers under NSRECEITA for paint_simplified's row 7.
  FieldDef want = field("NSIMPOSTO", LocalNumber{}, 4, kBox, "@Ez 9999,999.99");
  want.width = 10;
  want.check = [](FormRun& r, ui::Field& fl) {
    tax::Calc* calc = calc_of(r);
    if (!calc) return true;
    std::optional<Decimal> income = calc->SIMUL(2, fl.number);
    if (!income) {
      fl.number = Decimal();
      return false;
    }
    r.numbers["NSRECEITA"] = *income;
    return true;
  };
  // The switch box sits at column 72 of row 19, just after the "completo" label that starts at
  // kBox.
  FieldDef model = field("VIRA_COMP", LocalText{}, 19, kBox + 9, "!");
  model.width = 1;
  model.when = [](const FormRun& r) { return !final_or_departure(r.v()); };
  model.check = [](FormRun& r, ui::Field& fl) { return switch_check(r, fl, true); };
  // The quota count follows the complementary tax, as its line's value depends on it.
  f.fields = {l31, q, ext, l33, want, model};
  f.paint = paint_simplified;
  return f;
}

// FAZINVER: the complete-model simulator, read until Esc.
void simulator(FormRun& r) {
  tax::Calc* calc = calc_of(r);
  if (!calc) return;
  ui::Dialog box(r.ui(), {8, 16, 15, 64}, "Simulador");
  const term::Rect in = box.inside();
  Decimal deduction, wanted;
  // Both fields are bound to the local deduction and wanted values, so nothing typed here reaches
  // the declaration.
  std::vector<ui::Field> f{ui::Field::Number(in.top + 1, in.left + 20, deduction, 12, 2, "@Ez 999,999,999.99"),
                           ui::Field::Number(in.top + 3, in.left + 20, wanted, 12, 2, "@Ez 999,999,999.99")};
  auto say = [&](int row, int col, const std::string& t) {
    r.c.ui.screen().write(row, col, t, r.colour());
  };
  say(in.top + 1, in.left + 1, "Usando desconto de");
  say(in.top + 3, in.left + 1, "Para um imposto de");
  // SIMUL(1) gives the tax for the typed deduction, shown on the row under the field; with no
  // result the row is left as it was, but the value is still accepted.
  f[0].valid = [&](ui::Field& fl) {
    if (auto tax_due = calc->SIMUL(1, fl.number)) say(in.top + 2, in.left + 1, "o imposto será "_cps + amount(*tax_due));
    return true;
  };
  // SIMUL(3) works back from a wanted tax to the income; if it fails, the field is zeroed and
  // refused.
  f[1].valid = [&](ui::Field& fl) {
    auto income = calc->SIMUL(3, fl.number);
    if (!income) {
      fl.number = Decimal();
      return false;
    }
    say(in.top + 4, in.left + 1, "A receita deve ser " + amount(*income, "@Ez 99,999,999.99"));
    return true;
  };
  // Any exit key other than Esc starts a new read of both fields, so the simulator stays open
  // until Esc.
  for (;;) {
    ui::Reader reader(r.ui(), f);
    if (reader.run() == k::ESC) break;
  }
}

}  // namespace

const FormDef& computation_form(bool simplified) {
  // Both layouts are built together on the first call and shared by every later call.
  static const FormDef complete = make_complete(), simple = make_simplified();
  return simplified ? simple : complete;
}

int form_computation(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  const FormDef& complete = computation_form(false);
  const FormDef& simple = computation_form(true);
  tax::Calc* calc = o.tax.calc();
  if (calc) {
    // ENTRA_TELA7 runs once per visit, before the first recompute; later passes of the loop
    // recompute only after a model switch.
    calc->ENTRA_TELA7();
    calc->totals().LTROCOU = false;
    calc->CALC(7, 1);
  }
  // kept carries the local numbers, such as NSRECEITA, across layout switches within one visit;
  // they are lost when the function returns.
  std::map<std::string, Decimal, std::less<>> kept;  // the simulator's values while the screen is open
  for (;;) {
    // Rows 1 to 24 are cleared every pass, since the two layouts' frames differ (23 rows against
    // the full screen) and a switch must leave no trace of the other.
    c.ui.screen().fill({1, 0, 24, 79}, ' ', static_cast<unsigned char>(c.ui.colours().COR_ENCHE));
    // The layout is chosen from USAPADRAO on each pass, so after MUDA changes it the loop picks
    // the other form.
    FormRun run(c, o, simplified(o.d.vars) ? simple : complete);
    run.numbers = kept;
    run.draw();
    // When not reading, the form is only drawn, and 0 is returned.
    if (!read) return 0;
    const int key = read_fields(run);
    kept = run.numbers;
    // Switching recomputes before the next pass draws the other layout; any other end of reading
    // returns the key that ended it.
    if (run.redraw) {  // the model was switched: the other layout, recomputed
      if (calc) {
        calc->totals().LTROCOU = false;
        calc->CALC(7, 1);
      }
      continue;
    }
    return key;
  }
}

}  // namespace kardo::entry
