// The selection grid (SELECIONA): a list over a table — the register, LISNOME — with a mark
// column (IMPRE) the operator sets to "S" line by line, so that a batch job (deleting several
// declarations, exporting, importing, printing) takes the marked rows. Each mark is written
// into its record under the record's lock, so the batch that follows (and another terminal)
// reads it from the table; marking or clearing every row takes the table's file lock.
//
// Keys: "S" or "N" (either case) on any column marks or clears the row and moves down; Space
// toggles; Enter edits the mark cell; Alt with "+" marks every row listed (those `markable`
// accepts), "-" or Alt with "-" clears every mark; F1/F2/F3 switch to the orders given; Esc
// ends (as do the other keys that leave a grid). Leaving counts the rows marked "S".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browse/grid.h"
#include "store/session.h"

namespace kardo::browse {

struct SelectColumn {
  std::string title;
  std::string field;  // the field shown; the mark field names the mark column
  int width = 0;      // 0: the field's width (at least the title's)
  // A computed cell (a count, an amount) instead of the field; the table is on the row.
  std::function<std::string(xbase::Table&)> text;
};

struct SelectOptions {
  GridOptions grid;              // window, caption (the command's title), hint
  std::vector<SelectColumn> columns;
  std::string mark = "IMPRE";    // the mark field (C 1)
  std::string mark_title = "Sel";  // the title of the mark column when `columns` has none
  // Rows listed (the table positioned on each); empty: every row that is not deleted.
  std::function<bool(xbase::Table&)> listed;
  // Rows Alt+"+" marks; empty: every row listed.
  std::function<bool(xbase::Table&)> markable;
  // Every mark of the table (listed or not) set to "N" before the grid shows.
  bool clear_first = false;
  // The index orders F1, F2 and F3 switch to (0: none for that key); the list starts in the
  // table's active order, which is put back on leaving.
  int orders[3] = {0, 0, 0};
};

struct SelectResult {
  int key = 0;     // the key that ended the grid (Esc usually); Esc at once when nothing listed
  size_t rows = 0;  // rows listed: 0 lets the caller say there is nothing to select
  int marked = 0;  // rows listed and marked "S" on leaving
};

// Runs the selection over the table open in `slot` (opened with ABERTURA when it is not).
// The hint, when the options give none, lists the keys. A table that cannot be opened gives
// key Esc and nothing listed (the open's own message has been shown).
SelectResult SELECIONA(ui::Ui& ui, store::Session& s, int slot, const SelectOptions& options);

// Sets every mark of the table in `slot` to `mark` under its file lock (waiting for it as
// FIL_LOCK does); false when the lock or a write failed (marks already written stay).
bool set_all_marks(store::Session& s, int slot, std::string_view mark, const std::string& field = "IMPRE",
                   const std::function<bool(xbase::Table&)>& which = {});

}  // namespace kardo::browse
