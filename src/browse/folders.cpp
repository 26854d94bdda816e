/*
 * PASTAS shows the list of data folders kept in table 50 (fields SELEC and DIRETOR) in a dialog.
 * FolderGrid keeps `rows_`, the record numbers in table order, together with `cur_`, `first_` and
 * `col_` for the cursor and scrolling. `run()` loops: reread the rows, draw them, wait for one
 * event. Keys move the cursor, edit a folder or add one. An "S" typed in the Sel column makes that
 * folder current through `store::make_current_folder`, and `run()` returns whether the current
 * folder changed.
 */
#include "browse/folders.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "ui/field.h"

namespace kardo::browse {

using namespace base::literals;
namespace k = term::key;

// Returns true when the folder exists, or when it is created after the operator answers "S". It
// returns false on any other answer, and on a failed creation after showing an error.
bool make_folder(ui::Ui& ui, const std::string& path, const std::string& program) {
  if (store::is_folder(path)) return true;
  if (ui.AVISOSN({"Pasta nova para "_cps + program + "?", "Cria a nova pasta?"}, base::BOX_YES_NO) != "S") return false;
  std::error_code ec;
  // The error_code form keeps a failure from throwing; success is judged by checking the folder
  // again.
  std::filesystem::create_directories(path, ec);
  if (store::is_folder(path)) return true;
  ui.AVISOSN({"Problemas ao criar a pasta "_cps + path}, base::BOX_ERROR);
  return false;
}

namespace {

// The folder list on the screen: the rows in the list's order, the cell under the cursor.
class FolderGrid {
 public:
  FolderGrid(ui::Ui& ui, store::Session& s, xbase::Table& t)
      : ui_(ui), s_(s), t_(t), sel_(t.field_index("SELEC")), dir_(t.field_index("DIRETOR")) {}

  bool run();

 private:
  static constexpr int kSelWidth = 3, kDirWidth = 52;

  // A row that cannot be reached reads as empty text.
  std::string sel(uint32_t r) { return t_.go_to(r) ? std::string(base::ALLTRIM(t_.text(sel_))) : std::string(); }
  std::string folder(uint32_t r) { return t_.go_to(r) ? std::string(base::RTRIM(t_.text(dir_))) : std::string(); }
  // The folder as the operator reads it: a folder stored relative to the data folder ("." for the
  // data folder itself) shown as its full path.
  std::string shown_folder(uint32_t r) { return store::folder_in_use(s_.folders.ARQDEF, folder(r)); }
  // Each write goes to the record, sets the field and commits, returning the first status that
  // fails.
  base::Status write(uint32_t r, int field, const std::string& value) {
    if (base::Status g = t_.go_to(r); !g) return g;
    if (base::Status w = t_.set_text(field, value); !w) return w;
    return t_.commit();
  }
  void collect();
  void select_last_when_none();
  void draw();
  int row_on_screen(size_t i) const { return data_top_ + int(i - first_); }
  void type_selection(int key);
  // The folder typed over row `r` (0: a new row), after the checks; nullopt when given up.
  std::optional<std::string> read_folder(uint32_t r, int screen_row);
  void edit_folder();
  void add_folder();
  void error(const std::string& text) { ui_.AVISOSN({text}, base::BOX_ERROR); }

  ui::Ui& ui_;
  store::Session& s_;
  xbase::Table& t_;
  const int sel_, dir_;
  std::vector<uint32_t> rows_;
  size_t first_ = 0, cur_ = 0;
  int col_ = 0;  // 0 Sel, 1 Drive e Pasta
  term::Rect in_;
  int data_top_ = 0, visible_ = 1;
  bool changed_ = false;
};

void FolderGrid::collect() {
  // The record under the cursor is remembered, so after rereading the cursor stays on the same
  // record. If that record is gone, `cur_` is only clamped to the list.
  const uint32_t at = cur_ < rows_.size() ? rows_[cur_] : 0;
  rows_.clear();
  for (base::Status st = t_.go_top(); st && !t_.eof(); st = t_.skip()) rows_.push_back(t_.recno());
  auto it = std::find(rows_.begin(), rows_.end(), at);
  if (it != rows_.end()) cur_ = size_t(it - rows_.begin());
  cur_ = rows_.empty() ? 0 : std::min(cur_, rows_.size() - 1);
  // Scrolls so the cursor is visible. Example: `visible_` 4, `cur_` 6, `first_` 0 → `first_`
  // becomes 3.
  if (cur_ < first_) first_ = cur_;
  if (cur_ >= first_ + size_t(visible_)) first_ = cur_ - size_t(visible_) + 1;
}

// If no row has "S", the last row is marked, so one folder is always selected when the list opens.
void FolderGrid::select_last_when_none() {
  for (uint32_t r : rows_)
    if (sel(r) == "S") return;
  if (!rows_.empty())
    if (base::Status w = write(rows_.back(), sel_, "S"); !w) error(w.message());
}

void FolderGrid::draw() {
  const ui::Colours& c = ui_.colours();
  const uint8_t rows = uint8_t(ui::ACHACOR(c.COR_CLI_HE)), cursor = uint8_t(ui::ACHACOR(c.COR_ESC_CL));
  term::Screen& sc = ui_.screen();
  const int width = in_.right - in_.left + 1;
  sc.write(in_.top, in_.left,
           base::PADR(base::PADC("Sel", kSelWidth) + "\xB3" + base::PADC("Drive e Pasta", kDirWidth), size_t(width)), rows);
  sc.write(in_.top + 1, in_.left, std::string(size_t(width), '\xCD'), rows);
  for (int i = 0; i < visible_; ++i) {
    const size_t n = first_ + size_t(i);
    const int row = data_top_ + i;
    // Rows past the end are blanked so no old text stays after the list scrolls.
    if (n >= rows_.size()) {
      sc.write(row, in_.left, std::string(size_t(width), ' '), rows);
      continue;
    }
    const bool here = n == cur_;
    sc.write(row, in_.left, base::PADC(sel(rows_[n]), kSelWidth), here && col_ == 0 ? cursor : rows);
    sc.write(row, in_.left + kSelWidth, "\xB3", rows);
    sc.write(row, in_.left + kSelWidth + 1, base::PADR(shown_folder(rows_[n]), kDirWidth), here && col_ == 1 ? cursor : rows);
  }
}

void FolderGrid::type_selection(int key) {
  const std::string typed = base::UPPER(std::string(1, char(key)));
  const uint32_t r = rows_[cur_];
  // "N" and a blank are written as they are. "S" needs the folder to exist, or to be created, and
  // then to become the current folder.
  if (typed == "N" || typed == " ") {
    if (base::Status w = write(r, sel_, typed); !w) error(w.message());
    return;
  }
  if (typed != "S") {
    error("Informe com 'S'(Sim) ou 'N'(Não) "_cps);
    return;
  }
  const std::string path = folder(r);
  if (path.empty()) {
    error("É necessário preencher o nome da Pasta"_cps);
    return;
  }
  if (!make_folder(ui_, store::folder_in_use(s_.folders.ARQDEF, path), " Kardo" + std::string(base::CANOATUAL))) return;
  // Whether table 9 was open is read before the switch; when it was, ABERTURA is called for it
  // afterwards.
  const bool register_open = s_.table(9) != nullptr;
  const std::string before = store::without_slash(s_.folders.LOCARQ);
  if (base::Status m = store::make_current_folder(s_, path); !m) {
    error(m.message());
    return;
  }
  if (register_open) store::ABERTURA(s_, 9);
  // LOCARQ is compared without a trailing slash, so choosing the folder that is already current
  // does not count as a change.
  changed_ = changed_ || store::without_slash(s_.folders.LOCARQ) != before;
}

std::optional<std::string> FolderGrid::read_folder(uint32_t r, int screen_row) {
  // The 80-character path is edited in a 52-column scrolling window, the width of the folder
  // column.
  std::vector<ui::Field> f{
      ui::Field::Text(screen_row, in_.left + kSelWidth + 1, base::PADR(r ? shown_folder(r) : "", 80), 80, "@S52")};
  // The check refuses an empty name and offers to create a folder that does not exist.
  f[0].valid = [&](ui::Field& field) {
    const std::string path = store::without_slash(std::string(base::ALLTRIM(field.text)));
    if (path.empty()) {
      error("É necessário preencher o nome da Pasta"_cps);
      return false;
    }
    return make_folder(ui_, store::folder_in_use(s_.folders.ARQDEF, path), " Kardo" + std::string(base::CANOATUAL));
  };
  ui::Reader reader(ui_, f);
  if (reader.run() == k::ESC) return std::nullopt;
  // A folder inside the data folder is kept relative to it, so a copy of the data folder
  // lists its own folders.
  const std::string path = store::folder_in_use(s_.folders.ARQDEF, f[0].text);
  // After the editor the path is checked again; an empty or missing folder gives nothing to store.
  if (path.empty() || !store::is_folder(path)) return std::nullopt;
  return store::stored_folder(s_.folders.ARQDEF, path);
}

void FolderGrid::edit_folder() {
  const uint32_t r = rows_[cur_];
  if (auto path = read_folder(r, row_on_screen(cur_)))
    if (base::Status w = write(r, dir_, base::PADR(*path, 80)); !w) error(w.message());
}

void FolderGrid::add_folder() {
  // The new row is read below the last one (the list scrolls to make room) and added only when
  // a folder was given.
  cur_ = rows_.size();
  // Example: `visible_` 4, 4 rows, `first_` 0 → `cur_` 4 and `first_` 1, so the blank row being
  // read shows at the bottom.
  if (cur_ >= first_ + size_t(visible_)) first_ = cur_ - size_t(visible_) + 1;
  col_ = 1;
  draw();
  auto path = read_folder(0, row_on_screen(cur_));
  // The cursor goes back to the last real row before anything is appended, so giving up leaves it
  // on an existing row.
  cur_ = rows_.empty() ? 0 : rows_.size() - 1;
  if (!path) return;
  // Each step runs only when the one before succeeded. A new row starts unselected ("N").
  base::Status st = t_.append_blank();
  if (st) st = t_.set_text(sel_, "N");
  if (st) st = t_.set_text(dir_, base::PADR(*path, 80));
  if (st) st = t_.commit();
  if (!st) {
    error(st.message());
    return;
  }
  rows_.push_back(t_.recno());
  cur_ = rows_.size() - 1;
}

bool FolderGrid::run() {
  ui::Dialog dialog(ui_, {5, 11, 20, 68}, "Pastas");
  in_ = dialog.inside();
  data_top_ = in_.top + 2;
  // The visible rows are those below the heading line and the divider line.
  visible_ = in_.bottom - data_top_ + 1;
  collect();
  // The rows must be collected before the first selection check; the loop collects them again each
  // turn so every write shows.
  select_last_when_none();
  for (;;) {
    collect();
    draw();
    term::Event e = ui_.terminal().wait(-1);
    if (e.type == term::Event::Type::MOUSE) {
      const size_t n = first_ + size_t(e.row - data_top_);
      if (e.row >= data_top_ && e.row < data_top_ + visible_ && n < rows_.size() && e.col >= in_.left && e.col <= in_.right) {
        cur_ = n;
        // A click up to the separator column selects the Sel column.
        col_ = e.col <= in_.left + kSelWidth ? 0 : 1;
      }
      continue;
    }
    if (e.type != term::Event::Type::KEY) continue;
    const int key = e.key;
    if (key == k::ESC) return changed_;
    // Ins, or Down on the last row, adds a folder. Because of this, the Down case below never
    // moves past the end.
    if (key == k::INS || (key == k::DOWN && cur_ + 1 >= rows_.size())) {
      add_folder();
      continue;
    }
    // With no rows, only Esc and adding do anything.
    if (rows_.empty()) continue;
    switch (key) {
      case k::UP: if (cur_ > 0) --cur_; break;
      case k::DOWN: ++cur_; break;
      case k::PGUP: cur_ = cur_ > size_t(visible_) ? cur_ - size_t(visible_) : 0; break;
      case k::PGDN: cur_ = std::min(rows_.size() - 1, cur_ + size_t(visible_)); break;
      case k::CTRL | k::PGUP: case k::CTRL | k::HOME: cur_ = 0; break;
      case k::CTRL | k::PGDN: case k::CTRL | k::END: cur_ = rows_.size() - 1; break;
      case k::LEFT: case k::HOME: case k::SHIFT_TAB: col_ = 0; break;
      case k::RIGHT: case k::END: case k::TAB: col_ = 1; break;
      case k::ENTER:
        if (col_ == 1) edit_folder();
        else col_ = 1;
        break;
      default:
        // Printable keys in the folder column are refused; the folder is edited only through
        // Enter.
        if (col_ == 0 && k::is_char(key)) type_selection(key);
        else if (k::is_char(key)) ui_.refuse();
        break;
    }
  }
}

}  // namespace

bool PASTAS(ui::Ui& ui, store::Session& s) {
  // The caller's current table is saved and set back on both returns, whatever the mark and the
  // grid change it to.
  const int caller = s.current;
  if (!store::take_terminal_mark(s)) {
    s.current = caller;
    return false;
  }
  FolderGrid grid(ui, s, *s.table(50));
  const bool changed = grid.run();
  s.current = caller;
  return changed;
}

}  // namespace kardo::browse
