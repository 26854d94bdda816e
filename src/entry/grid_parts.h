// What the declaration grids share: the context of a run, the code tables they check
// against, the pick lists, the checks used by several grids, and one grid function per
// family of grids (grids.cpp dispatches on the grid number).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "browse/grid.h"
#include "decl/screens.h"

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
};

struct Ctx {
  Ctx(decl::ScreenContext& c, decl::OpenDeclaration& o) : c(c), o(o) {}
  decl::ScreenContext& c;
  decl::OpenDeclaration& o;
  std::map<int, CodeTable> tables;

  // The code table in `slot` (its code field, description field, and TIPO when it has one).
  CodeTable& codes(int slot, const char* code_field, const char* desc_field);
  // The pick list of an asking field (GERAL2): the code chosen, "" when none.
  std::string pick(const char* asking);
  // Runs (or only paints) a grid in grid number `grid`'s window.
  int run(browse::GridModel& g, int grid, bool paint_only, const std::string& caption, browse::GridCursor start = {});
  bool final_declaration() const;
  bool departure() const;
};

// Keys every declaration grid takes the same way: Alt+W saves the declaration, Alt+K says
// there is no system calculator here.
bool common_keys(Ctx& x, ui::Ui& ui, int key, browse::GridCursor& c, size_t rows);

// The identifier cell of a payment (" CPF/CNPJ/NIT") by the payment's code.
bool payee_id_check(Ctx& x, int code, ui::Field& v);

// The person number of a payment ("Nr"): the list shown before editing, the check on leaving.
bool person_number_before(Ctx& x, store::imp06::Record& r);
bool person_number_check(Ctx& x, store::imp06::Record& r, ui::Field& v);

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
