// The grids of the family list, assets, debts, notes, losses, heirs' shares and property
// instalments.
#include <algorithm>
#include <optional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/items.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/monthly.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {

// Enter on a description: the whole text (512 characters) in a window of eight lines of 64
// while it is edited. Enter past the last line, Ctrl+W or PgDn keep what was typed (the lines
// joined back); Esc leaves the text as it was. True when the text changed.
bool description_window(ui::Ui& ui, std::string& text, const std::string& caption) {
  // The description is padded to 512 characters and shown as eight 64-character slices, one dialog
  // field each.
  constexpr size_t kLine = 64, kLines = 8;
  const std::string whole = base::PADR(text, kLine * kLines);
  ui::Dialog dlg(ui, {7, 6, 7 + int(kLines) + 1, 6 + int(kLine) + 3}, caption);
  const term::Rect in = dlg.inside();
  std::vector<ui::Field> lines;
  for (size_t i = 0; i < kLines; ++i)
    lines.push_back(ui::Field::Text(in.top + int(i), in.left + 1, whole.substr(i * kLine, kLine), int(kLine)));
  // Esc in the reader leaves the text untouched and reports no change.
  if (ui::Reader(ui, lines).run() == k::ESC) return false;
  std::string joined;
  // Each line is padded back to 64 so the slices join in their places; the result then takes the
  // original text's size.
  for (const ui::Field& l : lines) joined += base::PADR(l.text, kLine);
  joined = base::PADR(joined, text.size());
  // Unchanged text returns false, so the caller stores only on a real change.
  if (joined == text) return false;
  text = joined;
  return true;
}

// Alt+U on an amount cell: the months typed in the monthly window make the cell's value.
template <class R>
bool amount_from_months(Ctx& x, R& r, int field) {
  // A field that is not a Decimal member gives null, and the key does nothing.
  Decimal* cell = number_member(r, field);
  if (!cell) return false;
  // No month members are passed, so only the window's total is kept; the months themselves are not
  // stored.
  std::array<Decimal*, 12> none{};
  MonthlyOptions mo;
  mo.last_month = last_month(x);
  mo.line_amount = *cell;
  const Decimal total = months_into(x, none, mo);
  // An equal total reports no change, so the caller skips storing.
  if (total == *cell) return false;
  *cell = total;
  return true;
}

// A one-digit count asked in a small window (Alt+L); 0 when left with Esc.
int ask_count(ui::Ui& ui, const std::string& before, const std::string& after) {
  ui::Dialog dlg(ui, {10, 20, 12, 60}, "");
  const term::Rect in = dlg.inside();
  ui.screen().write(in.top, in.left + 1, before + "   " + after, uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE)));
  // A single-digit field with mask 9, so the count is 0 to 9. It is placed just after the first
  // text.
  std::vector<ui::Field> f{ui::Field::Number(in.top, in.left + 1 + int(before.size()) + 1, Decimal(), 1, 0, "9")};
  if (ui::Reader(ui, f).run() == k::ESC) return 0;
  return as_int(f[0].number);
}

// Ins after a numbered line (assets, debts): the new line numbered current + 1 and the
// following shown lines renumbered by 10 from there.
template <class R>
bool insert_numbered(RecordGrid<R>& g, size_t& row, Decimal R::*number, int count = 1) {
  for (int n = 0; n < count; ++n) {
    // Each pass reads the shown line numbers and asks numbers_after_insert for the numbering with
    // a line added after `row`. It inserts the fresh record in the vector just after the shown
    // row's own index, then writes the new numbers over the shown rows by position.
    std::vector<int> nums;
    for (size_t i = 0; i < g.row_count(); ++i) nums.push_back(as_int(g.record(i).*number));
    std::vector<int> renum = decl::numbers_after_insert(nums, row);
    const size_t pos = g.at(row) + 1;
    R fresh = g.make_new();
    g.rows().insert(g.rows().begin() + long(pos), fresh);
    g.refresh();
    for (size_t i = 0; i < g.row_count(); ++i) g.record(i).*number = Decimal(renum[i]);
    // Moving the row on makes the next pass insert after the line just added, so a count of 3 adds
    // three lines in order.
    ++row;
  }
  return true;
}

// Alt+R over the "Item" or "Linha" column.
template <class R>
bool reorganize(ui::Ui& ui, RecordGrid<R>& g, const browse::GridCursor& c, size_t item_col, size_t line_col,
                Decimal R::*item, Decimal R::*line, const char* what) {
  // The column under the cursor chooses what is renumbered: Item in steps of 1, Linha in steps of
  // 10.
  if (c.col != item_col && c.col != line_col) {
    ui.AVISOSN({"Posicione o cursor sobre a coluna Item ou Linha"}, base::BOX_ERROR);
    return true;
  }
  if (c.row >= g.row_count()) return true;
  const bool items = c.col == item_col;
  Decimal R::*member = items ? item : line;
  // Renumbering cannot start from a zero number.
  if (g.record(c.row).*member == Decimal()) {
    ui.AVISOSN({"Só é possível reorganizar a partir de um item diferente de Zero"_cps}, base::BOX_ERROR);
    return true;
  }
  std::string q = items ? "Reorganiza os nros dos "_cps + what + " após esse Item?"_cps
                        : "Reorganiza os nros das Linhas após esse Item?"_cps;
  if (!confirm(ui, {q})) return true;
  std::vector<int> nums;
  for (size_t i = 0; i < g.row_count(); ++i) nums.push_back(as_int(g.record(i).*member));
  std::vector<int> renum = decl::renumbered_after(nums, c.row, items ? 1 : 10);
  for (size_t i = 0; i < g.row_count(); ++i) g.record(i).*member = Decimal(renum[i]);
  return true;
}

// The internal clipboard of lines (Alt+Up) shared by the asset, debt and notes grids.
std::vector<std::string>& line_clipboard() {
  // A function-local static, so there is one list for the whole run, shared by the asset, debt and
  // notes grids. Alt+Up only appends to it here.
  static std::vector<std::string> lines;
  return lines;
}

// Alt+End: the lines remembered with Alt+Up go to the system clipboard, one per line.
void send_line_clipboard(ui::Ui& ui) {
  std::string text;
  // Every remembered line ends with a newline, the last one included.
  for (const auto& l : line_clipboard()) text += l + "\n";
  ui.terminal().backend().set_clipboard(text);
}

// The system clipboard's text as lines (Alt+Down), blank lines dropped.
std::vector<std::string> clipboard_lines(ui::Ui& ui, size_t wrap) {
  std::string text = ui.terminal().backend().clipboard();
  std::vector<std::string> out;
  size_t start = 0;
  // The test start <= size makes the text after the last newline a line too. A trailing newline
  // leaves an empty piece, which is dropped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    // A carriage return before the newline is removed.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // When wrap is set, a long line is cut into pieces of that width: with 62, a 130-character
    // line gives 62, 62 and 6. A wrap of 0 keeps lines whole.
    while (wrap && l.size() > wrap) {
      out.push_back(l.substr(0, wrap));
      l = l.substr(wrap);
    }
    // Only the last piece of a line is tested for blank; full-width pieces are always kept.
    if (filled(l)) out.push_back(l);
    start = end + 1;
  }
  return out;
}

// The members of an asset or debt line that the two grids treat alike.
template <class R>
struct ItemLine {
  Decimal R::*line;             // "Linha": the ordering number, kept in tens
  Decimal R::*item;             // "Item": the operator's number
  std::string R::*description;  // the 512-character description
  // The description's field number, used for its width.
  int description_field;
  // The asset or debt code, saved with a remembered description.
  Decimal R::*code;
  Decimal R::*previous;  // the two year-end values
  Decimal R::*current;
};

// New lines numbered in tens after the highest with the taxpayer's CPF; Del and Ins with their
// questions (Ins numbers the new line current + 1 and renumbers the following ones).
template <class R>
void numbered_lines(Ctx& x, RecordGrid<R>& g, const std::vector<R>& rows, const ItemLine<R>& m) {
  auto& d = x.o.d;
  // Takes the highest line number over every row of the vector, not only the shown ones, rounds it
  // down to tens and adds 10: 37 gives 40, 40 gives 50, and an empty list gives 10.
  g.make_new = [&d, &rows, m]() {
    R r;
    r.CPF = d.vars.CPF;
    Decimal top;
    for (const auto& a : rows) top = std::max(top, a.*m.line);
    r.*m.line = Decimal(as_int(top) / 10 * 10 + 10);  // record number × 10 on a list kept in tens
    return r;
  };
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    return true;
  };
  // Ins asks first, then inserts one line after the current one through insert_numbered, which
  // renumbers the following lines.
  g.on_insert = [&g, m](ui::Ui& ui, size_t& row) {
    if (!confirm(ui, {"Insere uma linha após esse Item?"_cps}, "Insere linha")) return false;
    return insert_numbered(g, row, m.line);
  };
}

// The keys the asset and debt grids take alike: Alt+L, Alt+R, Enter on the description (the
// whole-text window), Alt+J, Alt+F5 and Ctrl+Enter (the remembered descriptions), Alt+Up,
// Alt+End and Alt+Down (the line clipboards). Nothing for a key that is none of them.
template <class R>
std::optional<bool> item_key(Ctx& x, RecordGrid<R>& g, const ItemLine<R>& m, size_t item_col, size_t line_col,
                             size_t desc_col, ui::Ui& ui, int key, browse::GridCursor& c) {
  const bool on_row = c.row < g.row_count();
  // The description member's width, used to pad text brought in by Alt+J and Alt+Down.
  const size_t width = width_of<R>(m.description_field);
  switch (key) {
    case k::ALT | 'L': {
      // Alt+L asks how many lines (0 to 9) to insert after the current one; 0 or Esc inserts none.
      if (!on_row) return true;
      int n = ask_count(ui, "Insere", "linhas após esse Item."_cps);
      size_t row = c.row;
      if (n > 0) insert_numbered(g, row, m.line, n);
      return true;
    }
    // Alt+R renumbers from the cursor, with the same prompt word for assets and debts.
    case k::ALT | 'R': return reorganize(ui, g, c, item_col, line_col, m.item, m.line, "Bens/dividas");
    case k::ENTER:
      if (!on_row || c.col != desc_col) return false;
      // Enter on the description opens the whole-text window. stored runs only when the text
      // changed, which restamps the CPF.
      if (description_window(ui, g.record(c.row).*m.description, "Discriminação"_cps)) g.stored(g.record(c.row));
      return true;
    case k::ALT | 'J': {
      // After a yes, Alt+J appends the cell clipboard to the description, with a space between
      // unless the description was empty, then pads the result to the field's width.
      if (!on_row || c.col != desc_col || browse::cell_clipboard().empty()) return true;
      if (!confirm(ui, {"Essa opção acrescenta os dados copiados com ALT M", " para o fim dessa descrição.Confirma?"_cps}))
        return true;
      R& r = g.record(c.row);
      std::string joined = std::string(RTRIM(r.*m.description));
      joined += (joined.empty() ? "" : " ") + browse::cell_clipboard();
      r.*m.description = base::PADR(joined, width);
      g.stored(r);
      return true;
    }
    // Alt+F5 and Ctrl+Enter pick and remember descriptions, together with their code, through the
    // shared helpers.
    case k::ALT | k::F5: aux_description(x, g, c, m.description, m.code); return true;
    case k::CTRL_ENTER:
      if (on_row) aux_remember_description(x, g.record(c.row).*m.description, g.record(c.row).*m.code);
      return true;
    case k::ALT | k::UP:
      if (on_row) {
        const R& r = g.record(c.row);
        // Alt+Up remembers the trimmed description followed by both year-end amounts in the amount
        // mask.
        line_clipboard().push_back(std::string(RTRIM(r.*m.description)) + " " + amount(r.*m.previous) + " " +
                                   amount(r.*m.current));
      }
      return true;
    case k::ALT | k::END: send_line_clipboard(ui); return true;
    case k::ALT | k::DOWN:
      // Alt+Down appends one new line per clipboard line, unwrapped, with that text as its
      // description.
      for (const std::string& l : clipboard_lines(ui, 0)) {
        g.append();
        R& r = g.record(g.row_count() - 1);
        r.*m.description = base::PADR(l, width);
      }
      return true;
    // nullopt tells the caller the key is not one of these, so common_keys gets it.
    default: return std::nullopt;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Family list (grid 3): dependants (41), alimony recipients (42), heirs (45).

int family(Ctx& x, bool paint_only) {
  using R = store::imp03::Record;
  namespace f = store::imp03;
  auto& d = x.o.d;
  // OPCIR_1 chooses the list; any option but 42 or 45 shows the dependants.
  const int option = x.o.OPCIR_1 == 42 || x.o.OPCIR_1 == 45 ? x.o.OPCIR_1 : 41;
  // Heirs exist only in a final declaration. Painting returns silently and entering shows the
  // error; Esc is returned either way.
  if (option == 45 && !x.final_declaration()) {
    if (!paint_only) x.c.ui.AVISOSN({"Preenchimento de Herdeiros só em declaracao Final"_cps}, base::BOX_ERROR);
    return k::ESC;
  }
  // The family is renumbered before it is shown.
  decl::number_family(d);
  if (option == 45 && !paint_only) {
    // Entering the heirs list while dependants exist (codes under 98) offers to turn them all into
    // heirs. Each gets code 100 and its CPF copied into CPFHERDE, and the family is renumbered.
    bool dependants = std::any_of(d.IMP03.begin(), d.IMP03.end(), [](const R& r) { return as_int(r.CODIDEPEN) < 98; });
    if (dependants && confirm(x.c.ui, {"Deseja transformar os dependentes em Herdeiros?",
                                       "Isso só deve ser feito se nenhum deles tenha os"_cps, "rendimentos declarados"})) {
      for (auto& r : d.IMP03)
        if (as_int(r.CODIDEPEN) < 98) {
          r.CODIDEPEN = Decimal(100);
          r.CPFHERDE = base::PADR(r.CPFDEPEN, width_of<store::imp03::Record>(store::imp03::CPFHERDE));
        }
      decl::number_family(d);
    }
  }
  // Code table 47 holds the relationship codes used by the check and the hints.
  CodeTable& codes = x.codes(47, "CODDEP", "DESCRICAO");
  std::vector<RecordColumn<R>> cols;
  if (option == 41 || option == 42) {
    RecordColumn<R> n{option == 41 ? "N." : "Nro", f::NRODEPEN, "@Z 99"};
    // The number is set by number_family, so it is shown but not typed.
    n.editable = false;
    cols.push_back(n);
    cols.push_back({option == 41 ? "Nome Completo do Dependente" : "Nome Completo do Alimentando", f::NOMEDEPEN, "@S34"});
    RecordColumn<R> code{"Cód"_cps, f::CODIDEPEN, "@Z 99"};
    code.check = [&x, &codes, option](R&, ui::Field& v) {
      int c = as_int(v.number);
      // For alimony recipients, any code other than 98 or 99 is replaced by 99 after the message
      // and then accepted.
      if (option == 42) {
        if (c != 98 && c != 99) {
          x.c.ui.AVISOSN({"Informe com 99 se alimentando no Brasil ", "ou com 98 se alimentando  no Exterior"});
          v.number = Decimal(99);
        }
        return true;
      }
      // For dependants, a code missing from the table, or any code of 98 or above, opens the pick
      // list; leaving it without a choice refuses.
      if (!codes.has(c) || c >= 98) {
        std::string chosen = x.pick("CODIDEPEN");
        if (chosen.empty()) return false;
        v.number = base::VAL(chosen);
      }
      return true;
    };
    // The relationship's description on the message line, while typed and once stored.
    if (option == 41) {
      code.hint = [&codes](const R& r) { return codes.shown(as_int(r.CODIDEPEN)); };
      code.after = [&x, &codes](R& r) { x.c.ui.message_line(codes.shown(as_int(r.CODIDEPEN))); };
    }
    cols.push_back(code);
    RecordColumn<R> born{"Nascim.", f::DATADEPEN, "@D"};
    born.check = [&x](R& r, ui::Field& v) {
      // dependant_age_warning weighs the birth date against the relationship code and the base
      // year. Any lines it returns are only shown.
      std::vector<std::string> w = decl::dependant_age_warning(as_int(r.CODIDEPEN), v.date, base::NANOANTER);
      if (!w.empty()) x.c.ui.AVISOSN(w);
      return true;  // the date is kept in every case
    };
    cols.push_back(born);
    RecordColumn<R> cpf{"CPF", f::CPFDEPEN, "@R 999.999.999-99"};
    cpf.check = [&x](R&, ui::Field& v) { return bool(ids::VAL_CPF(x.c.s.op, v.text, false)); };
    cols.push_back(cpf);
    if (option == 41) {
      RecordColumn<R> nit{"NIT/PIS", f::NITDEPEN, "@R 999.99999.99-9"};
      nit.check = [&x](R&, ui::Field& v) { return ids::VAL_NIT(x.c.s.op, v.text); };
      cols.push_back(nit);
      if (x.departure()) cols.push_back({"Sai", f::SAIUJUNT, "!"});
    }
  } else {
    cols.push_back({"Nome Completo do Herdeiro", f::NOMEDEPEN, "@S41"});
    RecordColumn<R> id{"CPF/CNPJ", f::CPFHERDE, "", 18};
    // Heirs take a CPF or CNPJ, rewritten in its stored form; the verdict decides.
    id.check = [&x](R&, ui::Field& v) {
      ids::Stored s = ids::CPFCGC1(x.c.s.op, v.text, false);
      v.text = base::PADR(s.value, v.text.size());
      return s.ok;
    };
    cols.push_back(id);
  }
  RecordGrid<R> g(d.IMP03, std::move(cols));
  // All three lists share IMP03 and split it by code: under 98 dependants, 98 and 99 alimony
  // recipients, 100 and above heirs.
  g.filter = [option](const R& r) {
    const int c = as_int(r.CODIDEPEN);
    return option == 41 ? c < 98 : option == 42 ? (c == 98 || c == 99) : c >= 100;
  };
  g.refresh();
  // The number column stays frozen in the numbered lists; the heirs list has no frozen column.
  g.frozen_columns = option == 45 ? 0 : 1;
  g.make_new = [&d, option]() {
    R r;
    r.CPF = d.vars.CPF;
    // A new alimony recipient starts with code 99 and a new heir with 100, so each passes its
    // list's filter.
    if (option == 42) r.CODIDEPEN = Decimal(99);
    if (option == 45) r.CODIDEPEN = Decimal(100);
    return r;
  };
  // Every stored value renumbers the family, so the numbers follow changes at once.
  g.stored = [&d](R& r) {
    r.CPF = d.vars.CPF;
    decl::number_family(d);
  };
  g.on_remove = [&x, &g, option](ui::Ui& ui, size_t row) {
    auto& dd = x.o.d;
    const size_t index = g.at(row);
    // member_items lists what else in the declaration belongs to this member by its IMP03 index.
    // When there is any, the question names it and says it is removed along with the member.
    decl::MemberItems items = decl::member_items(dd, index);
    if (items.any()) {
      if (!confirm(ui, {"Esse dependente tem "_cps + items.list(), "que também serão retirados. Exclui mesmo assim? "_cps}))
        return false;
    } else {
      const char* who = option == 41 ? "Dependente" : option == 42 ? "Alimentando" : "Herdeiro";
      if (!confirm(ui, {"Confirma a Exclusão desse "_cps + who + "?"})) return false;
    }
    decl::delete_family_member(dd, index);
    return true;
  };
  g.on_key = [&x, &g](ui::Ui& ui, int key, browse::GridCursor& c) { return common_keys(x, ui, key, c, g.row_count()); };
  const char* caption = option == 41 ? "   RELAÇÃO DOS DEPENDENTES " : option == 42 ? "   RELAÇÃO DOS ALIMENTANDOS" : "    RELAÇÃO DOS HERDEIROS ";
  return x.run(g, 3, paint_only, base::utf8_to_cp850(caption), {0, g.frozen_columns});
}

// ---------------------------------------------------------------------------------------
// Assets (grids 5, 8 zoom, 22 assets only)

int assets(Ctx& x, int grid, bool paint_only) {
  using R = store::imp04::Record;
  namespace f = store::imp04;
  auto& d = x.o.d;
  CodeTable& codes = x.codes(46, "CODBEM", "DESCBENS");
  CodeTable& countries = x.codes(60, "CODPAIS", "NOMPAIS");
  // Column titles use the previous year and the base year.
  const std::string prev = std::to_string(base::NANOANTES), year = std::to_string(base::NANOANTER);
  std::vector<RecordColumn<R>> cols;
  RecordColumn<R> desc{"Discriminação, data aquisição ou venda "_cps, f::I7_2, "@S40"};
  cols.push_back({"Item", f::I7_1, "@Z 999"});
  cols.push_back(desc);
  cols.push_back({"Em 31/12/" + prev, f::I7_3, kAmount});
  if (x.final_declaration() || x.departure()) {
    // A column with no field (-1) that shows the same date on every line and cannot be edited. In
    // a final declaration it is the partition date when DecJudi is "S", otherwise the deed date;
    // in a departure declaration it is the departure date.
    RecordColumn<R> when{x.final_declaration() ? " Data Partilha" : "Dt.Não Resid."_cps, -1, "", 14};
    const base::Date dt = x.final_declaration()
                              ? (RTRIM(d.vars.DecJudi) == "S" ? d.vars.DataParti : d.vars.DataLavra)
                              : d.vars.DataSaida;
    when.show = [dt](const R&) { return dt.DTOC(); };
    when.editable = false;
    cols.push_back(when);
  }
  cols.push_back({x.final_declaration() ? " Val. Transf. " : "Em 31/12/" + year, f::I7_4, kAmount});
  RecordColumn<R> code{"Cod", f::I7_5, "@Z 99"};
  cols.push_back(code);
  cols.push_back({"OK", f::JA_FEZ, "!"});
  cols.push_back({"Ext.", f::I7_7, "!"});
  cols.push_back({"País"_cps, f::I7_8, "@!"});
  cols.push_back({"Linha", f::I7_0, "@Z 9999"});
  cols.push_back({year + " Original", f::I7_9, kAmount});
  // The zoom swaps the first two columns, so Item and the description change places; desc_col and
  // item_col follow this below.
  if (grid == 8) std::swap(cols[0], cols[1]);  // the zoom shows the description first

  RecordGrid<R>* self = nullptr;
  for (auto& c : cols) {
    if (c.field == f::I7_5) {
      c.before = [&x, &self](R& r) {
        // Before the code is edited, a line that already has a code runs VEJA_IMOV for its IMP04
        // index. The after hook runs it again once a code is stored.
        if (!r.I7_5.is_zero()) VEJA_IMOV(x, size_t(&r - x.o.d.IMP04.data()));
        (void)self;
        return true;
      };
      // An unknown asset code opens the pick list; leaving it without a choice refuses.
      c.check = [&x, &codes](R&, ui::Field& v) {
        if (!codes.has(as_int(v.number))) {
          std::string chosen = x.pick("I7_5");
          if (chosen.empty()) return false;
          v.number = base::VAL(chosen);
        }
        return true;
      };
      c.after = [&x](R& r) { VEJA_IMOV(x, size_t(&r - x.o.d.IMP04.data())); };
    } else if (c.field == f::JA_FEZ) {
      c.check = [&x](R&, ui::Field& v) {
        std::string_view m = RTRIM(v.text);
        // OK takes blank, S, P or N. Anything else shows the legend and is stored blank, never
        // refused.
        if (m.empty() || m == "S" || m == "P" || m == "N") return true;
        x.c.ui.AVISOSN({"Marque nessa coluna com:", "Letra S dados totalmente preenchidos ",
                        "Letra P dados parcialmente preenchidos ", "Letra N nada foi preenchido"});
        v.text = " ";
        return true;
      };
    } else if (c.field == f::I7_7) {
      c.check = [&x](R&, ui::Field& v) {
        std::string_view m = RTRIM(v.text);
        // Ext. takes S, which prompts for the country, or blank. Anything else is explained and
        // stored blank.
        if (m == "S") x.c.ui.message_line("Informe no Campo ao lado o Código do País"_cps);
        if (m.empty() || m == "S") return true;
        x.c.ui.AVISOSN({"Marque com a letra S(sim) se o bem está no exterior"_cps,
                        "ou deixe em branco se está no Brasil.             "_cps});
        v.text = " ";
        return true;
      };
    } else if (c.field == f::I7_8) {
      c.check = [&x, &countries](R&, ui::Field& v) {
        // A blank or known country code passes. Otherwise the code is chosen from the pick list,
        // and leaving it without a choice refuses.
        if (!filled(v.text) || countries.has(as_int(base::VAL(v.text)))) return true;
        std::string chosen = x.pick("I7_8");
        if (chosen.empty()) return false;
        v.text = base::PADR(chosen, v.text.size());
        return true;
      };
    }
  }
  RecordGrid<R> g(d.IMP04, std::move(cols));
  self = &g;
  // The asset members in the order ItemLine expects: line, item, description, its field, code,
  // then the previous and current year-end values.
  const ItemLine<R> m{&R::I7_0, &R::I7_1, &R::I7_2, f::I7_2, &R::I7_5, &R::I7_3, &R::I7_4};
  numbered_lines(x, g, d.IMP04, m);
  const size_t desc_col = grid == 8 ? 0 : 1, item_col = grid == 8 ? 1 : 0;
  size_t line_col = 0;
  // Linha's position depends on the optional date column, so it is found by field.
  for (size_t i = 0; i < g.record_columns().size(); ++i)
    if (g.record_columns()[i].field == f::I7_0) line_col = i;
  // For the same reason, footers are placed by field. The label goes under the description,
  // wherever the zoom puts it.
  g.footer_texts = [&g, desc_col]() {
    std::vector<std::string> out(g.columns().size());
    out[desc_col] = "Totais";
    for (size_t i = 0; i < g.record_columns().size(); ++i) {
      int fld = g.record_columns()[i].field;
      if (fld == f::I7_3) out[i] = amount(total(g, &R::I7_3));
      if (fld == f::I7_4) out[i] = amount(total(g, &R::I7_4));
    }
    return out;
  };
  g.on_key = [&x, &g, m, item_col, line_col, desc_col](ui::Ui& ui, int key, browse::GridCursor& c) {
    const bool on_row = c.row < g.row_count();
    switch (key) {
      case k::ALT | k::F6: {
        // Alt+F6 runs the losses grid on top of this one.
        losses(x, false);
        return true;
      }
      case k::ALT | 'P': {
        if (!on_row) return true;
        const int code = as_int(g.record(c.row).I7_5);
        // Instalments are offered only for asset codes 1 to 19; other codes and the new line
        // ignore the key.
        if (code < 1 || code > 19) return true;
        if (!confirm(ui, {"Deseja lançar parcelas nesse imóvel?"_cps}, "Parcelas")) return true;
        // give_reference yields the asset's reference from its IMP04 index, and the instalments
        // grid shows that reference's rows.
        const int ref = decl::give_reference(x.o.d.IMP04, g.at(c.row));
        instalments(x, ref, false);
        return true;
      }
      case k::ALT | 'U': {
        if (!on_row) return true;
        const int fld = g.record_columns()[c.col].field;
        // Alt+U works only on the two year-end columns and the original value; elsewhere it is
        // refused.
        if (fld != f::I7_3 && fld != f::I7_4 && fld != f::I7_9) {
          ui.refuse();
          return true;
        }
        if (amount_from_months(x, g.record(c.row), fld)) g.stored(g.record(c.row));
        return true;
      }
      case k::ALT | 'Z': case k::ALT | 'X':
        return false;  // the forms switch to the zoomed grids
      default:
        if (std::optional<bool> done = item_key(x, g, m, item_col, line_col, desc_col, ui, key, c)) return *done;
        return common_keys(x, ui, key, c, g.row_count());
    }
  };
  int key = x.run(g, grid, paint_only, "DECLARAÇÃO DE BENS"_cps);
  return key;
}

// ---------------------------------------------------------------------------------------
// Debts (grids 6, 9 zoom, 23 debts only)

int debts(Ctx& x, int grid, bool paint_only) {
  using R = store::imp05::Record;
  namespace f = store::imp05;
  auto& d = x.o.d;
  CodeTable& codes = x.codes(48, "CODDIV", "DESCDIV");
  const std::string prev = std::to_string(base::NANOANTES), year = std::to_string(base::NANOANTER);
  std::vector<RecordColumn<R>> cols;
  cols.push_back({"Item", f::I8_1, "@Z 999"});
  cols.push_back({"Discriminação"_cps, f::I8_2, "@S40"});
  cols.push_back({"Em 31/12/" + prev, f::I8_3, kAmount});
  cols.push_back({"Em 31/12/" + year, f::I8_4, kAmount});
  cols.push_back({"Pago em " + year, f::I8_7, kAmount});
  RecordColumn<R> code{"Cod.", f::I8_5, "@Z 99"};
  code.check = [&x, &codes](R&, ui::Field& v) {
    if (codes.has(as_int(v.number))) return true;
    std::string chosen = x.pick("I8_5");
    if (chosen.empty()) return false;
    v.number = base::VAL(chosen);
    return true;
  };
  cols.push_back(code);
  cols.push_back({"Linha", f::I8_0, "@Z 9999"});
  cols.push_back({year + " original", f::I8_6, kAmount});
  if (grid == 9) std::swap(cols[0], cols[1]);
  RecordGrid<R> g(d.IMP05, std::move(cols));
  const ItemLine<R> m{&R::I8_0, &R::I8_1, &R::I8_2, f::I8_2, &R::I8_5, &R::I8_3, &R::I8_4};
  numbered_lines(x, g, d.IMP05, m);
  // Debts have no optional column, and the zoom swaps only the first two, so Linha stays at 6 and
  // the amounts stay at 2 to 4.
  const size_t item_col = grid == 9 ? 1 : 0, line_col = 6, desc_col = grid == 9 ? 0 : 1;
  g.footer_texts = [&g, desc_col]() {
    std::vector<std::string> out(g.columns().size());
    out[desc_col] = "Totais";
    out[2] = amount(total(g, &R::I8_3));
    out[3] = amount(total(g, &R::I8_4));
    out[4] = amount(total(g, &R::I8_7));
    return out;
  };
  g.on_key = [&x, &g, m, item_col, line_col, desc_col](ui::Ui& ui, int key, browse::GridCursor& c) {
    if (std::optional<bool> done = item_key(x, g, m, item_col, line_col, desc_col, ui, key, c)) return *done;
    return common_keys(x, ui, key, c, g.row_count());
  };
  return x.run(g, grid, paint_only, "DÍVIDAS E ONUS REAIS"_cps);
}

// ---------------------------------------------------------------------------------------
// Notes (grid 11)

int notes(Ctx& x, bool paint_only) {
  using R = store::imp11::Record;
  namespace f = store::imp11;
  auto& d = x.o.d;
  std::vector<RecordColumn<R>> cols;
  cols.push_back({"           Notas e observações"_cps, f::OBSERV, "@S75", 75});
  RecordGrid<R> g(d.IMP11, std::move(cols));
  g.make_new = [&d]() {
    R r;
    r.CPF = d.vars.CPF;
    return r;
  };
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    return true;
  };
  // Notes insert before the line.
  auto insert_before = [&g](size_t row, int count) {
    const size_t pos = g.at(row);
    for (int n = 0; n < count; ++n) g.rows().insert(g.rows().begin() + long(pos), g.make_new());
    g.refresh();
  };
  g.on_insert = [insert_before](ui::Ui& ui, size_t& row) {
    if (!confirm(ui, {"Insere uma linha ANTES desse Item?"}, "Insere linha")) return false;
    insert_before(row, 1);
    return true;
  };
  // Enter on a finding of the check leaves the notes for the form where it is corrected: the
  // grid ends as the function key of that form would end it.
  int jump = 0;
  // Enter ends the grid only when the line under the cursor has set a jump.
  g.on_leaves = [&jump](int key) { return key == k::ENTER && jump > 0; };
  g.on_key = [&x, &g, insert_before, &jump](ui::Ui& ui, int key, browse::GridCursor& c) {
    switch (key) {
      case k::ENTER: {
        if (c.row >= g.row_count()) return false;
        const R& r = g.record(c.row);
        const int page = int(r.PAGINA.whole());
        const bool separator = std::string_view(r.OBSERV).substr(0, 2) == "+-";
        // A line jumps only when it carries a check code, is not a "+-" separator and names a page
        // from 1 to 17; otherwise Enter edits it.
        jump = !r.CODERR.is_zero() && !separator && page >= 1 && page <= 17 ? page : 0;
        return false;
      }
      case k::ALT | 'L': {
        if (c.row >= g.row_count()) return true;
        int n = ask_count(ui, "Insere", "linhas após esse Item."_cps);
        // New lines after the current one are inserted before the next line; on the last line they
        // are appended instead.
        if (n > 0 && c.row + 1 < g.row_count()) insert_before(c.row + 1, n);
        else
          for (int i = 0; i < n; ++i) g.append();
        return true;
      }
      case k::ALT | k::UP:
        if (c.row < g.row_count()) line_clipboard().push_back(std::string(RTRIM(g.record(c.row).OBSERV)));
        return true;
      case k::ALT | k::END: send_line_clipboard(ui); return true;
      case k::ALT | k::DOWN:
        // Notes lines from the clipboard are cut at 62 characters and padded to OBSERV's width.
        for (const std::string& l : clipboard_lines(ui, 62)) {
          g.append();
          auto& r = g.record(g.row_count() - 1);
          r.OBSERV = base::PADR(l, width_of<store::imp11::Record>(store::imp11::OBSERV));
        }
        return true;
      default: return common_keys(x, ui, key, c, g.row_count());
    }
  };
  const int key = x.run(g, 11, paint_only, "");
  if (key != k::ENTER || jump == 0) return key;
  // Pages 1 to 11 return F1 to F11, so page 5 gives F5; pages 12 to 17 all return F12.
  return jump <= 11 ? k::F(jump) : k::F12;  // the rural forms through the rural annex's key
}

// ---------------------------------------------------------------------------------------
// Losses to carry (grid 13): PREJVEN1 follows their total.

int losses(Ctx& x, bool paint_only) {
  using R = store::imp14::Record;
  namespace f = store::imp14;
  auto& d = x.o.d;
  std::vector<RecordColumn<R>> cols;
  cols.push_back({"Origem do Prejuizo", f::DESCRICAO, "@S30"});
  cols.push_back({"Prejuizo", f::PREJUIZO, kAmount});
  RecordGrid<R> g(d.IMP14, std::move(cols));
  // PREJVEN1 becomes the sum of PREJUIZO over every IMP14 row. It is set on entry, after each
  // deletion and on leaving, not on each stored value.
  auto settle = [&d]() {
    Decimal t;
    for (const auto& r : d.IMP14) t = t + r.PREJUIZO;
    d.vars.PREJVEN1 = t;
  };
  settle();
  g.make_new = [&d]() {
    R r;
    r.CPF = d.vars.CPF;
    return r;
  };
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.footer_texts = [&g]() { return std::vector<std::string>{"Total.....", amount(total(g, &R::PREJUIZO))}; };
  g.on_remove = [&g, settle](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    settle();
    return true;
  };
  g.on_key = [&x, &g](ui::Ui& ui, int key, browse::GridCursor& c) { return common_keys(x, ui, key, c, g.row_count()); };
  const int key = x.run(g, 13, paint_only, "");
  settle();
  return key;
}

// ---------------------------------------------------------------------------------------
// Heirs' shares (grid 21) and property instalments (grid 27) of the asset with reference
// `reference` (IMP20 rows: shares carry the heir's CPF/CNPJ, instalments do not).

int heirs_shares(Ctx& x, int reference, bool paint_only) {
  using R = store::imp20::Record;
  namespace f = store::imp20;
  auto& d = x.o.d;
  std::vector<RecordColumn<R>> cols;
  RecordColumn<R> name{"Nome Completo", f::NOMEDEPEN, "@S41"};
  name.editable = false;
  cols.push_back(name);
  cols.push_back({"Perct.", f::PERCENT, "@Z 999.99"});
  RecordGrid<R> g(d.IMP20, std::move(cols));
  // Shares are this reference's IMP20 rows that carry an heir's CPF/CNPJ.
  g.filter = [reference](const R& r) { return as_int(r.REFEREN) == reference && filled(r.CPFHERDE); };
  g.refresh();
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.on_key = [&x, &g](ui::Ui& ui, int key, browse::GridCursor& c) {
    // Down on the last share is consumed, so no new line opens.
    if (key == k::DOWN && c.row + 1 >= g.row_count()) return true;  // the shares are one per heir
    return common_keys(x, ui, key, c, g.row_count());
  };
  return x.run(g, 21, paint_only, "");
}

int instalments(Ctx& x, int reference, bool paint_only) {
  using R = store::imp20::Record;
  namespace f = store::imp20;
  auto& d = x.o.d;
  std::vector<RecordColumn<R>> cols;
  cols.push_back({"Data", f::DATPARCE, "@D"});
  cols.push_back({"Valor", f::VALPARCE, kAmount});
  cols.push_back({"Observacao", f::NOMEDEPEN, "@S20"});
  cols.push_back({"Ok", f::PARCELAN, ""});
  // Shown ordered by date: this asset's instalment rows are sorted among their own places.
  {
    // Collects this asset's instalment rows together with their places in IMP20.
    std::vector<size_t> at;
    std::vector<R> mine;
    for (size_t i = 0; i < d.IMP20.size(); ++i)
      if (as_int(d.IMP20[i].REFEREN) == reference && !filled(d.IMP20[i].CPFHERDE)) {
        at.push_back(i);
        mine.push_back(d.IMP20[i]);
      }
    // Dated rows come first, ordered by day number, and undated rows follow; stable_sort keeps
    // equal rows in their order. Dates 10/03, blank, 05/01 become 05/01, 10/03, blank.
    std::stable_sort(mine.begin(), mine.end(), [](const R& a, const R& b) {
      if (a.DATPARCE.empty() != b.DATPARCE.empty()) return b.DATPARCE.empty();
      return !a.DATPARCE.empty() && a.DATPARCE.days() < b.DATPARCE.days();
    });
    // The sorted rows go back into the same places, so other IMP20 rows do not move.
    for (size_t i = 0; i < at.size(); ++i) d.IMP20[at[i]] = mine[i];
  }
  RecordGrid<R> g(d.IMP20, std::move(cols));
  // Instalments are this reference's rows without an heir's id, the complement of the shares.
  g.filter = [reference](const R& r) { return as_int(r.REFEREN) == reference && !filled(r.CPFHERDE); };
  g.refresh();
  // New instalments carry the reference, so they pass the filter.
  g.make_new = [&d, reference]() {
    R r;
    r.CPF = d.vars.CPF;
    r.REFEREN = Decimal(reference);
    return r;
  };
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    return true;
  };
  g.on_key = [&x, &g](ui::Ui& ui, int key, browse::GridCursor& c) { return common_keys(x, ui, key, c, g.row_count()); };
  return x.run(g, 27, paint_only, "Parcelas");
}

}  // namespace kardo::entry
