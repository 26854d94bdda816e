// Form 2: the carnê-leão of the holder (option 21) or of a dependant (option 22). The month
// matrix (months 1–12 and the totals row by the seven figure columns) runs in the array grid;
// the entry mode decides whether a cell is typed (modes 2 and 4) or summed from the detail
// lines that Enter on a month opens (modes 1 and 3). Every change recomputes the person
// through the carnê-leão engine, which stores the matrix in the person's IMP12 record.
#include <algorithm>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "darf/selic.h"
#include "darf/slip.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly_forms.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "tax/leao.h"
#include "term/keys.h"

namespace kardo::entry {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

using Income = store::imp02::Record;
namespace f = store::imp02;

const char* const kMonthAbbrev[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                      "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
const char* const kMonthName[12] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                    "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
// kMonthFields and kMonthMembers must stay in the same month order: the field ids name the detail
// grid's twelve month columns, while the member pointers let the after-hook sum those same twelve
// values straight from the record.
constexpr int kMonthFields[12] = {f::I1_401, f::I1_402, f::I1_403, f::I1_404, f::I1_405, f::I1_406,
                                  f::I1_407, f::I1_408, f::I1_409, f::I1_410, f::I1_411, f::I1_412};
constexpr Decimal Income::*kMonthMembers[12] = {&Income::I1_401, &Income::I1_402, &Income::I1_403, &Income::I1_404,
                                                &Income::I1_405, &Income::I1_406, &Income::I1_407, &Income::I1_408,
                                                &Income::I1_409, &Income::I1_410, &Income::I1_411, &Income::I1_412};

// Width of each figure column; cell_text pads to it, and both grids give it to columns 1 to 7.
constexpr int kCellWidth = 11;
// The matrix without a frame of its own inside the form's frame; the totals below it.
const term::Rect kMatrix{5, 1, 19, 78};

// The masked text is trimmed and then padded on the left, so every value is right-aligned in its
// 11-character cell whatever the mask left around it.
std::string cell_text(Decimal v) {
  const std::string t(base::ALLTRIM(base::Mask::parse("@Ez 9999,999.99").format(v, 12, 2)));
  return base::PADL(t, kCellWidth);
}
// Unlike cell_text, the masked text is kept at the mask's own width, so the footer labels that
// follow each figure stay in fixed places.
std::string amount(Decimal v) { return base::Mask::parse("@Ez 999,999,999.99").format(v, 12, 2); }

// One person's carnê-leão screen: an empty person_ means the holder, otherwise person_ is the
// dependant's CPF. The engine owns the IMP12 matrix; each change is followed by FDE_LEAO(person_),
// and the grids are then rebuilt from record().
class LeaoScreen {
 public:
  // Members are initialised in declaration order, so selic_ and payment_ are ready before engine_
  // is built from them.
  LeaoScreen(decl::ScreenContext& c, decl::OpenDeclaration& o, std::string person)
      : c_(c), o_(o), person_(std::move(person)), selic_(read_selic(c.s)),
        payment_(darf::default_payment_date(c.s.clock().today())), engine_(o.d, c.s.op, selic_, payment_) {
    engine_.record(person_);
  }

  // Any CAL_AUTO outside 1–4 is read as mode 1, so 0 and 7 both give mode 1; callers can rely on
  // 1–4.
  int mode() const {
    const long long m = o_.d.vars.CAL_AUTO.whole();
    return m >= 1 && m <= 4 ? int(m) : 1;
  }
  bool typed_mode() const { return mode() == 2 || mode() == 4; }
  bool holder() const { return person_.empty(); }
  // True with SO_REC set, or always in mode 4; titles() uses it to move the asterisk between the
  // paid and due columns.
  bool only_paid() const { return o_.d.vars.SO_REC || mode() == 4; }
  store::imp12::Record& record() { return engine_.record(person_); }

  void draw();
  int run();

 private:
  // An unreadable table falls back to a default SelicTable instead of stopping the screen.
  static darf::SelicTable read_selic(store::Session& s) {
    auto t = darf::read_selic(s);
    return t ? *t : darf::SelicTable{};
  }
  unsigned char text_colour() const { return static_cast<unsigned char>(c_.ui.colours().COR_TEL1); }
  // With a width the text is padded to it, so a shorter line overwrites what a longer one left on
  // the row; width 0 writes only the text.
  void say(int row, int col, std::string_view text, int width = 0) {
    c_.ui.screen().write(row, col, width ? base::PADR(text, size_t(width)) : std::string(text), text_colour());
  }
  std::vector<std::string> titles() const;
  std::vector<std::vector<std::string>> cells();
  void draw_header();
  void draw_footer();
  void switch_mode();
  void toggle_so_rec();
  bool read_tipo_pf();
  void details(int column, int month);
  // Only IMP03 members whose CODIDEPEN is below 98 are counted.
  int dependants() const {
    int n = 0;
    for (const auto& m : o_.d.IMP03) n += m.CODIDEPEN.whole() < 98;
    return n;
  }

  // c_ and o_ are references, so the screen must not outlive the context and declaration it was
  // built from.
  decl::ScreenContext& c_;
  decl::OpenDeclaration& o_;
  std::string person_;
  darf::SelicTable selic_;
  base::Date payment_;
  tax::CarneLeao engine_;
};

// Deductions title: a dependant gets "Previdência"; the holder in typed modes gets "Depen+Previ"
// when a dependant is counted, else "Previdencia"; the holder in summed modes gets "Dep+Pre+Pen".
// The asterisk marks the column whose total goes to screen 7, as toggle_so_rec's warnings
// describe.
std::vector<std::string> LeaoScreen::titles() const {
  std::string deductions;
  if (!holder()) deductions = "Previdência"_cps;
  else if (typed_mode()) deductions = dependants() ? "Depen+Previ" : "Previdencia";
  else deductions = "Dep+Pre+Pen";
  const bool paid = only_paid();
  return {"Mês "_cps,   "Pes.Física"_cps,
          "Exterior",     "Livro Caixa",
          deductions,     paid ? std::string("LEAO PAGO *") : "Leão Pago"_cps,
          paid ? std::string("L. Devido") : std::string("L. DEVIDO *"), "Corrigido"};
}

// Thirteen rows: months 1–12, then m == 13 as the totals row, with one cell per engine column from
// LEAO_INCOME to LEAO_CORRECTED; month 3 is labelled "03-Mar", month 11 "11-Nov".
std::vector<std::vector<std::string>> LeaoScreen::cells() {
  const store::imp12::Record& r = record();
  std::vector<std::vector<std::string>> out;
  for (int m = 1; m <= 13; ++m) {
    std::vector<std::string> row;
    row.push_back(m <= 12 ? (m < 10 ? "0" : "") + std::to_string(m) + "-" + kMonthAbbrev[m - 1] : "Totais");
    for (int col = tax::LEAO_INCOME; col <= tax::LEAO_CORRECTED; ++col) row.push_back(cell_text(tax::CarneLeao::cell(r, col, m)));
    out.push_back(std::move(row));
  }
  return out;
}

void LeaoScreen::draw_header() {
  const decl::Vars& v = o_.d.vars;
  if (holder()) {
    say(2, 1, "Rendimento do Titular " + std::string(base::RTRIM(v.NOMECONTR)), 76);
  } else {
    // The last IMP03 member whose trimmed CPF equals person_ gives the name; with no match the
    // name stays blank.
    std::string name;
    for (const auto& m : o_.d.IMP03)
      if (base::ALLTRIM(m.CPFDEPEN) == person_) name = std::string(base::RTRIM(m.NOMEDEPEN));
    say(2, 1, "Dependente CPF " + base::Mask::parse("@R 999.999.999-99").format(person_) + " " + name, 76);
  }
  say(3, 1, "ALT A Troca (1)Fonte INDIVIDUAL (2)Só TOTAIS (3)Livro Caixa (4)Cálculo Inverso"_cps, 78);
  // Labels of equal width, so a new mode's label fully covers the old one; mode() - 1 is always
  // 0–3.
  static const char* const kModes[4] = {"1)INDIVIDUAL  ", "2)SÓ OS TOTAIS", "3)LIVRO CAIXA ", "4)CALC.INVERSO"};
  const std::string label = base::utf8_to_cp850(kModes[mode() - 1]);
  if (typed_mode()) {
    say(4, 1, "Tipo   T=T.Autonomo  O=Outros ou A=Aluguel  PREENCHIMENTO ATUAL:" + label, 78);
    // The current letter is written over the blank after "Tipo", at the same row and column that
    // read_tipo_pf edits.
    say(4, 6, base::PADR(v.TIPO_PF, 1));
  } else {
    say(4, 1, "PREENCHIMENTO ATUAL:" + label, 78);
  }
}

void LeaoScreen::draw_footer() {
  const decl::Vars& v = o_.d.vars;
  const store::imp12::Record& r = record();
  // The dependants' deduction counted: the family part in the months where it counted.
  const Decimal family = holder() ? engine_.dependants_part() : Decimal();
  Decimal family_total, alimony;
  // Each month counts the family part once, if it fits: in typed modes the month's deduction cell
  // must reach it, in summed modes its domestic plus abroad income. With a family part of 189.59,
  // a month with 150.00 income adds nothing.
  for (int m = 1; m <= 12; ++m) {
    const Decimal income = tax::CarneLeao::cell(r, tax::LEAO_INCOME, m) + tax::CarneLeao::cell(r, tax::LEAO_ABROAD, m);
    if (family > Decimal() && (typed_mode() ? tax::CarneLeao::cell(r, tax::LEAO_DEDUCTIONS, m) >= family : income >= family))
      family_total += family;
  }
  // Alimony is the sum of I6_4 over the holder's IMP06 lines coded 30 to 34; a dependant's footer
  // shows zero.
  if (holder())
    for (const auto& p : o_.d.IMP06)
      if (p.I6_3.whole() >= 30 && p.I6_3.whole() <= 34) alimony += p.I6_4;
  const Decimal inss = holder() ? v.CARNEINSS : v.CARNEDEPEN;
  say(21, 1, "Totais: INSS" + amount(inss) + " Pensão"_cps + amount(alimony) + " Dependentes" + amount(family_total), 78);
  const Decimal work = holder() ? v.totTrabT : v.totTrabD, rent = holder() ? v.totAlugT : v.totAlugD,
                other = holder() ? v.TotOutrT : v.TotOutrD;
  std::string interest;
  const darf::YearMonth last = selic_.last_rated();
  // The Selic label appears only if the last rated month is 1–12; the year shows as two digits, so
  // 2024 gives "24" and 2005 gives "5", padded to "05".
  if (last.month >= 1 && last.month <= 12) {
    const std::string yy = std::to_string(last.year % 100);
    interest = " Selic " + base::utf8_to_cp850(kMonthName[last.month - 1]) + " " + (yy.size() < 2 ? "0" : "") + yy;
  }
  say(20, 1, "Pagamento em " + payment_.DTOC() + interest, 78);
  say(22, 1, "Trabalho:" + amount(work) + " Aluguel:" + amount(rent) + " Outros:" + amount(other), 78);
}

// Paints frame, header, footer and a paint-only matrix without taking keys; run calls it each pass
// before the interactive browse.
void LeaoScreen::draw() {
  c_.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c_.ui.colours().COR_TEL2), text_colour(),
                   "(3)Rend. Tribut.Recebido de P.Físicas e apuração do recolhimento mensal"_cps);
  draw_header();
  draw_footer();
  browse::ArrayGrid g;
  g.titles = titles();
  g.widths = {6, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth};
  g.cells = cells();
  browse::GridOptions options;
  options.rect = kMatrix;
  options.frame = false;
  options.paint_only = true;
  browse::MBROWSE(c_.ui, g, options);
}

void LeaoScreen::switch_mode() {
  decl::Vars& v = o_.d.vars;
  // Cycles 1→2→3→4→1: from mode 4, 4 % 4 + 1 = 1.
  const int next = mode() % 4 + 1;
  v.CAL_AUTO = Decimal(next);
  static const std::vector<std::vector<const char*>> kExplanations = {
      {"Essa é a opção ideal para o preenchimento da    ", "declaração. Deve ser usada principalmente quando ",
       "houver mais de uma pessoa física como pagadora.  "},
      {"Esse modo deve ser usado para um cálculo rápido do Carnê Leão. ",
       "Na coluna Depen+Previ deverá ser informado a soma dos valores ",
       "O programa separa havendo dependentes o valor da  previdência.",
       "Caso tenha pensão a ser somada NÃO utilize esse modo. Use o modo 1",
       "O valor da pensão deve ser informada mês a mês na Tela F6."},
      {"Essa é a opção ideal para o preenchimento de declarações de ",
       "profisionais liberais. Deve ser usada principalmente quando ",
       "houver a necessidade de fazer um livro caixa completo.   "},
      {"Essa opção faz a conta ao inverso. Informado o valor do imposto ",
       "Dependentes+Previdencia e/ou livro caixa é calculado o valor   ",
       "do rendimento. Uma vêz calculado recomenda-se mudar a opção.    "}};
  std::vector<std::string> lines;
  // Row next - 1 of kExplanations describes mode next.
  for (const char* l : kExplanations[size_t(next - 1)]) lines.push_back(base::utf8_to_cp850(l));
  c_.ui.AVISOSN(lines);
  // Recomputes the person so the matrix reflects the new mode.
  engine_.FDE_LEAO(person_);
}

// Flips SO_REC, warns what total screen 7 will now receive, then recomputes so the totals follow.
void LeaoScreen::toggle_so_rec() {
  decl::Vars& v = o_.d.vars;
  v.SO_REC = !v.SO_REC;
  if (!v.SO_REC)
    c_.ui.AVISOSN({" ATENÇÃO! O valor total do Carnê Leão a ser transportado   "_cps,
                   "para a tela 7 será  a SOMA DOS MAIORES VALORES encontrados  "_cps,
                   "entre o valor informado como pago e o valor devido.        "_cps,
                   "Uma diferença para menor deve ser emitido DARF desse valor"_cps});
  else
    c_.ui.AVISOSN({"  ATENÇÂO! O valor total do Carnê Leão a ser transportado "_cps,
                   "para a tela 7 será  apenas o VALOR INFORMADO COMO PAGO.    "_cps,
                   "Um valor para menor será detectado pela Receita que poderá "_cps,
                   "emitir a cobrança posterior da diferença com juros e correções.  "_cps});
  engine_.FDE_LEAO(person_);
}

// The holder's TIPO_PF in the totals modes, on the mode line.
bool LeaoScreen::read_tipo_pf() {
  std::vector<ui::Field> fields{ui::Field::Text(4, 6, base::PADR(o_.d.vars.TIPO_PF, 1), 1, "!")};
  // Only a letter that CHECK_TIPO_PF accepts leaves the field.
  fields[0].valid = [this](ui::Field& fl) { return engine_.CHECK_TIPO_PF(fl.text); };
  ui::Reader::Options options;
  // Down also leaves, taking the user back into the matrix they left with Up on January.
  options.is_exit_key = [](int key) { return ui::Reader::usual_exit_key(key) || key == k::DOWN; };
  ui::Reader reader(c_.ui, fields, options);
  reader.run();
  // Recomputes with whatever the reader left, even after Esc; the result is always true.
  engine_.FDE_LEAO(person_);
  return true;
}

// The detail lines of matrix column `column` (modes 1 and 3) entered on `month`.
void LeaoScreen::details(int column, int month) {
  // The matrix column gives the line kind: 1 F, 2 E, 3 L, 4 P, 5 I. Index 0 is never reached
  // because run opens details only for columns 1–5.
  static const char kKinds[] = " FELPI";
  const char kind = kKinds[column];
  // Mode 3 with kinds F, E or L uses one dated line per entry; every other case uses one line per
  // source with twelve month columns.
  const bool dated = mode() == 3 && (kind == 'F' || kind == 'E' || kind == 'L');
  decl::Declaration& d = o_.d;
  const std::string person = person_;
  const int year = tax::kYear.NANOBASE;
  using Col = RecordColumn<Income>;
  std::vector<Col> cols;
  size_t start_col = 0;

  // The type letter of a kind F line: the letter typed is checked against the line's CPFs.
  auto letter_check = [this, &d](Income& r, ui::Field& v) {
    const std::string old = r.I1_41;
    const bool inside = !d.IMP02.empty() && &r >= &d.IMP02.front() && &r <= &d.IMP02.back();
    if (!inside) d.IMP02.push_back(r);
    Income& line = inside ? r : d.IMP02.back();
    line.I1_41 = base::PADR(v.text, 1);
    const bool ok = engine_.CHECK_LETRA(size_t(&line - d.IMP02.data()));
    line.I1_41 = old;
    if (!inside) d.IMP02.pop_back();
    return ok;
  };
  auto payer_columns = [&]() {
    // CPFCGC1 rewrites the typed CPF or CNPJ; its value is padded back to the field's width so the
    // field keeps its size. Blank is accepted.
    Col payer{"CPF Pagador", f::I1_3, "", 18};
    payer.check = [this](Income&, ui::Field& v) {
      if (base::is_blank(v.text)) return true;
      ids::Stored s = ids::CPFCGC1(c_.s.op, v.text, false);
      v.text = base::PADR(s.value, v.text.size());
      return s.ok;
    };
    cols.push_back(payer);
    Col beneficiary{"Beneficiario", f::I1_40, "@R 999.999.999-99"};
    beneficiary.check = [this](Income&, ui::Field& v) {
      return base::is_blank(v.text) || ids::VAL_CPF(c_.s.op, v.text, false);
    };
    cols.push_back(beneficiary);
    Col type{"Tipo", f::I1_41, "!"};
    type.check = letter_check;
    if (mode() == 3)
      type.before = [this, &d](Income& r) {
        engine_.CHECK_LETRA(size_t(&r - d.IMP02.data()));
        return true;
      };
    cols.push_back(type);
  };

  if (dated) {
    Col date{"Data", f::DT_LC, "@D"};
    date.check = [this, year](Income&, ui::Field& v) {
      if (v.date.empty()) return true;
      // A date typed with the year 1900 is the same day of the base year.
      if (v.date.year() == 1900) v.date = base::Date(year, v.date.month(), v.date.day());
      // An empty date passes; any year other than the base year is refused with a message.
      if (v.date.year() != year) {
        c_.ui.AVISOSN({"A data deve ser do ano de " + std::to_string(year)}, base::BOX_ERROR);
        return false;
      }
      return true;
    };
    cols.push_back(date);
    cols.push_back({kind == 'L' ? "Descrição das despesas"_cps : "Nome da fonte pagadora", f::I1_2, "@S30"});
    cols.push_back({"Valor", f::I1_4, "@Ez 999,999,999.99"});
    // Only expense (L) lines in mode 3 get an extra CPF or CNPJ column, 18 wide with no mask.
    if (kind == 'L') cols.push_back({"CPF ou CNPJ", f::I1_3, "", 18});
    if (kind == 'F') payer_columns();
  } else {
    const char* name = kind == 'F'   ? "Nome da fonte pagadora"
                       : kind == 'E' ? "Nome fonte no exterior"
                       : kind == 'L' ? "Descrição da despesa"
                       : kind == 'P' ? "Nome da Previdência"
                                     : "Nome do Recebedor";
    cols.push_back({base::utf8_to_cp850(name), f::I1_2, "@S30"});
    Col total{kind == 'P' ? "Total INSS" : kind == 'I' ? "Total Leao" : kind == 'F' ? " Valor   " : "Total R$  ", f::I1_4,
              "@Ez 999,999,999.99"};
    // The total is never typed; the month columns' after-hook keeps it.
    total.editable = false;
    total.refusal = "O total é a soma dos meses."_cps;
    cols.push_back(total);
    if (kind == 'F') payer_columns();
    // Puts the cursor on the month Enter was pressed on: the month columns follow name, total and,
    // for kind F, the three payer columns. Kind F and month 3 give 5 + 2 = 7; kind E and month 1
    // give 2 + 0 = 2.
    start_col = cols.size() + size_t(month - 1);
    for (int m = 0; m < 12; ++m) {
      Col mc{base::utf8_to_cp850(kMonthName[m]), kMonthFields[m], "@Ez 999,999.99"};
      // The line's total is the sum of its months.
      mc.after = [](Income& r) {
        Decimal t;
        for (auto member : kMonthMembers) t += r.*member;
        r.I1_4 = t;
      };
      cols.push_back(mc);
    }
  }
  const bool dependant = !person.empty();
  RecordGrid<Income> g(d.IMP02, std::move(cols));
  // A line shows when its I1_1 is this kind and its I1_11 flag ("N" for a dependant) matches the
  // person; a dependant's line must also carry that CPF in I1_8.
  g.filter = [kind, dated, person, dependant](const Income& r) {
    if (base::RTRIM(r.I1_1) != std::string(1, kind)) return false;
    if ((base::RTRIM(r.I1_11) == "N") != dependant) return false;
    if (dependant && base::ALLTRIM(r.I1_8) != person) return false;
    (void)dated;
    return true;
  };
  g.refresh();
  // New lines get the same kind, flag and person the filter checks, so they appear in this grid.
  g.make_new = [&d, kind, person, dependant]() {
    Income r;
    r.CPF = d.vars.CPF;
    r.I1_1 = std::string(1, kind);
    r.I1_11 = dependant ? "N" : "S";
    r.I1_8 = person;
    return r;
  };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    // Any answer but "S" keeps the line.
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    return true;
  };
  browse::GridCursor start;
  start.col = start_col;
  if (dated) {
    // The first entry of the month Enter was pressed on.
    start.row = g.row_count();
    for (size_t i = 0; i < g.row_count(); ++i)
      if (!g.record(i).DT_LC.empty() && int(g.record(i).DT_LC.month()) == month) {
        start.row = i;
        break;
      }
  }
  browse::GridOptions options;
  options.rect = {4, 0, 22, 79};
  options.start = start;
  options.hint = "<Esc> Volta ao carnê-leão  <Ins> insere  <Del> exclui"_cps;
  static const char* const kCaption[] = {"", "Rendimentos de pessoas físicas", "Rendimentos do exterior",
                                         "Livro caixa", "Previdência oficial", "Carnê-leão pago"};
  options.caption = base::utf8_to_cp850(kCaption[column]);
  browse::CL5BROWSE(c_.ui, g, options);
  // Recomputes after the grid closes so the matrix sums include the edits.
  engine_.FDE_LEAO(person_);
}

int LeaoScreen::run() {
  // Starts on January's first figure column; MBROWSE writes the last position back into cursor, so
  // each pass reopens where the user left off.
  browse::GridCursor cursor{0, 1};
  for (;;) {
    draw();
    browse::ArrayGrid g;
    g.titles = titles();
    g.widths = {6, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth, kCellWidth};
    g.cells = cells();
    // The month label and the last two columns are never typed; changed() also refuses typing in
    // summed modes.
    g.editable_cols = {false, true, true, true, true, true, false, false};
    // Grid row 0 is month 1, so the totals row 12 reads month 13.
    g.value = [this](size_t row, size_t col) { return tax::CarneLeao::cell(record(), int(col), int(row) + 1); };
    // engine_.type decides whether the value is taken; only then are the cells and footer rebuilt.
    g.changed = [this, &g](size_t row, size_t col, const Decimal& value) {
      if (!typed_mode()) return false;
      if (!engine_.type(person_, int(col), int(row) + 1, value)) return false;
      g.cells = cells();
      draw_footer();
      return true;
    };
    const std::string hint = typed_mode() ? "Alt A muda o modo  Alt N valor p/tela 7  Digite os valores do mês"_cps
                                          : "Alt A muda o modo  Alt N valor p/tela 7  Enter abre os lançamentos do mês"_cps;
    g.on_key = [this, &g, &hint](int key, browse::GridCursor& at) {
      // Alt W runs decl::SAL_DEC in every mode and stays in the matrix.
      if (key == (k::ALT | 'W')) {
        decl::SAL_DEC(c_, o_);
        return true;
      }
      if (typed_mode()) {
        // Only the holder in a typed mode can leave January upwards to the TIPO_PF field;
        // afterwards header, footer and cells are rebuilt because the letter feeds the
        // computation.
        if (key == k::UP && at.row == 0 && holder()) {
          read_tipo_pf();
          draw_header();
          draw_footer();
          g.cells = cells();
          return true;
        }
        return false;
      }
      // Modes 1 and 3: the matrix is summed from the detail lines; Enter on a month opens them.
      if (key == k::ENTER && at.col >= 1 && at.col <= 5 && at.row < 12) {
        details(int(at.col), int(at.row) + 1);
        draw();
        g.cells = cells();
        c_.ui.message_line(hint);
        return true;
      }
      // In summed modes printable keys are refused because the cells are derived.
      if (k::is_char(key)) {
        c_.ui.refuse();
        return true;
      }
      return false;
    };
    browse::GridOptions options;
    options.rect = kMatrix;
    options.frame = false;
    options.start = cursor;
    options.hint = hint;
    const int key = browse::MBROWSE(c_.ui, g, options, &cursor);
    // Keys that end the browse: Alt A and Alt N act and loop to redraw; keys declaration_key
    // handles loop; other Alt keys except Alt+F1…F12 go to menu_key and leave only if it takes
    // them; any other key, Esc included, is returned.
    if (key == k::alt('A')) {
      switch_mode();
      continue;
    }
    if (key == k::alt('N')) {
      toggle_so_rec();
      continue;
    }
    if (declaration_key(c_, o_, key, nullptr)) continue;
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(c_, o_, key)) return key;
      continue;
    }
    return key;
  }
}

}  // namespace

// Lists members coded below 98 with a non-blank CPF; with none it returns nullopt without showing
// a list. Enter records the row and queues Esc to close the browse; leaving by Esc alone returns
// nullopt, otherwise the trimmed CPF.
std::optional<std::string> choose_dependant(decl::ScreenContext& c, decl::OpenDeclaration& o, std::string_view title) {
  Ctx x(c, o);
  std::vector<const store::imp03::Record*> members;
  for (const auto& m : o.d.IMP03)
    if (m.CODIDEPEN.whole() < 98 && !base::is_blank(m.CPFDEPEN)) members.push_back(&m);
  if (members.empty()) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  for (const auto* m : members)
    rows.push_back({base::Mask::parse("@R 999.999.999-99").format(m->CPFDEPEN), base::SUBSTR(m->NOMEDEPEN, 0, 30)});
  browse::ArrayGrid g;
  g.titles = {std::string(title), "Nome"};
  g.widths = {14, 30};
  g.cells = rows;
  g.editable_rows.assign(rows.size(), false);
  std::optional<size_t> chosen;
  g.on_key = [&](int key, browse::GridCursor& at) {
    if (key == k::ENTER) {
      chosen = at.row;
      c.ui.terminal().push_back(term::Event::of_key(k::ESC));
      return true;
    }
    return false;
  };
  browse::GridOptions options;
  // The box grows with at most ten rows: 3 members give bottom row 10 + 3 + 2 = 15, 25 members
  // give 22.
  options.rect = {8, 16, 10 + int(std::min<size_t>(rows.size(), 10)) + 2, 64};
  options.caption = std::string(title);
  browse::MBROWSE(c.ui, g, options);
  if (!chosen || *chosen >= members.size()) return std::nullopt;
  return std::string(base::ALLTRIM(members[*chosen]->CPFDEPEN));
}

// With read false the form is only painted, just the frame for a dependant not yet chosen. With
// read true it runs; CPF_DEPE is cleared afterwards so the next visit asks for the dependant
// again.
int form_leao(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  const bool dependant = o.OPCIR_1 == 22;
  if (!read) {
    if (dependant && o.CPF_DEPE.empty()) {
      c.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2),
                      static_cast<unsigned char>(c.ui.colours().COR_TEL1),
                      "(3)Rend. Tribut.Recebido de P.Físicas e apuração do recolhimento mensal"_cps);
      return 0;
    }
    LeaoScreen(c, o, dependant ? o.CPF_DEPE : std::string()).draw();
    return 0;
  }
  if (dependant) {
    std::optional<std::string> cpf = choose_dependant(c, o, "CPF Dependente");
    // No dependant chosen: back to the top bar.
    if (!cpf) return k::ESC;
    o.CPF_DEPE = *cpf;
  }
  LeaoScreen screen(c, o, dependant ? o.CPF_DEPE : std::string());
  const int key = screen.run();
  o.CPF_DEPE.clear();
  // The summary lines 29 and 30 and everything they feed.
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
  return key;
}

}  // namespace kardo::entry
