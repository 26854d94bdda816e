// What the declaration grids share: the context of a run, the code tables they check
// against, the pick lists, the checks used by several grids, and one grid function per
// family of grids (grids.cpp dispatches on the grid number).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browse/grid.h"
#include "screens/decl/screens.h"
#include "screens/entry/monthly.h"
#include "screens/entry/record_grid.h"

namespace kardo::entry {

// A reference code table read once per grid run: code → description and kind (TIPO).
struct CodeTable {
  struct Row {
    std::string description;
    int tipo = 0;
  };
  std::map<int, Row> rows;
  bool loaded = false;  // false: the table could not be opened (every code passes)
  bool has(int code) const { return !loaded || rows.count(code) > 0; }
  const Row* find(int code) const {
    auto it = rows.find(code);
    return it == rows.end() ? nullptr : &it->second;
  }
  // What the message line shows for a code cell: "10 - Médicos no Brasil."; empty for code 0
  // or a code the table lacks.
  std::string shown(int code) const;
};

struct Ctx {
  Ctx(decl::ScreenContext& c, decl::OpenDeclaration& o) : c(c), o(o) {}
  decl::ScreenContext& c;
  decl::OpenDeclaration& o;
  std::map<int, CodeTable> tables;
  // The grid hosted by a form that drew the frame and title (EDITA/MOSTRA `in_form`); the
  // grids opened from inside it (losses, heirs' shares, instalments) keep their own windows.
  int hosted = 0;
  // Runs after each change the hosted grid makes to its rows (EDITA's `changed`).
  std::function<void()> changed;

  // The code table in `slot` (its code field, description field, and TIPO when it has one).
  CodeTable& codes(int slot, const char* code_field, const char* desc_field);
  // The pick list of an asking field (GERAL2): the code chosen, "" when none.
  std::string pick(const char* asking);
  // Runs (or only paints) a grid in grid number `grid`'s window (framed with `caption`), or
  // inside the hosting form's frame when it is the `hosted` grid.
  int run(browse::GridModel& g, int grid, bool paint_only, const std::string& caption, browse::GridCursor start = {});
  bool final_declaration() const;
  bool departure() const;
};

// Keys every declaration grid takes the same way: Alt+W saves the declaration. (Alt+K, the
// calculator, is the grid engine's, as Alt+S.)
bool common_keys(Ctx& x, ui::Ui& ui, int key, browse::GridCursor& c, size_t rows);

// The last month a final declaration may receive or pay in (the month of the partition by
// court decision or of the deed); 12 otherwise.
int last_month(Ctx& x);
// The monthly values window over twelve members of a line (null: a month kept only while the
// window is up); the members take the months typed; returns the total for the line (the
// line's own amount when no month held or was given a value).
base::Decimal months_into(Ctx& x, const std::array<base::Decimal*, 12>& fields, const MonthlyOptions& options);
// The payment's limits by code (the tax engine's FDOAPAG on the stored row).
void payment_limits(Ctx& x, store::imp06::Record& r);

// The auxiliary lists: Alt+F1/F4/F5 show the remembered lines ("AuxFon" paying sources,
// "AuxPag" payees, "AuxBens" descriptions) and hand back the one chosen; Ctrl+Enter remembers
// a line (field → value) in table `slot` (74, 53, 52) unless the same line is there already.
std::optional<std::map<std::string, std::string>> aux_pick(Ctx& x, const char* list);
bool aux_remember(Ctx& x, int slot, const std::vector<std::pair<std::string, std::string>>& values);

// The remembered descriptions of the asset and debt grids (form 5's and the rural ones).
// Alt+F5: the description chosen fills the line under the cursor, or a new line when the
// cursor is on the append row, and its code fills `code` (when the grid has one and the list's
// code is not zero). False when nothing was chosen or no line could be added.
template <class R>
bool aux_description(Ctx& x, RecordGrid<R>& g, browse::GridCursor& c, std::string R::*description,
                     base::Decimal R::*code = nullptr) {
  auto v = aux_pick(x, "AuxBens");
  if (!v) return false;
  if (c.row >= g.row_count()) {
    if (!g.append()) return false;
    c.row = g.row_count() - 1;
  }
  R& r = g.record(c.row);
  size_t width = 0;
  r.visit([&](std::string_view, auto i, auto& m) {
    if constexpr (std::is_same_v<std::decay_t<decltype(m)>, std::string>)
      if (&m == &(r.*description)) width = width_of<R>(int(i));
  });
  r.*description = base::PADR((*v)["DESCRICAO"], width);
  if (code && base::VAL((*v)["CODIGO"]) != base::Decimal()) r.*code = base::VAL((*v)["CODIGO"]);
  if (g.stored) g.stored(r);
  return true;
}
// Ctrl+Enter: the line's description (and code) remembered in the list; nothing for a blank one.
bool aux_remember_description(Ctx& x, std::string_view description, const base::Decimal& code);

// Alt+=: row `row` of grid `g` as a form, every editable cell a labelled field with the
// column's own check; what changed is stored as the grid stores it.
void line_form(Ctx& x, browse::GridModel& g, size_t row, const std::string& caption);

// The identifier cell of a payment (" CPF/CNPJ/NIT") by the payment's code.
bool payee_id_check(Ctx& x, int code, ui::Field& v);

// The person number of a payment ("Nr"): the list shown before editing, the check on leaving.
bool person_number_before(Ctx& x, store::imp06::Record& r);
bool person_number_check(Ctx& x, store::imp06::Record& r, ui::Field& v);
// The message line while the number is typed ("" when the payment names no one).
std::string person_number_hint(Ctx& x, const store::imp06::Record& r);

// VE_RELDEP with its screen part: the CPF looked up in the family list `list` (1 dependants,
// 2 alimony recipients); absent or empty, the pick list of that list. The CPF that names a
// member of the list, or nullopt when none was chosen (the field keeps the cursor).
std::optional<std::string> VE_RELDEP(Ctx& x, std::string_view cpf, int list);

int income(Ctx& x, int grid, bool paint_only);
int family(Ctx& x, bool paint_only);
int assets(Ctx& x, int grid, bool paint_only);
int debts(Ctx& x, int grid, bool paint_only);
int notes(Ctx& x, bool paint_only);
int losses(Ctx& x, bool paint_only);
int heirs_shares(Ctx& x, int reference, bool paint_only);
int instalments(Ctx& x, int reference, bool paint_only);

// VEJA_IMOV: the details window of asset row `index` (by its code and the code's kind).
void VEJA_IMOV(Ctx& x, size_t index);

}  // namespace kardo::entry
