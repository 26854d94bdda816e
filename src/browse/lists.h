// Look-up lists: the pop-up browse (HBROWSE) over a table, and the lists shown for the field
// being edited (GERAL, GERAL2), each defined by the asking field's name: the table, the columns
// (title, field, mask), the rectangle and what Enter hands back.
//
// The browse is one engine for every list (and the item grids): rows in the table's active
// order, arrows, pages, first and last row, panning over columns, a mouse click moving to
// the row clicked, the wheel scrolling, F1/F2/F3 switching to order 2, 1, 3, and, for the
// lists that allow it, a typed character seeking the nearest row whose key begins with it.
// The seek key is upper-cased the way index keys are (ASCII letters only), so it meets the keys
// of UPPER(...) indexes as they are stored.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::browse {

struct BrowseColumn {
  BrowseColumn(std::string title, std::string field, std::string mask = {}, int cut = 0)
      : title(std::move(title)), field(std::move(field)), mask(std::move(mask)), cut(cut) {}
  std::string title;
  std::string field;  // the table's field shown
  std::string mask;   // display mask ("@S30", "@R 999.999.999-99", "@Z 99"); empty: the field as stored
  int cut = 0;        // show only the first `cut` characters (0: all)
  // A computed column instead of a field (`width` cells).
  std::function<std::string(xbase::Table&)> value;
  int width = 0;
};

// A key handed to the caller of a browse with the table on the row under the cursor; true
// when the caller handled it (F6 the taxpayer's details, F11 the pending errors). The table
// may be moved: the browse goes back to its row afterwards.
using BrowseKeyHook = std::function<bool(int key, xbase::Table& t)>;

struct BrowseOptions {
  term::Rect rect{8, 6, 21, 70};
  bool seek_by_character = false;  // a typed character seeks in order 1 (digits) or 2
  std::vector<std::string> footers;
  BrowseKeyHook on_key;            // called with every key before the browse's own handling
  // Colour pairs of the rows and of the cursor row; empty: COR_CLI_HE and COR_ESC_CL (COR_2_CLI
  // for the cursor when those two are equal).
  std::string row_colour, cursor_colour;
};

// The browse over table `t` (its active order) inside `rect`; the record chosen with Enter,
// nullopt on Esc or Ctrl+Enter. The table is left on the chosen (or last current) row.
std::optional<uint32_t> HBROWSE(ui::Ui& ui, xbase::Table& t, const std::vector<BrowseColumn>& columns,
                                const BrowseOptions& options);

// One value Enter hands back: `name` (empty: the asking field's name without "M->") takes the
// chosen row's `field`, cut to `cut` characters when not 0.
struct ListPut {
  std::string name;
  std::string field;
  size_t cut = 0;
};

// A list definition.
struct ListDefinition {
  std::vector<std::string> asking;  // the field names that show it
  int slot = 0;                     // the table's number (opened when not open)
  int order = 0;                    // the order to show it in; 0: as it is
  bool keep_row = false;            // in that order it opens on the table's row, not the first
  std::vector<BrowseColumn> columns;
  term::Rect rect{8, 6, 21, 70};
  std::vector<ListPut> puts;        // what Enter hands back
  bool close_after = false;         // the table is closed after the choice
  bool seek = false;                // a typed character seeks (besides the fields that always do)
  bool gains_colours = false;       // rows COR_1_CLI, cursor COR_GET (the capital-gains lists)
  // The rows shown, as a filter set on the table while the list is up and removed afterwards;
  // empty: every row (and a filter the caller set stays as it is).
  xbase::Table::Predicate rows;
  // The footers, computed over the rows shown before the list opens; empty: none.
  std::function<std::vector<std::string>(xbase::Table&)> footers;
};

// The definition of the list for an asking field (case ignored; "M->" kept as written), or
// nullptr when the field has no list.
const ListDefinition* list_for(std::string_view asking);

// The state of the service: PROG, set while a list is up.
struct LookupState {
  bool PROG = false;
};

// What a call of GERAL brings besides the asking field.
struct ListCall {
  std::string_view editing;  // the field being edited, when it differs from the asking field
  int mode = 0;              // 1: the short register list for "M->CPF" and "M->NOMECONTR"
  BrowseKeyHook on_key;      // keys the caller handles (F6, F11; Ctrl+G and Insert of the gains list)
  // The declaration's values the capital-gains lists read: the kind of asset being chosen
  // ("M->TIPO_BEM"; for kind 2 only operations with the same BEMBRASIL) and the exempt gains
  // carried from the operations ("M->I3_04" opens only when their sum is not zero).
  int TIPO_BEM = 0;
  std::string BEMBRASIL;
  base::Decimal I3_04GCPVC, I3_04UNICC, I3_04REDUC;
};

// GERAL for an asking field: shows its list and returns the values Enter hands back (names of
// the definition's `puts`, values as stored, trailing blanks cut); nullopt when the field has
// no list, a list is already up, the table cannot be opened, or the operator left.
//
// Mode 1 with "M->CPF" or "M->NOMECONTR" shows the short register list (name, CPF, status
// description) of the register in slot 9, handing back CPF and NOMECONTR.
// `editing` names the field being edited when it differs from the asking field: with the
// state field "M->UF" the municipality list is titled "Nome dos Estados", and a row that reads
// as a state ("SP - São Paulo": two letters, a blank, a "-") hands back UF alone. A hyphenated
// town ("Sem-Peixe") is a town, not a state.
//
// The register of the current folder (slot 9) with "M->CPF", "M->CPF1", "M->CPF2",
// "M->NOMECONTR", "M->DIRCONJU" or "M->CPFEMAIL" (mode 0) is the register list of GERAL1,
// handing back CPF and NOMECONTR, CPF1, CPF2, CPFCONJU (from "M->DIRCONJU"), or CPF and EMAIL.
// "M->CGCPAGADOR" lists only the income rows of legal entities (I1_1 "J"); "M->TIPO_BEM" the
// capital-gain operations of the kind asked (handing back the operation's key BEM_NRO,
// RVAR_NRO, DAY_TRADE); "M->I3_04" is a view of the operations of kinds 1 to 3 (Enter hands
// back nothing). Both show the totals of their amount columns as footers.
std::optional<std::map<std::string, std::string>> GERAL(ui::Ui& ui, store::Session& s, LookupState& state,
                                                         std::string_view asking, const ListCall& call);
std::optional<std::map<std::string, std::string>> GERAL(ui::Ui& ui, store::Session& s, LookupState& state,
                                                         std::string_view asking, std::string_view editing = {},
                                                         int mode = 0);

// The register list of the current folder (slot 9, opened when not open): name (21
// characters), CPF, status description, rural annex, model, tax to pay or refund, cash-flow
// index, the number and value of the quota, carnê-leão, capital-gain and variable-income DARFs
// and the operator, with the totals as footers (declarations, % simplified, % complete, rural
// annexes, simplified count). A digit seeks in CPF order, a letter in name order; F1, F2, F3
// switch to name, CPF, status order; `on_key` sees every key first (F6, F11). Enter hands
// back CPF and NOMECONTR.
//
// GERAL1 shows it in CPF order, GERAL4 in status order, GERAL5 in name order. Afterwards the
// register is left in CPF order, except after GERAL1, which leaves it in name order.
std::optional<std::map<std::string, std::string>> GERAL1(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key = {});
std::optional<std::map<std::string, std::string>> GERAL4(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key = {});
std::optional<std::map<std::string, std::string>> GERAL5(ui::Ui& ui, store::Session& s, LookupState& state,
                                                          const BrowseKeyHook& on_key = {});

// GERAL3: the folder list for the transfer of declarations (asking field "M->ORIGEM"). DIRETOR
// comes as stored, relative to the data folder when inside it: store::folder_in_use resolves it.
std::optional<std::map<std::string, std::string>> GERAL3(ui::Ui& ui, store::Session& s, LookupState& state);

// GERAL2: the list of a field preset by the caller; the code chosen (the first value the list
// hands back), "" when none.
std::string GERAL2(ui::Ui& ui, store::Session& s, LookupState& state, std::string_view asking);

}  // namespace kardo::browse
