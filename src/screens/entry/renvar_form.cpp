// Form 9: a variable-income statement (common operations, day trade or real-estate funds) of
// the holder or of a chosen dependant, twelve months by its lines in the array grid. A typed
// month is stored in the statement and every computed line recomputed at once; leaving stores
// the statement's rows and the declaration fields summed from every statement.
#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly_forms.h"
#include "tax/renvar.h"
#include "term/keys.h"

namespace kardo::entry {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

// One mask serves both the grid's typing and the text of every month cell.
const char* kAmount = "@Ez 999,999,999.99";
// Written in UTF-8 and converted to the screen's code page when the titles are built.
const char* const kMonthTitles[12] = {"Janeiro  ", "Fevereiro", "Março", "Abril",    "Maio",     "Junho",
                                      "Julho",     "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Every amount is formatted as 12 digits with 2 decimals through kAmount.
std::string amount(Decimal v) { return base::Mask::parse(kAmount).format(v, 12, 2); }

std::vector<std::vector<std::string>> cells_of(const tax::RvStatement& s) {
  std::vector<std::vector<std::string>> out;
  for (int line = 1; line <= s.lines(); ++line) {
    std::vector<std::string> row{std::string(tax::RV_LABEL(s.kind, line))};
    for (int m = 1; m <= 12; ++m) row.push_back(amount(s.cell[line][m]));
    out.push_back(std::move(row));
  }
  return out;
}

// The second row names whose statement it is: the holder's name, or the dependant's CPF masked and
// followed by the name of each IMP03 row with that CPF.
void draw(decl::ScreenContext& c, decl::OpenDeclaration& o, const std::string& person) {
  const auto colour = static_cast<unsigned char>(c.ui.colours().COR_TEL1);
  c.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2), colour, "RENDA VARIÁVEL"_cps);
  std::string who = "Titular " + std::string(base::RTRIM(o.d.vars.NOMECONTR));
  if (!person.empty()) {
    who = "Dependente CPF " + base::Mask::parse("@R 999.999.999-99").format(person);
    for (const auto& m : o.d.IMP03)
      if (base::ALLTRIM(m.CPFDEPEN) == person) who += " " + std::string(base::RTRIM(m.NOMEDEPEN));
  }
  c.ui.screen().write(2, 2, base::PADR(who, 76), colour);
}

// The first title follows the statement kind ('3', '2', anything else); the label column is 31
// wide and each month 18, and every statement line may be typed in.
browse::ArrayGrid grid_of(const tax::RvStatement& s) {
  browse::ArrayGrid g;
  g.titles = {s.kind == '3'   ? "Fundo Investimento Imobiliario"
              : s.kind == '2' ? "Mercado/Ativo em Oper. DayTrade"
                              : "Mercado/Ativo em Operacao Comum"};
  for (const char* t : kMonthTitles) g.titles.push_back(base::utf8_to_cp850(t));
  g.widths = {31};
  g.widths.insert(g.widths.end(), 12, 18);
  g.cells = cells_of(s);
  g.mask = kAmount;
  g.editable_rows.assign(size_t(s.lines()), true);
  return g;
}

}  // namespace

int form_renvar(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  // An empty DAY_TRADE, or one that compares above "3" as a string, falls back to "1" before its
  // first character picks the statement kind.
  if (o.DAY_TRADE.empty() || o.DAY_TRADE > "3") o.DAY_TRADE = "1";
  o.TIPO_BEM = 4;
  // Options 94 to 96 of OPCIR_1 open a dependant's statement instead of the holder's.
  const bool dependant = o.OPCIR_1 >= 94 && o.OPCIR_1 <= 96;
  const char kind = o.DAY_TRADE[0];
  browse::GridOptions options;
  options.rect = {3, 0, 22, 79};
  options.start = {0, 1};
  if (!read) {
    draw(c, o, dependant ? o.CPF_DEPE : std::string());
    // Drawing only, with no dependant chosen yet, shows just the frame and the person line.
    if (dependant && o.CPF_DEPE.empty()) return 0;
    const tax::RvStatement s = tax::PRENCHE_MAT(o.d, kind, dependant ? o.CPF_DEPE : std::string());
    browse::ArrayGrid g = grid_of(s);
    options.paint_only = true;
    browse::MBROWSE(c.ui, g, options);
    return 0;
  }
  std::string person;
  if (dependant) {
    // Reading a dependant's statement first asks which dependant; Esc leaves with ESC before any
    // statement is built or stored.
    std::optional<std::string> cpf = choose_dependant(c, o, "CPF Dependente");
    if (!cpf) return k::ESC;
    person = o.CPF_DEPE = *cpf;
  }
  tax::RvStatement s = tax::PRENCHE_MAT(o.d, kind, person);
  draw(c, o, person);
  browse::ArrayGrid g = grid_of(s);
  // The grid edits the raw month value; its row is shifted by one to the statement's line, while
  // its column is already the month.
  g.value = [&s](size_t row, size_t col) { return s.cell[row + 1][col]; };
  // RV_TYPE checks and stores the value and recomputes the statement; false refuses the typing. On
  // success every cell is rebuilt, so the computed lines show the new figures at once.
  g.changed = [&s, &g](size_t row, size_t col, const Decimal& value) {
    if (!tax::RV_TYPE(s, int(row) + 1, int(col), value)) return false;
    g.cells = cells_of(s);
    return true;
  };
  g.on_key = [&](int key, browse::GridCursor& at) {
    // Alt+W saves without leaving: the statement's rows, the summed declaration fields, then the
    // declaration itself.
    if (key == (k::ALT | 'W')) {
      tax::GRAVA_RV(o.d, s);
      tax::CALC_GRV(o.d);
      decl::SAL_DEC(c, o);
      return true;
    }
    // Only Enter and printable keys ask RV_ENTERABLE. nullopt lets the grid edit the cell; `stay`
    // or an empty refusal swallows the key silently; any other text is shown in an error box.
    if (key != k::ENTER && !k::is_char(key)) return false;
    bool stay = false;
    std::optional<std::string> refusal = tax::RV_ENTERABLE(s, int(at.row) + 1, int(at.col), &stay);
    if (!refusal) return false;
    if (stay || refusal->empty()) return true;
    c.ui.AVISOSN({*refusal}, base::BOX_ERROR);
    return true;
  };
  options.hint = "<Esc> Sai  <Enter> digita o valor do mês  <Tab> próxima tela"_cps;
  int key = 0;
  for (;;) {
    // The grid reopens at the cursor kept in options.start. Declaration keys are handled and
    // reading goes on; an Alt key outside Alt+F1 … F12 that menu_key does not take also goes on;
    // any other key leaves.
    key = browse::MBROWSE(c.ui, g, options, &options.start);
    if (declaration_key(c, o, key, nullptr)) continue;
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12)) && !menu_key(c, o, key)) continue;
    break;
  }
  // Whatever key left, the statement is stored and the declaration recomputed before the key is
  // returned.
  c.ui.message_line("Gravando..");
  tax::GRAVA_RV(o.d, s);
  tax::CALC_GRV(o.d);
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
  c.ui.message_line("");
  // Cleared so that a later drawing pass for a dependant option shows only the frame until a CPF
  // is chosen again.
  o.CPF_DEPE.clear();
  return key;
}

}  // namespace kardo::entry
