// The grid engine (CL5BROWSE): a scrolling table of rows, one column per value, edited in
// place. Every table-editing screen is a configuration of it: a GridModel says what the rows
// and cells are, how a cell is edited and checked (DOGET's editor and check), how a value is
// stored (F_TROCA), how a line is appended (ADIC_REG), inserted or deleted, and which extra
// keys the configuration handles. The engine does the rest: drawing, moving and scrolling
// (with the Ctrl variants), frozen leading columns, append mode below the last row, the
// mouse, the cell clipboard (Alt+M, Alt+C) and the system clipboard, the calculator (Alt+S)
// and leaving with the key that ends the grid.
//
// Append mode: the row below the last one is a blank row that exists only on the screen; a
// value stored there first appends the line (the model fills its linking fields), so moving
// up out of an unfinished new line leaves nothing behind. An empty grid starts in it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/keys.h"
#include "ui/field.h"
#include "ui/ui.h"

namespace kardo::browse {

struct GridColumn {
  std::string title;
  int width = 0;          // cells shown (at least the title's width is used)
  bool editable = true;   // false: the cursor may stand on it, Enter says why not (message)
  std::string refusal;    // the message of a cell that cannot be edited; empty: a refusal tone
  bool numeric = false;   // takes the calculator's result (Alt+S) and Alt+C of a number
};

// Where the cursor stands: the row (row_count() is the append row) and the column.
struct GridCursor {
  size_t row = 0;
  size_t col = 0;
};

class GridModel {
 public:
  virtual ~GridModel() = default;

  virtual const std::vector<GridColumn>& columns() const = 0;
  // Leading columns that stay in place while scrolling sideways and are never entered.
  virtual size_t frozen() const { return 0; }
  virtual size_t row_count() const = 0;
  // The cell as shown, any width (the engine pads or cuts to the column).
  virtual std::string cell(size_t row, size_t col) const = 0;
  // Lines under the rows (totals), one text per column; empty: none.
  virtual std::vector<std::string> footers() const { return {}; }

  // DOGET: the editor of a cell, holding its current value and mask; `valid` is the column's
  // check (it may keep the cursor in the cell or replace the value). nullopt: not editable.
  // `row` may be row_count() (the append row): the value is then that of a blank line.
  virtual std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) = 0;
  // Runs before the cell is edited (a details window, a pick list); false: no editing.
  virtual bool before_edit(ui::Ui&, size_t /*row*/, size_t /*col*/) { return true; }
  // F_TROCA: stores the edited value into the row; false when it could not be written (the
  // old value stays). Called after `valid` accepted the value.
  virtual bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& value) = 0;
  // ADIC_REG: a new line at the end with its linking fields; false when none can be added.
  virtual bool append() { return false; }
  // Ins on `row`: true when lines changed; `row` tells where the cursor goes.
  virtual bool insert(ui::Ui&, size_t& /*row*/) { return false; }
  // Del on an existing row, with its confirmations; true when deleted.
  virtual bool remove(ui::Ui&, size_t /*row*/) { return false; }
  // Keys of the configuration (Alt+R, Alt+U, Alt+P, …) before the engine's own; true when
  // handled. The cursor may be moved (rows inserted or deleted).
  virtual bool key(ui::Ui&, int /*key*/, GridCursor&) { return false; }
  // True for the keys that leave the grid besides the usual ones.
  virtual bool leaves(int /*key*/) const { return false; }
  // The text of a cell for the clipboards (Alt+M, Alt+Up); empty: nothing to copy.
  virtual std::string copy_text(size_t row, size_t col) const;
};

struct GridOptions {
  term::Rect rect{3, 0, 21, 79};  // the frame; rows and columns inside it
  std::string caption;
  std::string hint;               // on the message line while the grid is up
  bool frame = true;
  // Only paint the grid and return (MOSTRA before a form enters it).
  bool paint_only = false;
  GridCursor start;
  // PgUp/PgDn with no page left that way leave the grid (the form loop goes to the previous
  // or next form); false: they go to the first or last row instead (lists, selections).
  bool page_leaves = true;
};

// The cell clipboard of the grids (Alt+M copies a cell into it, Alt+C pastes it).
std::string& cell_clipboard();

// The keys that leave every grid: Tab, Shift+Tab, Esc, F1 … F12, Alt+F2, Alt+F3, Alt+F7,
// and Alt+letters (the top bar), except the Alt keys the engine itself uses.
bool leaves_grid(int key);

// CL5BROWSE: runs the grid until a key leaves it; returns that key (0 for paint_only).
// `cursor`, when given, receives where the cursor stood.
int CL5BROWSE(ui::Ui& ui, GridModel& model, const GridOptions& options, GridCursor* cursor = nullptr);

// --- the array grid (MBROWSE) ---

// A two-dimensional list of texts: rows (months 1–12 and a total row 13 in the monthly
// grids), columns with their masks. Editing a cell converts its text to a number, stores it
// through `changed` (which recomputes the totals row and the owner's figures).
struct ArrayGrid {
  std::vector<std::string> titles;
  std::vector<int> widths;
  std::vector<std::vector<std::string>> cells;  // [row][col], as shown
  std::vector<bool> editable_rows;              // empty: every row but the last
  // Empty: every column but the first. May change while the grid runs (the owner's key
  // freeing a column); the engine reads it before each edit.
  std::vector<bool> editable_cols;
  // The message of a column that cannot be typed in ("Digite o valor na coluna E-Social");
  // empty or missing: a refusal tone.
  std::vector<std::string> refusals;
  std::string mask = "@Ez 9999,999.99";
  // The value typed into cells[row][col]; false refuses it (the old value stays).
  std::function<bool(size_t row, size_t col, const base::Decimal& value)> changed;
  // The number shown in a cell (for its editor); default: parsed from the text.
  std::function<base::Decimal(size_t row, size_t col)> value;
  // Keys of the owner (Alt+L, Alt+B): true when handled.
  std::function<bool(int key, GridCursor&)> on_key;
};

// MBROWSE: runs the array grid in `options.rect` until Esc, Tab, Shift+Tab or a function key;
// `cursor`, when given, receives where the cursor stood (an owner that rebuilds the grid
// after a key of its own starts it there again).
int MBROWSE(ui::Ui& ui, ArrayGrid& grid, const GridOptions& options, GridCursor* cursor = nullptr);

}  // namespace kardo::browse
