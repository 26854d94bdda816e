/*
 * Shows record-picking lists over xbase tables and hands back field values from the chosen row.
 * HBROWSE draws a paged grid of a table's rows inside a dialog, scrolls it by keys, mouse, column
 * shifts, index changes and character seeks, and returns the record number picked with Enter or a
 * double click. A ListDefinition names the slot to open, its order, columns, optional row filter,
 * footers and the puts that map fields to returned names. Definitions come from a static table
 * built once by make_lists or are built per call for the register and capital-gains lists. GERAL
 * chooses a definition and show_list opens the slot, sets order and filter, runs HBROWSE, gathers
 * the puts and then undoes the filter, slot and current-slot changes. LookupState::PROG is set
 * while a list shows, and GERAL and register_browse return nullopt while it is set.
 */
#include "browse/lists.h"

#include <algorithm>
#include <memory>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "xbase/keyexpr.h"

namespace kardo::browse {

using namespace base::literals;
namespace k = term::key;

namespace {

// Per-column state resolved once per browse: the field index (-1 when the column's field is not in
// the table), the parsed mask and the drawn width.
struct Shown {
  int field = -1;
  base::Mask mask;
  int width = 0;
};

// Builds one cell padded to the column width. A value callback wins over the field, an unknown
// field gives blanks, numbers use the field's width and decimals, and dates use DTOC; cut applies
// only to text fields.
std::string cell(xbase::Table& t, const BrowseColumn& c, const Shown& s) {
  if (c.value) return base::PADR(c.value(t), size_t(s.width));
  if (s.field < 0) return std::string(size_t(s.width), ' ');
  const xbase::FieldInfo& f = t.fields()[size_t(s.field)];
  std::string v;
  if (f.type == 'N') {
    // The choice is made on the column's mask text, while the format comes from its parsed form in
    // Shown.
    v = c.mask.empty() ? base::STR(t.number(s.field), f.width, f.decimals) : s.mask.format(t.number(s.field), f.width, f.decimals);
  } else if (f.type == 'D') {
    v = t.date(s.field).DTOC();
  } else {
    std::string text = t.text(s.field);
    if (c.cut > 0) text = text.substr(0, size_t(c.cut));
    v = c.mask.empty() ? text : s.mask.format(text);
  }
  return base::PADR(v, size_t(s.width));
}

// Width is the larger of the title and the data. Example: a 14-wide text field with a 17-character
// picture and title "CNPJ" gives data 17, so the width is 17.
int shown_width(const xbase::Table& t, const BrowseColumn& c, const Shown& s) {
  int w = int(c.title.size());
  // Computed columns take their declared width; status_column sets 13, so a title of 9 characters
  // still gives 13.
  if (c.value) return std::max(w, c.width);
  if (s.field < 0) return w;
  const xbase::FieldInfo& f = t.fields()[size_t(s.field)];
  int data = f.width;
  if (c.cut > 0) data = std::min(data, c.cut);
  // A scroll width replaces the field width even when it is wider, and it also overrides cut.
  if (s.mask.scroll_width() > 0) data = s.mask.scroll_width();
  else if (!s.mask.picture().empty()) data = int(s.mask.picture().size());
  // Dates are always 10 wide, whatever the mask or cut says.
  if (f.type == 'D') data = 10;
  return std::max(w, data);
}

}  // namespace

// Returns the chosen record number on Enter or double click and nullopt on Esc or Ctrl+Enter. On
// Enter and Esc the table is left on the cursor's row.
std::optional<uint32_t> HBROWSE(ui::Ui& ui, xbase::Table& t, const std::vector<BrowseColumn>& columns,
                                const BrowseOptions& options) {
  ui::Dialog dialog(ui, options.rect, "");
  const term::Rect in = dialog.inside();
  const ui::Colours& c = ui.colours();
  const uint8_t row_colour = uint8_t(ui::ACHACOR(options.row_colour.empty() ? c.COR_CLI_HE : options.row_colour));
  uint8_t cursor_colour = uint8_t(ui::ACHACOR(options.cursor_colour.empty() ? c.COR_ESC_CL : options.cursor_colour));
  // When neither colour was given and both defaults resolve to the same attribute, the cursor
  // switches to COR_2_CLI so it stays visible.
  if (cursor_colour == row_colour && options.cursor_colour.empty()) cursor_colour = uint8_t(ui::ACHACOR(c.COR_2_CLI));
  std::vector<Shown> shown;
  for (const BrowseColumn& col : columns) {
    Shown s;
    s.field = t.field_index(col.field);
    s.mask = base::Mask::parse(col.mask);
    s.width = 0;
    shown.push_back(s);
    // The width is set after the push because shown_width reads the field and mask already stored
    // in that Shown.
    shown.back().width = shown_width(t, col, shown.back());
  }
  // A footer wider than its column widens it.
  for (size_t i = 0; i < shown.size() && i < options.footers.size(); ++i)
    shown[i].width = std::max(shown[i].width, int(options.footers[i].size()));
  // The title line sits at the top and the double rule under it, so the data starts two lines
  // down. Footers take the last two inner lines. Example: inside rows 10 to 20 with footers give
  // data rows 12 to 18, so visible is 7.
  const int header = in.top, data_top = in.top + 2;
  const int data_bottom = in.bottom - (options.footers.empty() ? 0 : 2);
  const int visible = std::max(1, data_bottom - data_top + 1);
  const int width = in.right - in.left + 1;
  // Leftmost column drawn; the arrow keys and Home/End shift it by whole columns.
  size_t first_col = 0;

  // A table past its end starts from its first row.
  if (t.eof()) t.go_top();
  uint32_t top = t.recno();
  int cursor = 0;
  if (!t.eof()) {
    // The page opens on the table's row; when fewer rows follow it than the page holds, the
    // rows before it fill the page.
    const uint32_t here = t.recno();
    int after = 0;
    while (after < visible - 1 && t.skip() && !t.eof()) ++after;
    t.go_to(here);
    int above = 0;
    while (above < visible - 1 - after && t.skip(-1) && !t.bof()) ++above;
    if (above > 0) {
      top = t.recno();
      cursor = above;
    }
    t.go_to(here);
  }
  // Record numbers of the page from top down. The list is empty when top cannot be reached, is
  // past the end, or is a deleted row the table hides, and the loop below then resets top.
  auto collect = [&]() {
    std::vector<uint32_t> rows;
    if (t.go_to(top) && !t.eof() && (!t.deleted() || t.show_deleted()))
      for (int i = 0; i < visible && !t.eof(); ++i) {
        rows.push_back(t.recno());
        if (!t.skip()) break;
      }
    return rows;
  };
  // Joins the cells from first_col on, with a bar between columns, and pads the result to the
  // inside width.
  auto line = [&](auto text_of) {
    std::string l;
    for (size_t i = first_col; i < columns.size(); ++i) {
      if (i > first_col) l += "\xB3";  // "│"
      l += text_of(i);
    }
    return base::PADR(l, size_t(width));
  };
  auto set_top_here = [&]() {
    top = t.recno();
    cursor = 0;
  };
  for (;;) {
    std::vector<uint32_t> rows = collect();
    // An empty page over a non-empty table restarts from the first row. If top already is that
    // row, the page stays empty and only the exit keys work.
    if (rows.empty() && t.record_count() > 0) {
      t.go_top();
      if (!t.eof() && t.recno() != top) {
        top = t.recno();
        continue;
      }
    }
    // Keeps the cursor on a drawn row. Example: a page that drops from 7 rows to 3 moves cursor 5
    // to 2, and an empty page gives 0.
    cursor = std::clamp(cursor, 0, std::max(0, int(rows.size()) - 1));
    term::Screen& sc = ui.screen();
    sc.write(header, in.left, line([&](size_t i) { return base::PADC(columns[i].title, size_t(shown[i].width)); }), row_colour);
    sc.write(header + 1, in.left, std::string(size_t(width), '\xCD'), row_colour);  // "═"
    for (int r = 0; r < visible; ++r) {
      std::string l(size_t(width), ' ');
      // Lines below the last row, or rows that cannot be reached, are drawn blank.
      if (r < int(rows.size()) && t.go_to(rows[size_t(r)]))
        l = line([&](size_t i) { return cell(t, columns[i], shown[i]); });
      sc.write(data_top + r, in.left, l, r == cursor ? cursor_colour : row_colour);
    }
    if (!options.footers.empty()) {
      std::string sep;
      // The rule under the data breaks at each column border so the footer texts line up under
      // their columns.
      for (size_t i = first_col; i < columns.size(); ++i) sep += (i > first_col ? "\xC1" : "") + std::string(size_t(shown[i].width), '\xC4');
      sc.write(data_bottom + 1, in.left, base::PADR(sep, size_t(width), '\xC4'), row_colour);
      sc.write(data_bottom + 2, in.left, line([&](size_t i) {
        return base::PADR(i < options.footers.size() ? options.footers[i] : "", size_t(shown[i].width));
      }), row_colour);
    }
    // The table sits on the cursor's row while waiting, so on_key and the returns below see that
    // row.
    if (!rows.empty()) t.go_to(rows[size_t(cursor)]);

    term::Event e = ui.terminal().wait(-1);
    // Wheel events become UP or DOWN and go through the key handling. A click on a data row moves
    // the cursor there, a double click also returns that row, and every other mouse event only
    // redraws.
    if (e.type == term::Event::Type::MOUSE) {
      int r = e.row - data_top;
      bool inside = e.col >= in.left && e.col <= in.right && r >= 0 && r < int(rows.size());
      if (e.mouse == term::Event::Mouse::WHEEL_UP) e = term::Event::of_key(k::UP);
      else if (e.mouse == term::Event::Mouse::WHEEL_DOWN) e = term::Event::of_key(k::DOWN);
      else if (inside) {
        cursor = r;
        if (e.mouse == term::Event::Mouse::DOUBLE_CLICK) {
          t.go_to(rows[size_t(cursor)]);
          return t.recno();
        }
        continue;
      } else {
        continue;
      }
    }
    if (e.type != term::Event::Type::KEY) continue;
    const int key = e.key;
    // On an empty page only Esc, Ctrl+Enter and Enter leave, and all three return nullopt.
    if (rows.empty()) {
      if (key == k::ESC || key == k::CTRL_ENTER || key == k::ENTER) return std::nullopt;
      continue;
    }
    const uint32_t here = rows[size_t(cursor)];
    // The hook gets the table on the cursor's row. When it returns true the key counts as handled:
    // the table goes back to that row and the page is collected again from top, so rows the hook
    // changed are redrawn.
    if (options.on_key && t.go_to(here) && options.on_key(key, t)) {
      t.go_to(here);
      continue;
    }
    switch (key) {
      case k::ENTER: t.go_to(here); return here;
      case k::ESC: case k::CTRL_ENTER: t.go_to(here); return std::nullopt;
      case k::DOWN:
        // On the last drawn row, when another row follows, the page scrolls by one: top moves one
        // row on and the cursor stays on the bottom line.
        if (cursor + 1 < int(rows.size())) {
          ++cursor;
        } else if (t.go_to(rows.back()) && t.skip() && !t.eof()) {
          t.go_to(top);
          t.skip();
          top = t.recno();
        }
        break;
      case k::UP:
        if (cursor > 0) {
          --cursor;
        } else if (t.go_to(top) && t.skip(-1) && !t.bof()) {
          top = t.recno();
        }
        break;
      case k::PGDN:
        // A full page followed by more rows turns so the next row is the new top and the cursor
        // keeps its line. Otherwise the cursor moves to the last row.
        if (t.go_to(rows.back()) && t.skip() && !t.eof() && int(rows.size()) == visible) top = t.recno();
        else cursor = int(rows.size()) - 1;
        break;
      case k::PGUP:
        if (t.go_to(top) && t.skip(-visible) && t.recno() != top) top = t.recno();
        else cursor = 0;
        break;
      case k::CTRL | k::PGUP: case k::CTRL | k::HOME:
        t.go_top();
        set_top_here();
        break;
      case k::CTRL | k::PGDN: case k::CTRL | k::END:
        // Fills the page so it ends on the last row, with the cursor on it. Example: visible 7
        // means going back 6 rows, with cursor 6. A shorter table is corrected by the clamp on the
        // next pass.
        t.go_bottom();
        t.skip(-(visible - 1));
        top = t.recno();
        cursor = visible - 1;
        break;
      case k::RIGHT: case k::CTRL | k::RIGHT:
        if (first_col + 1 < columns.size()) ++first_col;
        break;
      case k::LEFT: case k::CTRL | k::LEFT:
        if (first_col > 0) --first_col;
        break;
      case k::HOME: first_col = 0; break;
      case k::END: first_col = columns.empty() ? 0 : columns.size() - 1; break;
      case k::F1: case k::F2: case k::F3: {
        // F1 selects order 2, F2 order 1 and F3 order 3, each only when the table has that many
        // indexes.
        int order = key == k::F1 ? 2 : key == k::F2 ? 1 : 3;
        if (order <= t.index_count()) {
          // The row under the cursor stays under it, with the rows before it in the new
          // order above it.
          t.go_to(here);
          t.set_order(order);
          int above = 0;
          for (; above < cursor; ++above)
            if (!t.skip(-1) || t.bof()) break;
          top = t.recno();
          cursor = above;
        }
        break;
      }
      default:
        if (options.seek_by_character && k::is_char(key) && key != ' ') {
          // Sought as the index keeps its keys (UPPER changes a … z only), so an accented
          // letter meets the key as stored.
          std::string ch = xbase::key_upper(std::string(1, char(key)));
          // Digits search index 1, and anything else searches index 2 when the table has two or
          // more indexes. A seek that ends past the end goes to the last row, and the row found
          // opens the page with the cursor on it.
          int order = (ch[0] >= '0' && ch[0] <= '9') || t.index_count() < 2 ? 1 : 2;
          if (t.index_count() >= order) t.set_order(order);
          t.seek(ch, true);
          if (t.eof()) t.go_bottom();
          set_top_here();
        }
        break;
    }
  }
}

namespace {

using C = BrowseColumn;

// Builds the fixed lists. Each entry gives its asking names, slot, order (0 keeps the slot's
// current order), columns, dialog rect, puts and whether a slot opened here is closed afterwards.
// add returns a reference into v, which stays valid only until the next add, so .rows is attached
// right away.
std::vector<ListDefinition> make_lists() {
  std::vector<ListDefinition> v;
  auto add = [&](std::vector<std::string> asking, int slot, int order, std::vector<C> cols, term::Rect rect,
                 std::vector<ListPut> puts, bool close = false) -> ListDefinition& {
    ListDefinition d;
    d.asking = std::move(asking);
    d.slot = slot;
    d.order = order;
    d.columns = std::move(cols);
    d.rect = rect;
    d.puts = std::move(puts);
    d.close_after = close;
    v.push_back(std::move(d));
    return v.back();
  };
  add({"ListaBanco"}, 77, 2, {{"Banco / Empresa", "NOME", "@S30"}, {"CNPJ", "CNPJ", "@R 99.999.999/9999-99"}}, {9, 29, 22, 78},
      {{"REG_AVI", "NOME"}, {"CPF_CNPJ", "CNPJ"}});
  // The remembered lines of the grids (Ctrl+Enter): paying sources, payees, descriptions.
  add({"AuxFon"}, 74, 1, {{" Fonte pagadora ", "NOME", "@S45"}, {"CNPJ/CPF", "CGCCPF", "@S18"}}, {6, 6, 20, 73},
      {{"NOME", "NOME"}, {"CGCCPF", "CGCCPF"}});
  add({"AuxPag"}, 53, 1,
      {{" Beneficiário "_cps, "NOME", "@S40"}, {"CPF/CNPJ", "CGCCPF", "@S18"}, {"Cod", "CODIGO", "@Z 99"}}, {6, 6, 20, 74},
      {{"NOME", "NOME"}, {"CGCCPF", "CGCCPF"}, {"CODIGO", "CODIGO"}});
  add({"AuxBens"}, 52, 1, {{" Discriminação "_cps, "DESCRICAO", "@S60"}, {"Cod", "CODIGO", "@Z 999"}}, {6, 6, 20, 74},
      {{"DESCRICAO", "DESCRICAO"}, {"CODIGO", "CODIGO"}});
  // The third element of a put cuts the value: NOMESAC gets at most 30 characters of NOMECONTR.
  add({"M->CPFSAC"}, 9, 0,
      {{"Nome do Contribuinte", "NOMECONTR", "", 30}, {"CPF", "CPF", "@R 999.999.999-99"}, {"Cobrar", "VALOREC", "@EZ 999,999.99"}},
      {8, 1, 21, 57}, {{"CPFSAC", "CPF"}, {"NOMESAC", "NOMECONTR", 30}, {"VALORDOC", "VALOREC"}});
  // Only rows whose I1_1 is "J" are listed.
  add({"M->CGCPAGADOR"}, 22, 0,
      {{" Firma pagadora ", "I1_2", "", 28}, {"CGC/CPF", "I1_3", "@s18"}, {"Valor", "I1_4", "@Ez 999,999,999.99"}},
      {8, 6, 18, 70}, {{"CGCPAGADOR", "I1_3"}})
      .rows = [](const xbase::Table& t) { return t.text(t.field_index("I1_1")) == "J"; };
  // A put with an empty name hands back under the asking field's own name, such as "CPFDEPEN" for
  // "M->CPFDEPEN".
  add({"I1_8", "M->CPFDEPEN", "M->CPFALIEN"}, 23, 0,
      {{"Nome Dependente ", "NOMEDEPEN", "", 28}, {"CPF", "CPFDEPEN", "@R 999.999.999-99"}}, {8, 6, 18, 50},
      {{"", "CPFDEPEN"}});
  // true: the slot is closed after the list when show_list found it closed.
  add({"M->CDPRO", "M->OCUPACAO"}, 58, 0, {{"Cód"_cps, "CDPRO", "@S3"}, {" Nome da Ocupacao ", "OCUPACAO", "@S69"}},
      {8, 1, 18, 76}, {{"CDPRO", "CDPRO"}, {"OCUPACAO", "OCUPACAO"}}, true);
  add({"M->CODAT", "M->DESCRAT"}, 59, 0, {{"Cód"_cps, "CODAT", "@S3"}, {" Nome da Ocupacao ", "DESCRAT", "@S58"}},
      {8, 1, 18, 66}, {{"CODAT", "CODAT"}, {"DESCRAT", "DESCRAT"}}, true);
  // The income row's paying source from the banks: I1_3 opens them in name order.
  const std::vector<C> banks{{"Nro.", "NUMBAN", "@S3"}, {" Nome do Banco ", "NOMEBAN", "@S48"}, {"CNPJ", "CNPJBAN", "@S18"}};
  // Both bank lists share the columns and puts; I1_2 keeps the slot's order, while I1_3 switches
  // to index 2.
  add({"I1_2"}, 55, 0, banks, {8, 6, 18, 78}, {{"I1_2", "NOMEBAN"}, {"I1_3", "CNPJBAN"}});
  add({"I1_3"}, 55, 2, banks, {8, 6, 18, 78}, {{"I1_2", "NOMEBAN"}, {"I1_3", "CNPJBAN"}});
  add({"M->BANCO"}, 55, 2, {{"Nro.", "NUMBAN", "@S3"}, {" Nome do Banco ", "NOMEBAN", "@S48"}}, {8, 6, 18, 64},
      {{"BANCO", "NUMBAN"}}, true);
  // The banks that take automatic debit (OK "S"), for the bank of a balance paid that way.
  add({"M->BANCODEB"}, 55, 2, {{"Nro.", "NUMBAN", "@S3"}, {" Nome do Banco ", "NOMEBAN", "@S48"}}, {8, 6, 18, 64},
      {{"BANCO", "NUMBAN"}}, true)
      .rows = [](const xbase::Table& t) { return t.text(t.field_index("OK")) == "S"; };
  add({"CODIDEPEN"}, 47, 0, {{"Cod.", "CODDEP", "@Z 99"}, {"Relação de dependência"_cps, "DESCRICAO", "@S60"}}, {8, 6, 22, 72},
      {{"CODIDEPEN", "CODDEP"}});
  add({"I7_5", "nDesIni", "nDesFim"}, 46, 0, {{"Cod.", "CODBEM", "@Z 99"}, {"Bens e Direitos", "DESCBENS", "@S45"}},
      {8, 6, 21, 57}, {{"I7_5", "CODBEM"}});
  add({"I8_5"}, 48, 0, {{"Cod.", "CODDIV", "@Z 99"}, {"Dividas e Onus", "DESCDIV", "@S45"}}, {8, 6, 21, 57}, {{"I8_5", "CODDIV"}});
  add({"I6_3", "CODIGO"}, 49, 0, {{"Cod.", "CODDES", "@Z 99"}, {"Doação ou Pagamento"_cps, "DESCDOA", "@S65"}}, {8, 6, 21, 77},
      {{"I6_3", "CODDES"}});
  add({"CODIGOA"}, 69, 0, {{"Cod.", "CODBEM", "@Z 99"}, {"  Tipo  ", "DESCBENS", "@S45"}}, {5, 20, 19, 71}, {{"CODIGO", "CODBEM"}});
  add({"I7_8", "m->CODPAIS", "m->CODEXTE", "I8R_3"}, 60, 0, {{"Cod.", "CODPAIS", "@s3"}, {"Nome do País"_cps, "NOMPAIS", "@S40"}},
      {8, 6, 21, 57}, {{"CODPAIS", "CODPAIS"}});
  add({"M->CODEMB"}, 61, 0,
      {{"Cod.", "CD_EX", "@s3"}, {"Cidade", "NM_CIDADE", "@S20"}, {"Nome do País"_cps, "NM_PAIS", "@s22"},
       {"Representaçao"_cps, "NM_REP", "@S30"}},
      {8, 6, 21, 57}, {{"CODEMB", "CD_EX"}});
  add({"M->ESTATUS", "M->OPC_TRAN"}, 66, 0, {{"Cod.", "COD", "@s2"}, {"Estatus", "DESCRICAO", "@S13"}}, {8, 6, 21, 25},
      {{"COD", "COD"}});
  add({"M->TIPOEND", "M->RUAIMO"}, 65, 0, {{"Tipo Endereço"_cps, "NOMELOGRA", "@S11"}}, {8, 16, 21, 29},
      {{"NOMELOGRA", "NOMELOGRA"}}, true);
  add({"M->MUNICIPIO", "M->MUNICIMO", "MUNICIMO", "M->CID_SOCIE"}, 64, 0, {{"Nome dos municípios"_cps, "NOMEMUNI", "@S30"}},
      {8, 6, 21, 37}, {{"MUNICIPIO", "NOMEMUNI"}, {"CODMUNI", "NROMUNI"}, {"UNIFED", "UNIFED"}});
  add({"M->CIDDOA"}, 75, 0, {{"Nome dos municípios"_cps, "CIDADE", "@S30"}, {"CNPJ", "CNPJ", "@S18"}}, {8, 6, 21, 56},
      {{"CIDDOA", "CIDADE"}, {"CNJPDOA", "CNPJ"}});
  add({"M->CDCONTA", "CDCONTA"}, 62, 0, {{"Código"_cps, "CDCONTA", "@s6"}, {"Descriçao"_cps, "NMDESCRICA", "@s60"}},
      {6, 8, 19, 76}, {{"CDCONTA", "CDCONTA"}});
  add({"M->ORIGEM", "M->DESTINO"}, 50, 0, {{"Nome dos diretórios"_cps, "DIRETOR", "@S40"}}, {8, 6, 21, 47},
      {{"DIRETOR", "DIRETOR"}});
  return v;
}

// The asking fields whose list seeks by a typed character.
bool seeks(std::string_view asking) {
  // The asking name is upper-cased before comparing, so matches ignore case.
  static const char* names[] = {"M->CPF", "M->CPF1", "M->CPF2", "M->NOMECONTR", "M->DIRCONJU", "M->TIPOEND", "M->MUNICIPIO", "MUNICIMO"};
  for (const char* n : names)
    if (base::UPPER(asking) == n) return true;
  return false;
}


// The name a value handed back under the asking field's own name takes: "M->CPFDEPEN" → "CPFDEPEN".
std::string own_name(std::string_view asking) {
  // The prefix test ignores case, but the text returned keeps the original case: "m->codpais"
  // gives "codpais".
  return std::string(base::UPPER(asking).starts_with("M->") ? asking.substr(3) : asking);
}

// The status descriptions of the STATUS table by code, shared by the column's cells.
using Statuses = std::map<int, std::string>;
// One snapshot of the descriptions per list, shared by every copy of the status column's callback.
std::shared_ptr<const Statuses> shared_statuses(store::Session& s) {
  return std::make_shared<const Statuses>(store::status_descriptions(s));
}

BrowseColumn status_column(std::string title, std::shared_ptr<const Statuses> statuses) {
  BrowseColumn status(std::move(title), "");
  status.width = 13;
  status.value = [statuses](xbase::Table& t) {
    // Looks up the whole part of ESTATUS. An unknown code gives blanks, and a description is cut
    // to 13 characters to fit the column's width.
    auto it = statuses->find(int(t.number(t.field_index("ESTATUS")).whole()));
    return it == statuses->end() ? std::string() : it->second.substr(0, 13);
  };
  return status;
}

// Walks the rows shown (filter and deleted rows as set), then goes back to the row it was on.
void each_row(xbase::Table& t, const std::function<void(xbase::Table&)>& f) {
  const uint32_t at = t.recno();
  // Goes through the table's own skip, so the filter set before the footers are built limits the
  // rows counted.
  for (base::Status k = t.go_top(); k && !t.eof(); k = t.skip()) f(t);
  t.go_to(at);
}

// The footers of the register list: the number of declarations, the share of each model, the
// rural annexes and the number in the simplified model.
std::vector<std::string> register_footers(xbase::Table& t) {
  // Rows whose model is neither "S" nor "N" count only in the total. Example: 8 rows, 3 "S" and 5
  // "N" give 37.5% and 62.5%, and an empty table gives 0% rather than dividing by zero.
  long long total = 0, simple = 0, complete = 0, rural = 0;
  const int fm = t.field_index("USAPADRAO"), fr = t.field_index("TEMRURAL");
  each_row(t, [&](xbase::Table& r) {
    ++total;
    const std::string model = base::rtrimmed(r.text(fm));
    simple += model == "S";
    complete += model == "N";
    rural += base::rtrimmed(r.text(fr)) == "S";
  });
  auto percent = [&](long long n) { return total == 0 ? base::Decimal() : base::Decimal(n) * 100 / base::Decimal(total); };
  return {base::STR(total, 4) + " Declaraçöes"_cps, base::STR(percent(simple), 3) + "% Simples",
          base::STR(percent(complete), 3) + "% Compl", base::STR(rural, 3), "simp. " + base::STR(simple, 4) + " comp."};
}

// The register list (slot 9) with its sixteen columns and footers.
ListDefinition register_list(store::Session& s) {
  // The register list seeks by typed character and opens with the CPF and name puts, which
  // list_of_call may replace.
  ListDefinition d;
  d.slot = 9;
  d.rect = {3, 1, 16, 78};
  d.seek = true;
  const std::string money = "@EZ 99,999,999.99";
  d.columns = {{"Nome do Contribuinte", "NOMECONTR", "", 21},
               {"CPF", "CPF", "@R 999.999.999-99"},
               status_column("Descrição"_cps, shared_statuses(s)),
               {"AAR", "TEMRURAL"},
               {"Sim", "USAPADRAO"},
               {"Impo/Rest.", "IMPPGRE", "@E 999,999,999.99"},
               {" % ->", "INDGAS", "@E 999.99"},
               {"Qt", "NRQUOTA", "@Z 9"},
               {"Quota IR", "DFQUOTA", money},
               {"Qt", "NRCLEAO", "@Z 99"},
               {"Carnê Leao"_cps, "DFCLEAO", money},
               {"Qt", "NRGCAPIT", "@Z 99"},
               {"Gan.Capital", "DFGCAPIT", money},
               {"Qt", "NRRVARIV", "@Z 99"},
               {"R.Variável"_cps, "DFRVARIV", money},
               {"Operador", "NOMEAG"}};
  d.footers = register_footers;
  d.puts = {{"CPF", "CPF"}, {"NOMECONTR", "NOMECONTR"}};
  return d;
}

// Footers "Totais........" (under the column `label_at`) and the totals of the columns whose
// masks are amounts, over the rows shown.
std::function<std::vector<std::string>(xbase::Table&)> totals_footers(std::vector<C> columns, size_t label_at) {
  // A column counts as an amount when its mask holds a comma. Its sum is formatted with that mask
  // at the field's width and decimals. label_at must index a column.
  return [columns = std::move(columns), label_at](xbase::Table& t) {
    std::vector<base::Decimal> sums(columns.size());
    std::vector<int> fields(columns.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].mask.find(',') != std::string::npos) fields[i] = t.field_index(columns[i].field);
    each_row(t, [&](xbase::Table& r) {
      for (size_t i = 0; i < columns.size(); ++i)
        if (fields[i] >= 0) sums[i] += r.number(fields[i]);
    });
    std::vector<std::string> footers(columns.size());
    footers[label_at] = "Totais........";
    for (size_t i = 0; i < columns.size(); ++i)
      if (fields[i] >= 0) {
        const xbase::FieldInfo& f = t.fields()[size_t(fields[i])];
        footers[i] = base::Mask::parse(columns[i].mask).format(sums[i], f.width, f.decimals);
      }
    return footers;
  };
}

// The capital-gain operations of one kind (slot 27): kinds 1 and 2 (for kind 2 only the
// operations with the same BEMBRASIL), 3 (shares and quotas) and 5 (foreign currency).
ListDefinition gains_list(const ListCall& call) {
  ListDefinition d;
  d.slot = 27;
  d.gains_colours = true;
  const int kind = call.TIPO_BEM;
  const std::string money = "@Ez 999,999,999.99";
  const std::string number = kind == 1 || kind == 2 ? "Nr" : "Nro.";
  if (kind == 5) {
    d.rect = {6, 2, 19, 64};
    d.columns = {{number, "BEM_NRO", "@Z 99"}, {"Nome da Moeda Estrangeira", "ESPC_BEM", "@s28"},
                 {"Tributado", "VAL_TRIBU", money}, {"Imposto", "VAL_IMPOSV", money}};
  } else {
    d.rect = {6, 2, 19, 78};
    d.columns = {{number, "BEM_NRO", "@Z 99"},
                 {"Item", "NRO_ITEM", "@Z 999"},
                 {kind == 3 ? "Nome da Sociedade" : "Descrição do Bem"_cps, "ESPC_BEM", "@s24"},
                 {"Tributado", "VAL_TRIBU", money},
                 {"Nao Tribu.", "VAL_NAOTRI", money},
                 {"Imposto", "VAL_IMPOSV", money}};
  }
  // Example: kind 5 has 4 columns, so the label sits under the currency name (index 1) and sums
  // appear under Tributado and Imposto.
  d.footers = totals_footers(d.columns, kind == 5 ? 1 : 2);  // the label under the description
  const std::string brasil = call.BEMBRASIL;
  // Kind 2 rows must also match BEMBRASIL after trimming trailing blanks on both sides.
  d.rows = [kind, brasil](const xbase::Table& t) {
    if (t.number(t.field_index("TIPO_BEM")) != base::Decimal(kind)) return false;
    return kind != 2 || base::RTRIM(t.text(t.field_index("BEMBRASIL"))) == base::RTRIM(brasil);
  };
  d.puts = {{"BEM_NRO", "BEM_NRO"}, {"RVAR_NRO", "RVAR_NRO"}, {"DAY_TRADE", "DAY_TRADE"}};
  return d;
}

// The view of the exempt gains: the operations of kinds 1 to 3. Its tax column is the tax due
// VAL_IMPOSV, the one the operations list shows (the operations hold no other tax field).
ListDefinition exempt_gains_view() {
  ListDefinition d;
  d.slot = 27;
  d.gains_colours = true;
  d.rect = {5, 1, 15, 76};
  const std::string money = "@Ez 99,999,999.99";
  d.columns = {{"Nr", "BEM_NRO", "@Z 99"},
               {"Descrição do Bem"_cps, "ESPC_BEM", "@s25"},
               {"Tributado", "VAL_TRIBU", money},
               {"Nao Tribu.", "VAL_NAOTRI", money},
               {"Imposto", "VAL_IMPOSV", money}};
  d.footers = totals_footers(d.columns, 1);
  // Kinds 1 to 3 are the rows whose TIPO_BEM is below 4.
  d.rows = [](const xbase::Table& t) { return t.number(t.field_index("TIPO_BEM")) < base::Decimal(4); };
  return d;
}

// The lists whose definition depends on the call: the register lists and the capital-gains
// lists. nullopt: a list of the table of definitions, or none.
std::optional<ListDefinition> list_of_call(store::Session& s, const std::string& upper, const ListCall& call) {
  const bool cpf_or_name = upper == "M->CPF" || upper == "M->NOMECONTR";
  // Mode 1 for CPF or name gives a compact register list of three columns.
  if (call.mode == 1 && cpf_or_name) {
    ListDefinition d;
    d.slot = 9;
    d.rect = {1, 1, 14, 79};
    d.seek = true;
    d.columns = {{"Nome do Contribuinte", "NOMECONTR", "@S50"}, {"CPF", "CPF", "@R 999.999.999-99"},
                 status_column("status", shared_statuses(s))};
    d.puts = {{"CPF", "CPF"}, {"NOMECONTR", "NOMECONTR"}};
    return d;
  }
  static const std::map<std::string, std::vector<ListPut>> register_puts = {
      {"M->CPF", {{"CPF", "CPF"}, {"NOMECONTR", "NOMECONTR"}}},
      {"M->NOMECONTR", {{"CPF", "CPF"}, {"NOMECONTR", "NOMECONTR"}}},
      {"M->CPF1", {{"CPF1", "CPF"}}},
      {"M->CPF2", {{"CPF2", "CPF"}}},
      {"M->DIRCONJU", {{"CPFCONJU", "CPF"}}},
      {"M->CPFEMAIL", {{"CPF", "CPF"}, {"EMAIL", "EMAIL"}}}};
  if (auto it = register_puts.find(upper); it != register_puts.end()) {
    ListDefinition d = register_list(s);
    // The e-mail list is the only register list that does not seek by character.
    d.seek = upper != "M->CPFEMAIL";
    d.puts = it->second;
    return d;
  }
  if (upper == "M->TIPO_BEM") return gains_list(call);
  return std::nullopt;
}

// Shows list `d` for `asking`; the values Enter hands back.
std::optional<std::map<std::string, std::string>> show_list(ui::Ui& ui, store::Session& s, LookupState& state,
                                                             const ListDefinition& d, std::string_view asking,
                                                             const ListCall& call) {
  // The current slot is restored on every return, because opening and browsing can leave another
  // slot current.
  const int caller = s.current;
  const bool was_open = s.table(d.slot) != nullptr;
  if (!store::ABERTURA(s, d.slot)) {
    s.current = caller;
    return std::nullopt;
  }
  xbase::Table& t = *s.table(d.slot);
  const bool towns = d.slot == 64;
  // The towns table gets an index built on demand when it opens with none.
  if (towns && t.index_count() == 0) store::use_on_demand_index(s, 64);
  // When the field being edited is M->UF, the towns list hands back only the state.
  const bool state_field = towns && base::UPPER(call.editing) == "M->UF";
  // A list shown in an order of its own starts at its first row.
  if (d.order > 0 && d.order <= t.index_count() && t.order() != d.order) {
    t.set_order(d.order);
    if (!d.keep_row) t.go_top();
  }
  if (d.rows) {
    t.set_filter(d.rows);
    // After a filter is set, the table moves to its first row so that the start row passes the
    // filter.
    t.go_top();
  }
  // Set for the whole browse so that a hook opening another list gets nullopt.
  state.PROG = true;
  BrowseOptions o;
  o.rect = d.rect;
  o.seek_by_character = d.seek || seeks(asking);
  o.on_key = call.on_key;
  // Footers are computed once before browsing, so changes made through on_key do not update them.
  if (d.footers) o.footers = d.footers(t);
  if (d.gains_colours) {
    o.row_colour = ui.colours().COR_1_CLI;
    o.cursor_colour = ui.colours().COR_GET;
  }
  std::vector<BrowseColumn> columns = d.columns;
  if (state_field) columns[0].title = "Nome dos Estados";
  std::optional<uint32_t> chosen = HBROWSE(ui, t, columns, o);
  state.PROG = false;
  // Drops keys typed during the list so they do not reach the next field.
  ui.terminal().flush_input();
  std::optional<std::map<std::string, std::string>> result;
  if (chosen) {
    std::map<std::string, std::string> values;
    for (const ListPut& p : d.puts) {
      int f = t.field_index(p.field);
      if (f < 0) continue;
      const xbase::FieldInfo& info = t.fields()[size_t(f)];
      // Numbers are formatted at the field's width and decimals and then trimmed, so 12.5 in a
      // field with 2 decimals gives "12.50". Text loses trailing blanks.
      std::string v = info.type == 'N' ? std::string(base::ALLTRIM(base::STR(t.number(f), info.width, info.decimals)))
                                       : base::rtrimmed(t.text(f));
      if (p.cut > 0 && v.size() > p.cut) v = base::rtrimmed(v.substr(0, p.cut));
      // Puts that share a name overwrite one another, and the last one wins.
      values[p.name.empty() ? own_name(asking) : p.name] = std::move(v);
    }
    if (state_field) {
      const std::string name = base::rtrimmed(t.text(t.field_index("NOMEMUNI")));
      auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
      // Example: a name starting with two letters, a space and a dash, such as "rj - ...",
      // replaces all values with UF "RJ".
      if (name.size() >= 4 && letter(name[0]) && letter(name[1]) && name[2] == ' ' && name[3] == '-')
        values = {{"UF", base::UPPER(name.substr(0, 2))}};
    }
    result = std::move(values);
  }
  // This runs on Esc too: the filter is removed, a slot opened here is closed when close_after is
  // set, and the current slot is restored.
  if (d.rows) t.set_filter({});
  if (d.close_after && !was_open) s.close_slot(d.slot);
  s.current = caller;
  return result;
}

// The register list in `order` (1 CPF, 2 name, 3 status); the register is left in `after`.
std::optional<std::map<std::string, std::string>> register_browse(ui::Ui& ui, store::Session& s, LookupState& state,
                                                                   const BrowseKeyHook& on_key, int order, int after) {
  // Browses the register in `order` and afterwards sets the register to index `after` when the
  // table has that index. Example: GERAL1 browses by order 1 and then leaves the register in order
  // 2.
  if (state.PROG) return std::nullopt;
  const int caller = s.current;
  ListDefinition d = register_list(s);
  // In its order, from the row the register is on (the nearest name a search found).
  d.order = order;
  d.keep_row = true;
  s.current = caller;
  if (!store::ABERTURA(s, 9)) {
    s.current = caller;
    return std::nullopt;
  }
  ListCall call;
  call.on_key = on_key;
  auto v = show_list(ui, s, state, d, "M->CPF", call);
  if (xbase::Table* r = s.table(9); r && after <= r->index_count()) r->set_order(after);
  s.current = caller;
  return v;
}

}  // namespace

// Returns the first definition whose asking names match, ignoring case. The static vector is never
// changed, so the returned pointer stays valid.
const ListDefinition* list_for(std::string_view asking) {
  static const std::vector<ListDefinition> lists = make_lists();
  const std::string want = base::UPPER(asking);
  for (const ListDefinition& d : lists)
    for (const std::string& a : d.asking)
      if (base::UPPER(a) == want) return &d;
  return nullptr;
}

std::optional<std::map<std::string, std::string>> GERAL(ui::Ui& ui, store::Session& s, LookupState& state,
                                                         std::string_view asking, const ListCall& call) {
  if (state.PROG) return std::nullopt;
  const std::string upper = base::UPPER(asking);
  if (upper == "M->I3_04") {
    // A view of the exempt gains, only when the operations carried some.
    if ((call.I3_04GCPVC + call.I3_04UNICC + call.I3_04REDUC).is_zero()) return std::nullopt;
    return show_list(ui, s, state, exempt_gains_view(), asking, call);
  }
  const int caller = s.current;
  std::optional<ListDefinition> own = list_of_call(s, upper, call);
  s.current = caller;
  // A list built for the call takes precedence over the fixed table.
  const ListDefinition* d = own ? &*own : list_for(asking);
  if (!d) return std::nullopt;
  return show_list(ui, s, state, *d, asking, call);
}

std::optional<std::map<std::string, std::string>> GERAL(ui::Ui& ui, store::Session& s, LookupState& state,
                                                         std::string_view asking, std::string_view editing, int mode) {
  // Fills only editing and mode, leaving the other fields of ListCall at their defaults.
  ListCall call;
  call.editing = editing;
  call.mode = mode;
  return GERAL(ui, s, state, asking, call);
}

std::optional<std::map<std::string, std::string>> GERAL1(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key) {
  return register_browse(ui, s, state, on_key, 1, 2);
}

std::optional<std::map<std::string, std::string>> GERAL4(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key) {
  return register_browse(ui, s, state, on_key, 3, 1);
}

std::optional<std::map<std::string, std::string>> GERAL5(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key) {
  return register_browse(ui, s, state, on_key, 2, 1);
}

std::optional<std::map<std::string, std::string>> GERAL3(ui::Ui& ui, store::Session& s, LookupState& state) {
  return GERAL(ui, s, state, "M->ORIGEM");
}

std::string GERAL2(ui::Ui& ui, store::Session& s, LookupState& state, std::string_view asking) {
  // Returns only the value of the first put of a fixed-table list. The result is an empty string
  // when the asking name has no fixed list, the list was left with Esc, or the value is missing.
  const ListDefinition* d = list_for(asking);
  auto v = GERAL(ui, s, state, asking);
  if (!d || !v || d->puts.empty()) return {};
  const std::string& name = d->puts.front().name;
  auto it = v->find(name.empty() ? own_name(asking) : name);
  return it == v->end() ? std::string() : it->second;
}

}  // namespace kardo::browse
