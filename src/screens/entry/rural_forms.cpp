// Forms 12 to 17: the rural annex of the location loaded (ATV_BRASIL "S" Brazil, "N" abroad) —
// properties, monthly receipts and expenses with the cash book, the result, the herd, the
// rural assets and the rural debts. The rows are the declaration's rural rows; every change
// goes through the rural engine, and leaving a form recomputes the annex and the summary.
#include <algorithm>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly_forms.h"
#include "screens/entry/record_grid.h"
#include "tax/rural.h"
#include "term/keys.h"

namespace kardo::entry {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

using Totals15 = store::imp15::Record;
// Pointers to the twelve monthly receipt members of the IMP15 totals record, index 0 being
// January; the months grid reads row m through kReceipts[m].
constexpr Decimal Totals15::*kReceipts[12] = {
    &Totals15::I3_01OR, &Totals15::I3_02OR, &Totals15::I3_03OR, &Totals15::I3_04OR,
    &Totals15::I3_05OR, &Totals15::I3_06OR, &Totals15::I3_07OR, &Totals15::I3_08OR,
    &Totals15::I3_09OR, &Totals15::I3_10OR, &Totals15::I3_11OR, &Totals15::I3_12OR};
// The expense counterparts; the months grid picks this table for any column but 1.
constexpr Decimal Totals15::*kExpenses[12] = {
    &Totals15::I3_01OD, &Totals15::I3_02OD, &Totals15::I3_03OD, &Totals15::I3_04OD,
    &Totals15::I3_05OD, &Totals15::I3_06OD, &Totals15::I3_07OD, &Totals15::I3_08OD,
    &Totals15::I3_09OD, &Totals15::I3_10OD, &Totals15::I3_11OD, &Totals15::I3_12OD};
// UTF-8 month names, converted to the screen's code page where they are written.
const char* const kMonths[12] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                 "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
const char* kAmount = "@Ez 999,999,999.99";

// The same 12-digit, 2-decimal amount text as the other forms.
std::string amount(Decimal v) { return base::Mask::parse(kAmount).format(v, 12, 2); }

// One RuralScreen lives for one form_rural call: it holds the context, the open declaration, a Ctx
// for the shared grid helpers and a rural engine over the declaration's rows. Each form method
// draws its form and, when reading, edits the rows in place through the engine.
class RuralScreen {
 public:
  // The engine recomputes at construction, so totals, marks and figures are current before any
  // form is drawn.
  RuralScreen(decl::ScreenContext& c, decl::OpenDeclaration& o)
      : c_(c), o_(o), x_(c, o), engine_(o.d, c.s.op, c.s.define.VAL_DOLAR) {
    engine_.recompute();
  }
  int run(int tela, bool read);

 private:
  unsigned char colour() const { return static_cast<unsigned char>(c_.ui.colours().COR_TEL1); }
  // A nonzero width pads the text, so it overwrites whatever longer text was there.
  void say(int row, int col, std::string_view text, int width = 0) {
    c_.ui.screen().write(row, col, width ? base::PADR(text, size_t(width)) : std::string(text), colour());
  }
  // Brazil or abroad decides the columns of form 12, the first lines of form 14 and the fifth
  // column of form 16.
  bool abroad() const { return engine_.abroad(); }
  Totals15& totals() { return engine_.totals(); }
  void frame(std::string_view title) {
    c_.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c_.ui.colours().COR_TEL2), colour(), title);
    say(2, 2, abroad() ? "Atividade rural no Exterior" : "Atividade rural no Brasil");
  }
  // A key the grid or the fields left with: the declaration's keys and the top bar are handled
  // here (true: go on reading); any other key leaves the form.
  bool keeps_reading(int key, int& out) {
    // Besides the declaration keys, a top-bar key that menu_key accepts also leaves the form,
    // handing its key out through `out`; one it refuses keeps reading.
    if (declaration_key(c_, o_, key, nullptr)) return true;
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(c_, o_, key)) {
        out = key;
        return false;
      }
      return true;
    }
    out = key;
    return false;
  }
  // The choice window of a code cell: the key typed among `accepted`, 0 on Esc.
  int choice(const std::vector<std::string>& lines, std::string_view accepted) {
    // The box fits the longest line and is centred on 80 columns, never left of column 1: a
    // longest line of 42 gives left (80 − 42 − 4) / 2 = 17 and the box spans columns 17 to 62.
    int width = 0;
    for (const auto& l : lines) width = std::max(width, int(l.size()));
    const int top = 6, left = std::max(1, (80 - width - 4) / 2);
    ui::Dialog box(c_.ui, {top, left, top + int(lines.size()) + 1, left + width + 3}, "");
    for (size_t i = 0; i < lines.size(); ++i)
      c_.ui.screen().write(top + 1 + int(i), left + 2, lines[i], static_cast<unsigned char>(c_.ui.colours().COR_MENS));
    // Waits until Esc or a listed character; any other key is refused and reading goes on. The
    // character code is returned, so callers subtract '0'.
    for (;;) {
      const int key = c_.ui.terminal().read_key();
      if (key == k::ESC) return 0;
      if (k::is_char(key) && accepted.find(char(key)) != std::string_view::npos) return key;
      c_.ui.refuse();
    }
  }
  // Alt+F5 and Ctrl+Enter on the rural assets and debts: the remembered descriptions, the
  // same list as form 5's assets and debts.
  template <class R>
  bool description_key(RecordGrid<R>& g, int key, browse::GridCursor& at, std::string R::*description,
                       Decimal R::*code = nullptr) {
    // Alt+F5 opens the remembered descriptions for the row under the cursor; `code` is nullptr
    // where the record has no code, as for the debts.
    if (key == (k::ALT | k::F5)) {
      aux_description(x_, g, at, description, code);
      return true;
    }
    // Ctrl+Enter remembers the row's description (and code, zero when there is none) only on an
    // existing row; on the append row it is swallowed without effect.
    if (key != k::CTRL_ENTER) return false;
    if (at.row < g.row_count())
      aux_remember_description(x_, g.record(at.row).*description, code ? g.record(at.row).*code : Decimal());
    return true;
  }
  int grid_loop(browse::GridModel& g, browse::GridOptions options, const std::function<void()>& repaint);
  void cash_book(int month, bool receipt);

  int properties(bool read);
  int receipts(bool read);
  int result(bool read);
  int herd(bool read);
  int assets(bool read);
  int debts(bool read);

  decl::ScreenContext& c_;
  decl::OpenDeclaration& o_;
  Ctx x_;
  tax::Rural engine_;
};

// CL5BROWSE is reopened at the cursor where the previous run stopped until keeps_reading says
// leave; `repaint`, when given, redraws between runs (the callers here pass nullptr).
int RuralScreen::grid_loop(browse::GridModel& g, browse::GridOptions options, const std::function<void()>& repaint) {
  int out = 0;
  for (;;) {
    browse::GridCursor at;
    const int key = browse::CL5BROWSE(c_.ui, g, options, &at);
    options.start = at;
    if (!keeps_reading(key, out)) return out;
    if (repaint) repaint();
  }
}

// Form 12: the properties, with the computed dollar columns abroad.
int RuralScreen::properties(bool read) {
  using R = store::imp16::Record;
  namespace f = store::imp16;
  frame("(1) IMÓVEIS EXPLORADOS NA ATIVIDADE RURAL"_cps);
  std::vector<RecordColumn<R>> cols;
  // The activity code is stored as 10 to 17 or 19.
  RecordColumn<R> code{"Cod", f::I2R_07, "@z 99"};
  code.check = [this](R&, ui::Field& v) {
    // A stored code passes as it is; any other value opens the choice and maps its digit to 10 +
    // digit, so '3' gives 13 and '9' gives 19. Esc refuses the value.
    const long long n = v.number.whole();
    if ((n >= 10 && n <= 17) || n == 19) return true;
    const int key = choice({"0 - Agricultura - Cultivo do solo", "1 - Pecuária    - Criação/Engorda animais"_cps,
                            "2 - Ext./exploração vegetal e animal"_cps, "3 - Exploração (api,avi,cuni,pisci)cultura"_cps,
                            "4 - Cultura de pequenos animais", "5 - Captura e venda in natura do pescado",
                            "6 - Transformação de prod. agricula/pecuar"_cps, "7 - Cultivo de Florestas", "9 - Outras",
                            "DIGITE UM DOS NUMEROS ACIMA"},
                           "012345679");
    if (!key) return false;
    v.number = Decimal(10 + key - '0');
    return true;
  };
  cols.push_back(code);
  RecordColumn<R> share{"% Part", f::I2R_04, "@Z 999.99"};
  // The engine's check_share decides; its message is shown in an error box and the value refused.
  share.check = [this](R&, ui::Field& v) {
    if (auto error = tax::Rural::check_share(v.number)) {
      c_.ui.AVISOSN({*error}, base::BOX_ERROR);
      return false;
    }
    return true;
  };
  cols.push_back(share);
  RecordColumn<R> cond{"Cond", f::I2R_05, "@z 9"};
  // Conditions 1 to 6 pass as typed; otherwise the digit chosen is stored as it is.
  cond.check = [this](R&, ui::Field& v) {
    const long long n = v.number.whole();
    if (n >= 1 && n <= 6) return true;
    const int key = choice({"1 - P.Único/Posseiro"_cps, "2 - Condomino", "3 - Parceiro", "4 - Arrendatário"_cps,
                            "5 - Prop.Comum Casal", "6 - Outros", "DIGITE UM DOS NROS."},
                           "123456");
    if (!key) return false;
    v.number = Decimal(key - '0');
    return true;
  };
  cols.push_back(cond);
  cols.push_back({"Nome do Imóvel"_cps, f::I2R_01, "@S18"});
  cols.push_back({"Local do Imóvel"_cps, f::I2R_06, "@S18"});
  cols.push_back({"Area (ha)", f::I2R_02, "@ez 999,999.9"});
  // The row's index in IMP16 is taken from its address against data(), which holds because the
  // grid edits IMP16 itself; the engine then recomputes that property's computed columns.
  auto recompute_row = [this](R& r) {
    const size_t i = size_t(&r - o_.d.IMP16.data());
    engine_.PROPERTY(i);
  };
  // In Brazil the federal register number and ITR close the row; abroad the country, the foreign
  // money columns and the dollar value, whose changes recompute the row, then the computed
  // columns.
  if (!abroad()) {
    cols.push_back({"Nro.R.Fed", f::I2R_03, "@R 9999999.9"});
    cols.push_back({"Valor ITR", f::VALITR, kAmount});
  } else {
    cols.push_back({"País"_cps, f::CODPAIS, "999"});
    for (auto [title, field] : {std::pair{"Rec.moeda País", f::RECEXT}, std::pair{"Des.moeda País", f::DESEXT}}) {
      RecordColumn<R> money{base::utf8_to_cp850(title), field, kAmount};
      money.after = recompute_row;
      cols.push_back(money);
    }
    RecordColumn<R> rate{"Valor US$", f::VALUSE, "@EZ 99,999.99"};
    rate.after = recompute_row;
    cols.push_back(rate);
    // These three computed columns must stay last: the footer writes its totals under the last
    // three columns.
    for (auto [title, field] : {std::pair{"Resultado US$", f::RESUS}, std::pair{"Opc.20% em US$", f::OPC20US},
                                std::pair{"Opc.20% em R$ ", f::OPC20RS}}) {
      RecordColumn<R> computed{title, field, kAmount};
      computed.editable = false;
      computed.refusal = "Os valores aqui são calculados. Não pode editar."_cps;
      cols.push_back(computed);
    }
  }
  // The grid works on IMP16 directly, so every change lands in the declaration at once.
  RecordGrid<R> g(o_.d.IMP16, std::move(cols));
  // A new property carries the holder's CPF and the location loaded, the fields that tie it to
  // this annex.
  g.make_new = [this]() {
    R r;
    r.CPF = o_.d.vars.CPF;
    r.ATV_BRASIL = o_.d.vars.ATV_BRASIL;
    return r;
  };
  // The holder's CPF is written again after every stored value.
  g.stored = [this](R& r) { r.CPF = o_.d.vars.CPF; };
  if (abroad())
    g.footer_texts = [this, &g]() {
      std::vector<std::string> out(g.columns().size());
      const tax::RuralFigures& fig = engine_.figures();
      out[out.size() - 3] = base::ALLTRIM(amount(fig.NTOTUS));
      out[out.size() - 2] = base::ALLTRIM(amount(fig.NTOT20US));
      out[out.size() - 1] = base::ALLTRIM(amount(fig.NTOT20RS));
      out[0] = "Tot";
      return out;
    };
  // Deletion asks first; No keeps the row. After erasing, the engine is called with the new row
  // count.
  g.on_remove = [this, &g](ui::Ui& ui, size_t row) {
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    engine_.PROPERTY(o_.d.IMP16.size());
    return true;
  };
  g.on_key = [this](ui::Ui& ui, int key, browse::GridCursor& at) { return common_keys(x_, ui, key, at, 0); };
  browse::GridOptions options;
  options.rect = {3, 1, 22, 78};
  options.hint = "<Esc> Tela inicial <Tab> Faturamento ";
  options.paint_only = !read;
  // Reading loops until a leaving key; drawing only paints the grid once.
  return read ? grid_loop(g, options, nullptr) : browse::CL5BROWSE(c_.ui, g, options);
}

// Form 13: the twelve months typed (totals only) or summed from the cash book.
int RuralScreen::receipts(bool read) {
  frame("(3) RECEITAS E DESPESAS DA ATIVIDADE RURAL"_cps);
  const term::Rect rect{4, 10, 20, 59};
  // Twelve month rows plus a Total row summed here, so the grid has 13 rows and row 12 is the
  // total.
  auto cells = [this]() {
    std::vector<std::vector<std::string>> out;
    Decimal r, d;
    for (int m = 0; m < 12; ++m) {
      const Totals15& t = totals();
      out.push_back({base::utf8_to_cp850(kMonths[m]), amount(t.*kReceipts[m]), amount(t.*kExpenses[m])});
      r += t.*kReceipts[m];
      d += t.*kExpenses[m];
    }
    out.push_back({"Total", amount(r), amount(d)});
    return out;
  };
  // Shows the mode, a '*' beside each month the engine marks, the legend only when some month is
  // marked, and on the message line the mode Alt+A switches to.
  auto paint = [this]() {
    const bool only_totals = totals().SO_TOTAL;
    say(3, 40, only_totals ? "Só Totais "_cps : " L. Caixa ");
    const std::array<bool, 12> marks = engine_.marks();
    bool any = false;
    for (int m = 0; m < 12; ++m) {
      say(7 + m, 60, marks[size_t(m)] ? "*" : " ");
      any = any || marks[size_t(m)];
    }
    say(21, 10, any ? "* indica despesa maior que receita" : "", 40);
    c_.ui.message_line(std::string("<Esc> Tela inicial Alt A muda p/") +
                       (only_totals ? "Livro Caixa " : "Só Totais"_cps) + "<TAB/SHIFT+TAB>Avança ou Volta Pag "_cps);
  };
  // Kept outside the loop so the cursor survives each rebuild of the grid.
  browse::GridCursor cursor{0, 1};
  int out = 0;
  for (;;) {
    // The grid is rebuilt each pass, so a mode switch or a cash-book change is drawn afresh.
    browse::ArrayGrid g;
    g.titles = {"Mês"_cps, "Valor Receitas", "Valor Despesas"};
    g.widths = {10, 18, 18};
    g.cells = cells();
    g.mask = kAmount;
    // Column 1 is the receipts, column 2 the expenses; the row is the month index.
    g.value = [this](size_t row, size_t col) { return totals().*(col == 1 ? kReceipts : kExpenses)[row]; };
    g.changed = [this, &g, &cells, &paint](size_t row, size_t col, const Decimal& value) {
      // Totals may be typed only in "Só Totais" mode; in cash-book mode the typing is refused
      // because the totals come from the book.
      if (!totals().SO_TOTAL) return false;
      totals().*(col == 1 ? kReceipts : kExpenses)[row] = value;
      // Each typed total recomputes the result, then the cells and the marks are redrawn.
      engine_.CALC13();
      engine_.CALC14();
      g.cells = cells();
      paint();
      return true;
    };
    g.on_key = [this, &g, &cells, &paint](int key, browse::GridCursor& at) {
      // Alt+W saves the declaration without leaving.
      if (key == (k::ALT | 'W')) {
        decl::SAL_DEC(c_, o_);
        return true;
      }
      // In totals mode, on the Total row or on the label column, keys go to the grid unchanged.
      if (totals().SO_TOTAL || at.row >= 12 || at.col < 1) return false;
      // Enter opens the month's cash book, column 1 for receipts; its grid covers this form, so
      // the frame is drawn again on return.
      if (key == k::ENTER) {
        cash_book(int(at.row) + 1, at.col == 1);
        g.cells = cells();
        frame("(3) RECEITAS E DESPESAS DA ATIVIDADE RURAL"_cps);
        paint();
        return true;
      }
      // In cash-book mode typed characters are refused, so a summed total is never typed over.
      if (k::is_char(key)) {
        c_.ui.refuse();
        return true;
      }
      return false;
    };
    paint();
    browse::GridOptions options;
    options.rect = rect;
    options.start = cursor;
    options.paint_only = !read;
    const int key = browse::MBROWSE(c_.ui, g, options, &cursor);
    // Drawing only returns after one paint.
    if (!read) return 0;
    // Alt+A flips the mode; going to the cash book re-sums the totals from the book before
    // recomputing, replacing totals typed before.
    if (key == k::alt('A')) {
      Totals15& t = totals();
      t.SO_TOTAL = !t.SO_TOTAL;
      if (!t.SO_TOTAL) engine_.SOMA_RUR(2);
      engine_.CALC13();
      engine_.CALC14();
      continue;
    }
    if (keeps_reading(key, out)) continue;
    return out;
  }
}

// The cash-book entries of a month (receipts or expenses) of form 13.
void RuralScreen::cash_book(int month, bool receipt) {
  using R = store::imp19::Record;
  namespace f = store::imp19;
  const int year = tax::kYear.NANOBASE;
  std::vector<RecordColumn<R>> cols;
  RecordColumn<R> date{"Data", f::DT_LC, "@D"};
  // A date must be filled in and belong to the base year; otherwise the error box names the year.
  date.check = [this, year](R&, ui::Field& v) {
    if (!v.date.empty() && v.date.year() == year) return true;
    c_.ui.AVISOSN({"A data deve ser do ano de " + std::to_string(year)}, base::BOX_ERROR);
    return false;
  };
  cols.push_back(date);
  cols.push_back({receipt ? "Descrição do Rendimento"_cps : "Descrição da Despesa ou Custeio"_cps, f::DESCR, "@S30"});
  cols.push_back({"Valor ", f::VALOR, kAmount});
  cols.push_back({"Nro.Imov", f::NROIMO, "@Z 99"});
  if (!receipt) {
    RecordColumn<R> itr{"ITR", f::TEMITR, "!"};
    // The ITR mark accepts only S, N or blank.
    itr.check = [](R&, ui::Field& v) {
      const char a = flag(v.text);
      return a == 'S' || a == 'N' || a == ' ';
    };
    cols.push_back(itr);
  }
  const std::string kind = receipt ? "C" : "D";
  RecordGrid<R> g(o_.d.IMP19, std::move(cols));
  // Only the entries of this kind ("C" receipts, "D" expenses) dated in this month are shown;
  // refresh is needed because the constructor's refresh ran before this filter existed.
  g.filter = [month, kind](const R& r) {
    return base::RTRIM(r.TIPOCR) == kind && !r.DT_LC.empty() && int(r.DT_LC.month()) == month;
  };
  g.refresh();
  // A new entry gets the kind and the first day of the month, so it passes the filter and stays on
  // screen: month 3 gives 1 March of the base year.
  g.make_new = [this, month, kind, year]() {
    R r;
    r.CPF = o_.d.vars.CPF;
    r.ATV_BRASIL = o_.d.vars.ATV_BRASIL;
    r.TIPOCR = kind;
    r.DT_LC = base::Date(year, unsigned(month), 1);
    return r;
  };
  // Deletion asks first; entries are not renumbered.
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    return true;
  };
  g.on_key = [this](ui::Ui& ui, int key, browse::GridCursor& at) { return common_keys(x_, ui, key, at, 0); };
  browse::GridOptions options;
  options.rect = {4, 2, 21, 77};
  options.caption = (receipt ? "Receitas de " : "Despesas de ") + base::utf8_to_cp850(kMonths[month - 1]);
  options.hint = "<Esc> Volta aos meses  <Ins> insere  <Del> exclui";
  // The key that left is ignored: any exit re-sums the totals from the book and recomputes, so the
  // months grid shows the new sums.
  browse::CL5BROWSE(c_.ui, g, options);
  engine_.SOMA_RUR(2);
  engine_.CALC13();
  engine_.CALC14();
}

// Form 14: the result, with the typed losses offered, the 20 % option and the advances.
int RuralScreen::result(bool read) {
  frame("(5) APURAÇÃO DO RESULTADO"_cps);
  const int year = tax::kYear.NANOBASE;
  const int vc = 58;
  auto paint = [this, year, vc]() {
    const Totals15& t = totals();
    const tax::RuralFigures& fig = engine_.figures();
    if (!abroad()) {
      say(4, 3, "Receita Bruta Total", 54), say(4, vc, amount(t.I4R_01));
      say(5, 3, "Despesas de Custeio e Investimentos", 54), say(5, vc, amount(t.I4R_02));
      say(6, 3, "Resultado I", 54), say(6, vc, amount(t.I4R_03));
    } else {
      say(4, 3, "Resultado I em US$", 54), say(4, vc, amount(fig.NTOTUS));
      say(5, 3, "Resultado I em R$ (item 02x" + std::string(base::ALLTRIM(amount(c_.s.define.VAL_DOLAR))) + ")", 54);
      say(5, vc, amount(t.I4R_03));
      say(6, 3, "", 54), say(6, vc, "", 18);
    }
    say(8, 3, "Compensação de prejuízo(s) anterior(es)"_cps, 54);
    say(9, 3, "Limite de 20% da Receita Bruta", 54), say(9, vc, amount(t.I4R_06));
    say(10, 3, "Opção pelo limite de 20% sobre a Receita Bruta"_cps, 54);
    say(11, 3, "RESULTADO TRIBUTAVEL", 54), say(11, vc, amount(t.I4R_07));
    say(13, 3, "INFORMAÇÕES PARA O EXERCÍCIO SEGUINTE"_cps);
    say(14, 3, "Saldo de prejuízo(s) a compensar"_cps, 54), say(14, vc, amount(t.I5_08));
    say(16, 3, "APURAÇÃO DO RESULTADO NAO TRIBUTÁVEL"_cps);
    say(17, 3, "Adiantamento rec.em " + std::to_string(year - 1) + " de vendas p/entrega futura", 54);
    say(18, 3, "Receita de produtos entregues em " + std::to_string(year) + " de adiantamento", 54);
    say(19, 3, "RESULTADO NAO TRIBUTAVEL", 54), say(19, vc, amount(t.I6_10));
  };
  // Four typed values: losses at row 8, the one-letter 20 % option at row 10 (OPT_20E abroad,
  // OPT_20 in Brazil) and the two advances at rows 17 and 18.
  auto fields = [this, vc]() {
    const Totals15& t = totals();
    std::vector<ui::Field> out{ui::Field::Number(8, vc, t.I4R_04, 12, 2, kAmount),
                               ui::Field::Text(10, vc + 17, base::PADR(abroad() ? t.OPT_20E : t.OPT_20, 1), 1, "!"),
                               ui::Field::Number(17, vc, t.I5_09, 12, 2, kAmount),
                               ui::Field::Number(18, vc, t.I5_10, 12, 2, kAmount)};
    return out;
  };
  paint();
  std::vector<ui::Field> fs = fields();
  auto show_fields = [this, &fs]() {
    for (const ui::Field& f : fs) say(f.row, f.col, f.display());
  };
  show_fields();
  c_.ui.message_line("<Esc> Tela inicial <TAB>Rebanho | <SHIFT TAB> Faturamento ");
  // Drawing only stops after painting labels and fields.
  if (!read) return 0;
  // After each change the result is recomputed and repainted; the fresh numbers and texts are
  // copied into `fs` instead of replacing it, so the valid hooks set below stay attached.
  auto after = [&paint, &fs, &show_fields, &fields, this]() {
    engine_.CALC14();
    paint();
    const std::vector<ui::Field> fresh = fields();
    for (size_t i = 0; i < fs.size(); ++i) {
      fs[i].number = fresh[i].number;
      fs[i].text = fresh[i].text;
    }
    show_fields();
  };
  // Each field stores its value into the totals before `after`, so the recomputation sees it; no
  // value is refused.
  fs[0].valid = [this, &after](ui::Field& v) {
    totals().I4R_04 = v.number;
    after();
    return true;
  };
  fs[1].valid = [this, &after](ui::Field& v) {
    // The option goes through OPTOU20 and the field keeps the text it returns.
    v.text = engine_.OPTOU20(std::string(base::RTRIM(v.text)));
    after();
    return true;
  };
  fs[2].valid = [this, &after](ui::Field& v) {
    totals().I5_09 = v.number;
    after();
    return true;
  };
  fs[3].valid = [this, &after](ui::Field& v) {
    totals().I5_10 = v.number;
    after();
    return true;
  };
  int start = 0, out = 0;
  for (;;) {
    // A new Reader each pass starts at the field where the previous one stopped, with the
    // declaration keys handled inside it.
    ui::Reader::Options options = form_options();
    options.start = start;
    options.on_key = [this](int key, ui::Reader& r) { return declaration_key(c_, o_, key, &r); };
    ui::Reader reader(c_.ui, fs, options);
    const int key = reader.run();
    start = reader.current();
    // Leaving the last field starts the form again from the first.
    if (key == k::ENTER || key == k::DOWN) {
      start = 0;
      continue;
    }
    if (keeps_reading(key, out)) continue;
    return out;
  }
}

// Form 15: the herd movement, five species by five movements and the final stock.
int RuralScreen::herd(bool read) {
  frame("(7) MOVIMENTAÇÃO DO REBANHO (Indicar somente a quantidade de animais)"_cps);
  static const char* const kSpecies[5] = {"Bovinos e Bufalinos", "Suínos", "Caprinos e Ovinos",
                                          "Asininos, Equinos e Muares", "Outros"};
  static const char* const kTop[6] = {"ESTOQUE", "COMPRAS", "NASCIDO", "CONSUMO", "VENDAS ", "ESTOQUE"};
  const base::Mask mask = base::Mask::parse("@Ez 999,999");
  // Head counts are whole numbers formatted 7 wide with no decimals.
  auto count = [&mask](long long n) { return mask.format(Decimal(n), 7, 0); };
  // Five species rows: columns 1 to 5 read the engine's five movements, column 6 the final stock
  // from the figures.
  auto cells = [this, &count]() {
    std::vector<std::vector<std::string>> out;
    for (int s = 0; s < 5; ++s) {
      std::vector<std::string> row{base::utf8_to_cp850(kSpecies[s])};
      for (int m = 0; m < 5; ++m) row.push_back(count(engine_.herd(tax::HerdRow(m), tax::HerdSpecies(s))));
      row.push_back(count(engine_.figures().I7_T[size_t(s)]));
      out.push_back(std::move(row));
    }
    return out;
  };
  for (int i = 0; i < 6; ++i) say(4, 29 + 8 * i, kTop[i]);
  browse::ArrayGrid g;
  g.titles = {"", "INICIAL", "NO  ANO", " NO ANO", " PERDAS", "NO ANO ", " FINAL "};
  g.widths = {26, 7, 7, 7, 7, 7, 7};
  g.cells = cells();
  g.mask = "@Ez 999,999";
  g.editable_rows.assign(5, true);
  // The species names and the final stock are not typed; column c edits movement c − 1.
  g.editable_cols = {false, true, true, true, true, true, false};
  g.value = [this](size_t row, size_t col) {
    return Decimal(engine_.herd(tax::HerdRow(col - 1), tax::HerdSpecies(row)));
  };
  // Only the whole part is stored; false from the engine refuses the value, and on success the
  // cells are rebuilt so the final stock follows.
  g.changed = [this, &g, &cells](size_t row, size_t col, const Decimal& value) {
    if (!engine_.HERD(tax::HerdRow(col - 1), tax::HerdSpecies(row), value.whole())) return false;
    g.cells = cells();
    return true;
  };
  // Alt+W saves the declaration without leaving.
  g.on_key = [this](int key, browse::GridCursor&) {
    if (key != (k::ALT | 'W')) return false;
    decl::SAL_DEC(c_, o_);
    return true;
  };
  browse::GridOptions options;
  options.rect = {5, 1, 13, 78};
  options.start = {0, 1};
  options.paint_only = !read;
  options.hint = "<Esc> Tela inicial <TAB/PgDn> Bens | <SHIFT+TAB> Cálculo "_cps;
  int out = 0;
  for (;;) {
    const int key = browse::MBROWSE(c_.ui, g, options, &options.start);
    // Drawing only returns after one paint.
    if (!read) return 0;
    if (keeps_reading(key, out)) continue;
    return out;
  }
}

// Form 16: the rural assets.
int RuralScreen::assets(bool read) {
  using R = store::imp17::Record;
  namespace f = store::imp17;
  frame("(8) BENS DA ATIVIDADE RURAL"_cps);
  std::vector<RecordColumn<R>> cols;
  // Item numbers are not typed; new rows and deletions keep them 1 … n.
  RecordColumn<R> item{"It.", f::ITEM, "@Z 999"};
  item.editable = false;
  cols.push_back(item);
  cols.push_back({"Discriminação, Data de Aquisição e Venda   "_cps, f::I8R_1, "@S53"});
  cols.push_back({"Cd", f::CODIGO, "@Z 999"});
  cols.push_back({"Valor R$  ", f::I8R_2, "@Ez 99,999,999.99"});
  if (abroad()) cols.push_back({"Pais", f::I8R_3, "999"});
  else cols.push_back({"St", f::I8R_4, "@Z 9"});
  cols.push_back({"Linha", f::I8R_0, "@Z 9999"});
  RecordGrid<R> g(o_.d.IMP17, std::move(cols));
  g.make_new = [this]() {
    R r;
    r.CPF = o_.d.vars.CPF;
    r.ATV_BRASIL = o_.d.vars.ATV_BRASIL;
    // Numbered from the size before insertion: with 4 rows, a new row gets item 5.
    r.ITEM = Decimal(int(o_.d.IMP17.size()) + 1);
    return r;
  };
  g.on_remove = [this, &g](ui::Ui& ui, size_t row) {
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    // After a deletion every item is renumbered in order: deleting item 2 of 3 makes the old item
    // 3 item 2.
    for (size_t i = 0; i < o_.d.IMP17.size(); ++i) o_.d.IMP17[i].ITEM = Decimal(int(i) + 1);
    return true;
  };
  // The description keys are tried first, then the keys common to the grids.
  g.on_key = [this, &g](ui::Ui& ui, int key, browse::GridCursor& at) {
    return description_key(g, key, at, &R::I8R_1, &R::CODIGO) || common_keys(x_, ui, key, at, 0);
  };
  browse::GridOptions options;
  options.rect = {3, 1, 22, 78};
  options.hint = "<Esc> Tela inicial <TAB>Dívidas |Alt F5=Tela auxiliar"_cps;
  options.paint_only = !read;
  return read ? grid_loop(g, options, nullptr) : browse::CL5BROWSE(c_.ui, g, options);
}

// Form 17: the rural debts, with the two year-end totals below.
int RuralScreen::debts(bool read) {
  using R = store::imp18::Record;
  namespace f = store::imp18;
  frame("(9) DÍVIDAS VINCULADAS À ATIVIDADE RURAL"_cps);
  // Summed on entry so the footers show current totals before any edit.
  engine_.SOMA_DIV();
  const int year = tax::kYear.NANOBASE;
  std::vector<RecordColumn<R>> cols;
  RecordColumn<R> item{"It.", f::ITEM, "@EZ 99"};
  item.editable = false;
  cols.push_back(item);
  cols.push_back({"DISCRIMINACAO              ", f::I9R_1, "@S42"});
  // Either year-end value recomputes the debt totals and then CALC_PREJU.
  auto sums = [this](R&) {
    engine_.SOMA_DIV();
    engine_.CALC_PREJU();
  };
  // Titles follow the base year: 2023 gives "31/12/2022" and "31/12/2023".
  RecordColumn<R> before{"31/12/" + std::to_string(year - 1), f::I9R_2, "@Ez 999,999,999.99"};
  before.after = sums;
  cols.push_back(before);
  RecordColumn<R> now{"31/12/" + std::to_string(year), f::I9R_3, "@Ez 999,999,999.99"};
  now.after = sums;
  cols.push_back(now);
  cols.push_back({"Lin", f::I9R_0, "@Z 9999"});
  RecordGrid<R> g(o_.d.IMP18, std::move(cols));
  g.make_new = [this]() {
    R r;
    r.CPF = o_.d.vars.CPF;
    r.ATV_BRASIL = o_.d.vars.ATV_BRASIL;
    r.ITEM = Decimal(int(o_.d.IMP18.size()) + 1);
    return r;
  };
  // The two totals sit under the two year-end columns, "Totais" under the description.
  g.footer_texts = [this]() {
    const tax::RuralFigures& fig = engine_.figures();
    return std::vector<std::string>{"", "Totais", amount(fig.NTOTANT), amount(fig.NTOTBASE), ""};
  };
  g.on_remove = [this, &g](ui::Ui& ui, size_t row) {
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    // Deleting renumbers the items and recomputes the totals and CALC_PREJU, as an edit would.
    for (size_t i = 0; i < o_.d.IMP18.size(); ++i) o_.d.IMP18[i].ITEM = Decimal(int(i) + 1);
    engine_.SOMA_DIV();
    engine_.CALC_PREJU();
    return true;
  };
  // Debts have no code member, so only the description is remembered.
  g.on_key = [this, &g](ui::Ui& ui, int key, browse::GridCursor& at) {
    return description_key(g, key, at, &R::I9R_1) || common_keys(x_, ui, key, at, 0);
  };
  browse::GridOptions options;
  options.rect = {3, 1, 22, 78};
  options.hint = "<Esc> Tela inicial <TAB>Local <SHIFT+TAB>Bens Alt F5=Tela Auxiliar";
  options.paint_only = !read;
  return read ? grid_loop(g, options, nullptr) : browse::CL5BROWSE(c_.ui, g, options);
}

// TELA 12 to 16 choose their forms; any other value draws the debts.
int RuralScreen::run(int tela, bool read) {
  switch (tela) {
    case 12: return properties(read);
    case 13: return receipts(read);
    case 14: return result(read);
    case 15: return herd(read);
    case 16: return assets(read);
    default: return debts(read);
  }
}

}  // namespace

// A new RuralScreen per call, so its engine recomputes from the declaration's rows each time a
// form is entered.
int form_rural(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  RuralScreen screen(c, o);
  const int key = screen.run(o.TELA, read);
  // Only reading recomputes; drawing changes nothing, and the key that left is returned either
  // way.
  if (read) {
    // The annex as a whole (the cash book, the properties' land tax, the result) and the summary.
    tax::Rural(o.d, c.s.op, c.s.define.VAL_DOLAR).recompute();
    if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
  }
  return key;
}

}  // namespace kardo::entry
