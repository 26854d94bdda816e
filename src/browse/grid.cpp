#include "browse/grid.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"

namespace kardo::browse {

using namespace base::literals;
namespace k = term::key;

namespace {

// A number as the masks show it ("1.234,56", "1,234.56" or "1234.56") or as typed.
std::optional<base::Decimal> number_of(std::string_view text) {
  std::string t(base::ALLTRIM(text));
  const size_t comma = t.rfind(','), dot = t.rfind('.');
  const char decimal = comma != std::string::npos && (dot == std::string::npos || comma > dot) ? ',' : '.';
  std::string out;
  for (char ch : t) {
    if (ch == decimal) out += '.';
    else if (ch != ',' && ch != '.') out += ch;
  }
  return base::Decimal::parse(out);
}

}  // namespace

std::string GridModel::copy_text(size_t row, size_t col) const {
  if (row >= row_count()) return {};
  return std::string(base::ALLTRIM(cell(row, col)));
}

namespace {

// Alt keys the engine or the grids use; any other Alt+letter belongs to the top bar.
bool grid_alt_key(int key) {
  switch (key) {
    case k::ALT | 'L': case k::ALT | 'R': case k::ALT | 'U': case k::ALT | 'P': case k::ALT | 'M':
    case k::ALT | 'C': case k::ALT | 'J': case k::ALT | 'S': case k::ALT | 'K': case k::ALT | 'W':
    case k::ALT | 'B': case k::ALT | '=': case k::ALT | k::UP: case k::ALT | k::END: case k::ALT | k::DOWN:
    case k::ALT | k::F1: case k::ALT | k::F4: case k::ALT | k::F5: case k::ALT | k::F6:
      return true;
    default:
      return false;
  }
}

// The state of one run of the engine.
class Run {
 public:
  Run(ui::Ui& ui, GridModel& m, const GridOptions& o) : ui_(ui), m_(m), o_(o) {
    const term::Rect r = o.rect;
    in_ = o.frame ? term::Rect{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1} : r;
    for (const GridColumn& c : m.columns()) widths_.push_back(std::max<int>(c.width, int(c.title.size())));
    cur_ = o.start;
    if (m_.row_count() == 0) cur_.row = 0;
    cur_.row = std::min(cur_.row, m_.row_count());
    cur_.col = std::max(cur_.col, m_.frozen());
    if (cur_.col >= widths_.size()) cur_.col = widths_.empty() ? 0 : widths_.size() - 1;
  }

  int run();
  void paint();
  GridCursor cursor() const { return cur_; }

 private:
  int visible_rows() const {
    bool foot = !m_.footers().empty();
    return std::max(1, in_.bottom - (in_.top + 2) + 1 - (foot ? 2 : 0));
  }
  int width() const { return in_.right - in_.left + 1; }
  // The columns shown: the frozen ones, then from first_col_ as many as fit.
  std::vector<size_t> shown_columns() const {
    std::vector<size_t> out;
    int used = 0;
    auto add = [&](size_t i) {
      int w = widths_[i] + (out.empty() ? 0 : 1);
      if (!out.empty() && used + w > width()) return false;
      out.push_back(i);
      used += w;
      return true;
    };
    for (size_t i = 0; i < m_.frozen() && i < widths_.size(); ++i) add(i);
    for (size_t i = std::max(first_col_, m_.frozen()); i < widths_.size(); ++i)
      if (!add(i)) break;
    return out;
  }
  void keep_in_view() {
    const int v = visible_rows();
    if (cur_.row < top_) top_ = cur_.row;
    if (cur_.row >= top_ + size_t(v)) top_ = cur_.row - size_t(v) + 1;
    if (cur_.col < first_col_) first_col_ = std::max(cur_.col, m_.frozen());
    for (;;) {
      std::vector<size_t> s = shown_columns();
      if (std::find(s.begin(), s.end(), cur_.col) != s.end() || first_col_ + 1 >= widths_.size()) break;
      ++first_col_;
    }
  }
  std::string line(const std::vector<size_t>& cols, const std::function<std::string(size_t)>& text) const {
    std::string l;
    for (size_t n = 0; n < cols.size(); ++n) {
      if (n > 0) l += "\xB3";  // "│"
      std::string t = text(cols[n]);
      l += base::PADR(t.substr(0, size_t(widths_[cols[n]])), size_t(widths_[cols[n]]));
    }
    return base::PADR(l.substr(0, size_t(width())), size_t(width()));
  }
  int column_x(const std::vector<size_t>& cols, size_t col) const {
    int x = in_.left;
    for (size_t n = 0; n < cols.size(); ++n) {
      if (cols[n] == col) return x;
      x += widths_[cols[n]] + 1;
    }
    return -1;
  }
  // DOGET on the current cell; `first` a typed character that starts the edit.
  int edit(int first = 0);
  void move_rows(long n) {
    long r = long(cur_.row) + n;
    cur_.row = size_t(std::clamp(r, 0L, long(m_.row_count())));
  }
  bool store_number(const base::Decimal& v);

  ui::Ui& ui_;
  GridModel& m_;
  const GridOptions& o_;
  term::Rect in_;
  std::vector<int> widths_;
  GridCursor cur_;
  size_t top_ = 0, first_col_ = 0;
};

void Run::paint() {
  keep_in_view();
  const ui::Colours& c = ui_.colours();
  const uint8_t normal = uint8_t(ui::ACHACOR(c.COR_CLI_HE));
  uint8_t high = uint8_t(ui::ACHACOR(c.COR_ESC_CL));
  if (high == normal) high = uint8_t(ui::ACHACOR(c.COR_2_CLI));
  term::Screen& sc = ui_.screen();
  if (o_.frame) ui_.draw_frame(o_.rect, normal, normal, o_.caption);
  const std::vector<size_t> cols = shown_columns();
  const auto& def = m_.columns();
  sc.write(in_.top, in_.left, line(cols, [&](size_t i) { return base::PADC(def[i].title, size_t(widths_[i])); }), normal);
  sc.write(in_.top + 1, in_.left, std::string(size_t(width()), '\xCD'), normal);  // "═"
  const int v = visible_rows();
  const size_t rows = m_.row_count();
  for (int r = 0; r < v; ++r) {
    const size_t row = top_ + size_t(r);
    std::string l = row < rows ? line(cols, [&](size_t i) { return m_.cell(row, i); })
                               : line(cols, [](size_t) { return std::string(); });
    sc.write(in_.top + 2 + r, in_.left, l, normal);
    if (row == cur_.row) {
      int x = column_x(cols, cur_.col);
      if (x >= 0) {
        sc.write(in_.top + 2 + r, x, l.substr(size_t(x - in_.left), size_t(widths_[cur_.col])), high);
        sc.set_cursor(in_.top + 2 + r, x);  // the terminal's cursor stays on the highlighted cell
      }
    }
  }
  std::vector<std::string> foot = m_.footers();
  if (!foot.empty()) {
    std::string sep;
    for (size_t n = 0; n < cols.size(); ++n) sep += (n ? "\xC1" : "") + std::string(size_t(widths_[cols[n]]), '\xC4');
    const int fr = in_.top + 2 + v;
    sc.write(fr, in_.left, base::PADR(sep.substr(0, size_t(width())), size_t(width()), '\xC4'), normal);
    sc.write(fr + 1, in_.left, line(cols, [&](size_t i) { return i < foot.size() ? foot[i] : std::string(); }), normal);
  }
}

bool Run::store_number(const base::Decimal& v) {
  std::optional<ui::Field> f = m_.editor(ui_, cur_.row, cur_.col);
  if (!f || f->kind != ui::Field::Kind::NUMBER) {
    ui_.refuse();
    return false;
  }
  f->number = v;
  if (f->valid && !f->valid(*f)) return false;
  if (cur_.row == m_.row_count() && !m_.append()) return false;
  return m_.store(ui_, cur_.row, cur_.col, *f);
}

int Run::edit(int first) {
  const GridColumn& col = m_.columns()[cur_.col];
  if (!col.editable) {
    if (col.refusal.empty()) ui_.refuse();
    else ui_.AVISOSN({col.refusal}, base::BOX_ERROR);
    return 0;
  }
  if (!m_.before_edit(ui_, cur_.row, cur_.col)) return 0;
  std::optional<ui::Field> f = m_.editor(ui_, cur_.row, cur_.col);
  if (!f) {
    ui_.refuse();
    return 0;
  }
  paint();
  const std::vector<size_t> cols = shown_columns();
  f->row = in_.top + 2 + int(cur_.row - top_);
  f->col = std::max(in_.left, column_x(cols, cur_.col));
  // A text wider than its column scrolls inside it.
  if (f->kind == ui::Field::Kind::TEXT && f->shown_width() > widths_[cur_.col]) {
    f->mask_text = "@S" + std::to_string(widths_[cur_.col]);
    f->mask = base::Mask::parse(f->mask_text);
  }
  std::vector<ui::Field> fields{*f};
  ui::Reader::Options ro;
  ro.confirm = true;
  // Leaving the cell with a movement key moves the grid's cursor too.
  ro.is_exit_key = [](int key) {
    return ui::Reader::usual_exit_key(key) || key == k::UP || key == k::DOWN || key == k::ENTER ||
           key == (k::ALT | 'S') || key == (k::ALT | 'K');
  };
  // Alt+S and Alt+K (the calculator, as in the forms) type the result into the cell.
  ro.on_key = [&](int key, ui::Reader& r) {
    if (key != (k::ALT | 'S') && key != (k::ALT | 'K')) return false;
    r.calculator_into_field();
    return true;
  };
  if (first) ui_.terminal().push_back(term::Event::of_key(first));
  ui::Reader reader(ui_, fields, ro);
  const int key = reader.run();
  if (key == k::ESC) return 0;
  if (reader.updated() || first) {
    if (cur_.row == m_.row_count() && !m_.append()) {
      ui_.refuse();
      return key;
    }
    m_.store(ui_, cur_.row, cur_.col, fields[0]);
  }
  return key == k::ENTER ? 0 : key;
}

int Run::run() {
  if (!o_.hint.empty()) ui_.message_line(o_.hint);
  for (;;) {
    if (m_.columns().empty()) return k::ESC;
    paint();
    if (o_.paint_only) return 0;
    term::Event e = ui_.terminal().wait(-1);
    int key = 0;
    if (e.type == term::Event::Type::MOUSE) {
      const int r = e.row - (in_.top + 2);
      if (e.mouse == term::Event::Mouse::WHEEL_UP) {
        key = k::UP;
      } else if (e.mouse == term::Event::Mouse::WHEEL_DOWN) {
        key = k::DOWN;
      } else if (e.col >= in_.left && e.col <= in_.right && r >= 0 && r < visible_rows()) {
        const size_t row = top_ + size_t(r);
        if (row > m_.row_count()) continue;
        const std::vector<size_t> cols = shown_columns();
        for (size_t n = 0; n < cols.size(); ++n) {
          int x = column_x(cols, cols[n]);
          if (e.col >= x && e.col < x + widths_[cols[n]] + 1 && cols[n] >= m_.frozen()) {
            cur_.row = row;
            cur_.col = cols[n];
          }
        }
        if (e.mouse != term::Event::Mouse::DOUBLE_CLICK) continue;
        key = k::ENTER;
      } else {
        continue;
      }
    } else if (e.type == term::Event::Type::KEY) {
      key = e.key;
    } else {
      continue;
    }
    // Keys the last edit ended with are handled as if pressed on the grid.
    for (int guard = 0; key && guard < 4; ++guard) {
      if (m_.key(ui_, key, cur_)) {
        cur_.row = std::min(cur_.row, m_.row_count());
        key = 0;
        break;
      }
      if (leaves_grid(key) || m_.leaves(key)) return key;
      int next = 0;
      const size_t rows = m_.row_count();
      const size_t last_col = m_.columns().size() - 1;
      const long page = visible_rows();
      switch (key) {
        case k::UP: move_rows(-1); break;
        case k::DOWN: move_rows(1); break;
        // A page key with no page left to show in its direction leaves the grid, so the form
        // loop goes to the previous or next form as it does from a form's fields.
        case k::PGUP:
          if (top_ == 0) {
            if (o_.page_leaves) return key;
            cur_.row = 0;
            break;
          }
          move_rows(-page);
          break;
        case k::PGDN:
          if (top_ + size_t(page) >= rows + 1) {
            if (o_.page_leaves) return key;
            cur_.row = rows ? rows - 1 : 0;
            break;
          }
          move_rows(page);
          if (cur_.row == rows && rows > 0) cur_.row = rows - 1;
          break;
        case k::CTRL | k::PGUP: case k::CTRL | k::HOME: cur_.row = 0; break;
        case k::CTRL | k::PGDN: case k::CTRL | k::END: cur_.row = rows ? rows - 1 : 0; break;
        case k::LEFT: if (cur_.col > m_.frozen()) --cur_.col; break;
        case k::RIGHT: if (cur_.col < last_col) ++cur_.col; break;
        case k::HOME: cur_.col = m_.frozen(); break;
        case k::END: cur_.col = last_col; break;
        case k::CTRL | k::LEFT: {
          // The first column of the screen, or the page of columns before it.
          std::vector<size_t> s = shown_columns();
          size_t first = s.size() > m_.frozen() ? s[m_.frozen()] : m_.frozen();
          if (cur_.col != first) cur_.col = first;
          else first_col_ = cur_.col = std::max(m_.frozen(), first > 4 ? first - 4 : 0);
          break;
        }
        case k::CTRL | k::RIGHT: {
          std::vector<size_t> s = shown_columns();
          size_t last = s.empty() ? 0 : s.back();
          cur_.col = cur_.col != last ? last : std::min(last_col, last + 1);
          break;
        }
        case k::ENTER: next = edit(); break;
        case k::INS: {
          size_t row = cur_.row;
          if (cur_.row < rows && m_.insert(ui_, row)) cur_.row = std::min(row, m_.row_count());
          break;
        }
        case k::DEL:
          if (cur_.row < rows && m_.remove(ui_, cur_.row)) cur_.row = std::min(cur_.row, m_.row_count());
          break;
        case k::ALT | 'M': cell_clipboard() = m_.copy_text(cur_.row, cur_.col); break;
        case k::ALT | 'C': {
          std::optional<ui::Field> f = m_.editor(ui_, cur_.row, cur_.col);
          if (cell_clipboard().empty() || !f) {
            ui_.refuse();
            break;
          }
          if (f->kind == ui::Field::Kind::NUMBER) {
            std::optional<base::Decimal> v = number_of(cell_clipboard());
            if (!v) {
              ui_.refuse();  // a text goes only into a text cell
              break;
            }
            store_number(*v);
          } else if (f->kind == ui::Field::Kind::TEXT) {
            f->text = base::PADR(cell_clipboard(), size_t(f->width));
            if (f->valid && !f->valid(*f)) break;
            if (cur_.row == m_.row_count() && !m_.append()) break;
            m_.store(ui_, cur_.row, cur_.col, *f);
          } else {
            ui_.refuse();
          }
          break;
        }
        case k::ALT | 'S':
        case k::ALT | 'K': {
          // The calculator: its result goes into a number cell. Alt+K on another cell opens it
          // all the same, as in the forms, and hands nothing over.
          if (!m_.columns()[cur_.col].numeric) {
            if (key == (k::ALT | 'K')) ui_.CALCULADORA();
            else ui_.refuse();
            break;
          }
          ui::CalcResult r = ui_.CALCULADORA();
          if (r.handed) store_number(r.RESULT);
          break;
        }
        default:
          if (k::is_char(key)) next = edit(key);
          break;
      }
      key = next;
    }
  }
}

}  // namespace

std::string& cell_clipboard() {
  static std::string text;
  return text;
}

bool leaves_grid(int key) {
  switch (key) {
    case k::TAB: case k::SHIFT_TAB: case k::ESC:
    case k::ALT | k::F2: case k::ALT | k::F3: case k::ALT | k::F7:
    case k::ALT | 'Z': case k::ALT | 'X':
      return true;
    default:
      break;
  }
  if (key >= k::F1 && key <= k::F12) return true;
  if ((key & k::ALT) && !grid_alt_key(key)) {
    const int b = k::base(key);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  }
  return false;
}

int CL5BROWSE(ui::Ui& ui, GridModel& model, const GridOptions& options, GridCursor* cursor) {
  // A grid with its own frame is a window: leaving it puts back the cells it covered and the
  // message line its hint replaced. A grid inside a form's frame (no frame of its own) stays
  // painted, the form around it showing it; only its hint goes.
  const bool window = options.frame && !options.paint_only;
  const term::SavedArea under = window ? ui.screen().save(options.rect) : term::SavedArea{};
  const std::string message_before = ui.message();
  Run run(ui, model, options);
  const int key = run.run();
  if (!options.paint_only) {
    if (window) ui.screen().restore(under);
    if (ui.message() != message_before) ui.message_line(message_before);
  }
  if (cursor) *cursor = run.cursor();
  return key;
}

// --- MBROWSE ---

namespace {

class ArrayModel final : public GridModel {
 public:
  explicit ArrayModel(ArrayGrid& g) : g_(g) {
    for (size_t i = 0; i < g.titles.size(); ++i) {
      GridColumn c;
      c.title = g.titles[i];
      c.width = i < g.widths.size() ? g.widths[i] : int(c.title.size());
      c.numeric = i > 0;
      cols_.push_back(c);
    }
  }
  const std::vector<GridColumn>& columns() const override {
    for (size_t i = 0; i < cols_.size(); ++i) {
      cols_[i].editable = column_editable(i);
      if (i < g_.refusals.size()) cols_[i].refusal = g_.refusals[i];
    }
    return cols_;
  }
  size_t frozen() const override { return 1; }
  size_t row_count() const override { return g_.cells.size(); }
  std::string cell(size_t row, size_t col) const override {
    return row < g_.cells.size() && col < g_.cells[row].size() ? g_.cells[row][col] : std::string();
  }
  std::optional<ui::Field> editor(ui::Ui&, size_t row, size_t col) override {
    if (row >= g_.cells.size() || !row_editable(row) || !column_editable(col)) return std::nullopt;
    base::Decimal v = g_.value ? g_.value(row, col) : parsed(g_.cells[row][col]);
    return ui::Field::Number(0, 0, v, 12, 2, g_.mask);
  }
  bool store(ui::Ui&, size_t row, size_t col, const ui::Field& f) override {
    return g_.changed ? g_.changed(row, col, f.number) : false;
  }
  bool key(ui::Ui&, int key, GridCursor& c) override {
    // Below the last row there is no append row: a month grid has a fixed number of rows.
    if (key == k::DOWN && c.row + 1 >= g_.cells.size()) return true;
    return g_.on_key && g_.on_key(key, c);
  }

 private:
  bool column_editable(size_t i) const {
    return g_.editable_cols.empty() ? i > 0 : (i < g_.editable_cols.size() && g_.editable_cols[i]);
  }
  bool row_editable(size_t row) const {
    if (g_.editable_rows.empty()) return row + 1 < g_.cells.size();
    return row < g_.editable_rows.size() && g_.editable_rows[row];
  }
  static base::Decimal parsed(const std::string& text) { return number_of(text).value_or(base::Decimal()); }
  ArrayGrid& g_;
  mutable std::vector<GridColumn> cols_;
};

}  // namespace

int MBROWSE(ui::Ui& ui, ArrayGrid& grid, const GridOptions& options, GridCursor* cursor) {
  ArrayModel m(grid);
  return CL5BROWSE(ui, m, options, cursor);
}

}  // namespace kardo::browse
