/*
 * Keeps a text as a list of hard lines with the cursor as a line index and offset into it. Every
 * query and most keys rebuild the wrapped rows from those lines with layout(). row_of() finds the
 * cursor's row in that layout, goto_row() places the cursor on a row, and fit() moves the first
 * shown row so the cursor's row stays inside the `rows`-high window. Edits touch only the lines
 * and mark the text changed; the wrapping is never stored, so it cannot go stale after an edit or
 * a width change.
 */
#include "ui/memo.h"

#include <algorithm>

#include "term/keys.h"

namespace kardo::ui {

namespace key = term::key;

namespace {

bool blank(char c) { return c == ' '; }

}  // namespace

// Width and rows are clamped to at least 1: with a width of 0 layout() would produce rows with no
// characters and its loop would never move past them.
MemoEditor::MemoEditor(int width, int rows) : width_(std::max(1, width)), rows_(std::max(1, rows)) {}

// Splits on LF and drops a CR just before it. "a\r\nb" gives ["a","b"] and "a\r\n" gives ["a"]. An
// empty text gives one empty line, so there is always a line for the cursor.
void MemoEditor::set_text(std::string_view text) {
  lines_.clear();
  size_t pos = 0;
  while (true) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (nl == std::string_view::npos) {
      // The piece after the last LF becomes a line only when it has characters or when no line was
      // read yet.
      if (!line.empty() || lines_.empty()) lines_.emplace_back(line);
      break;
    }
    lines_.emplace_back(line);
    pos = nl + 1;
  }
  // A text ending in CR LF ends its last line: no empty line after it.
  para_ = pos_ = top_ = 0;
  changed_ = false;
}

// The inverse of set_text: each line is followed by CR LF, except an empty last line. ["a",""]
// gives "a\r\n", which set_text reads back as ["a"].
std::string MemoEditor::text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || !lines_[i].empty()) out += "\r\n";
  }
  return out;
}

// The wrapping depends on the width, so the window is scrolled again to keep the cursor's row
// visible.
void MemoEditor::set_width(int width) {
  width_ = std::max(1, width);
  fit();
}

// Produces at least one row per line (the do-while also covers an empty line). With width 10,
// "hello world foo" (15 chars) is cut at the blank at index 5, giving rows [0,6) "hello " and
// [6,15) "world foo".
std::vector<MemoEditor::Row> MemoEditor::layout() const {
  std::vector<Row> rows;
  for (int p = 0; p < int(lines_.size()); ++p) {
    const std::string& l = lines_[size_t(p)];
    int start = 0;
    const int n = int(l.size());
    do {
      int end = n;
      if (n - start > width_) {
        end = start + width_;
        // The last blank that fits ends the row (it stays on it); none: the word is cut.
        for (int i = start + width_ - 1; i > start; --i)
          if (blank(l[size_t(i)])) {
            end = i + 1;
            break;
          }
      }
      rows.push_back({p, start, end});
      start = end;
    } while (start < n);
  }
  return rows;
}

// A cursor at a row's end counts as the start of the next row, except on the last row of its line.
// With rows [0,6),[6,15), offset 6 lies on row 1 and offset 15 on row 1. It falls back to row 0
// when no row matches.
int MemoEditor::row_of(const std::vector<Row>& rows) const {
  for (int r = 0; r < int(rows.size()); ++r) {
    const Row& w = rows[size_t(r)];
    if (w.para != para_) continue;
    const bool last_of_line = r + 1 == int(rows.size()) || rows[size_t(r + 1)].para != para_;
    if (pos_ < w.end || (last_of_line && pos_ <= w.end)) return r;
  }
  return 0;
}

// Moves the cursor to column `col` of row `r`, with the row clamped into the layout and the column
// clamped to the row. A large `col` (END passes width_+1) lands at the row's end.
void MemoEditor::goto_row(const std::vector<Row>& rows, int r, int col) {
  r = std::clamp(r, 0, int(rows.size()) - 1);
  const Row& w = rows[size_t(r)];
  const bool last_of_line = r + 1 == int(rows.size()) || rows[size_t(r + 1)].para != w.para;
  // Inside a wrapped row the cursor stops before the row's end (the next row starts there).
  const int limit = last_of_line ? w.end : std::max(w.start, w.end - 1);
  para_ = w.para;
  pos_ = std::min(w.start + std::max(0, col), limit);
}

// Scrolls by the least amount: up when the cursor's row is above the window, down so that it
// becomes the window's last row.
void MemoEditor::fit() {
  const int r = row_of(layout());
  if (r < top_) top_ = r;
  if (r >= top_ + rows_) top_ = r - rows_ + 1;
}

// In overwrite mode a character at or past the end of the line is appended, so the line grows as
// it does in insert mode.
void MemoEditor::type(char c) {
  std::string& l = lines_[size_t(para_)];
  if (insert_ || pos_ >= int(l.size())) l.insert(size_t(pos_), 1, c);
  else l[size_t(pos_)] = c;
  ++pos_;
  edited();
}

// Always inserts, whatever the insert mode. CR is dropped and LF splits the line at the cursor,
// carrying the rest into a new line below. The window is refitted only once, after the whole
// string.
void MemoEditor::insert(std::string_view s) {
  for (char c : s) {
    if (c == '\r') continue;
    if (c == '\n') {
      std::string rest = lines_[size_t(para_)].substr(size_t(pos_));
      lines_[size_t(para_)].resize(size_t(pos_));
      lines_.insert(lines_.begin() + para_ + 1, rest);
      ++para_, pos_ = 0;
      edited();
      continue;
    }
    std::string& l = lines_[size_t(para_)];
    l.insert(size_t(pos_), 1, c);
    ++pos_;
    edited();
  }
  fit();
}

// At the start of a line it goes to the end of the previous line. Otherwise it skips the blanks
// left of the cursor, then the word before them.
void MemoEditor::word_left() {
  if (pos_ == 0) {
    if (para_ > 0) --para_, pos_ = int(lines_[size_t(para_)].size());
    return;
  }
  const std::string& l = lines_[size_t(para_)];
  while (pos_ > 0 && blank(l[size_t(pos_ - 1)])) --pos_;
  while (pos_ > 0 && !blank(l[size_t(pos_ - 1)])) --pos_;
}

// At the end of a line it goes to the start of the next line. Otherwise it skips the rest of the
// word, then the blanks after it.
void MemoEditor::word_right() {
  const std::string& l = lines_[size_t(para_)];
  if (pos_ >= int(l.size())) {
    if (para_ + 1 < int(lines_.size())) ++para_, pos_ = 0;
    return;
  }
  while (pos_ < int(l.size()) && !blank(l[size_t(pos_)])) ++pos_;
  while (pos_ < int(l.size()) && blank(l[size_t(pos_)])) ++pos_;
}

// A row that is a whole line removes the line, or empties it when it is the only one. A wrapped
// piece removes only its characters, and the rest of the line wraps again.
void MemoEditor::delete_row() {
  const auto rows = layout();
  const Row w = rows[size_t(row_of(rows))];
  std::string& l = lines_[size_t(w.para)];
  const bool whole = w.start == 0 && w.end == int(l.size());
  if (whole) {
    if (lines_.size() > 1) lines_.erase(lines_.begin() + w.para);
    else l.clear();
    para_ = std::min(w.para, int(lines_.size()) - 1);
  } else {
    l.erase(size_t(w.start), size_t(w.end - w.start));
  }
  pos_ = whole ? 0 : std::min(w.start, int(lines_[size_t(para_)].size()));
  edited();
}

void MemoEditor::delete_word() {
  std::string& l = lines_[size_t(para_)];
  if (pos_ >= int(l.size())) return;
  int end = pos_;
  while (end < int(l.size()) && !blank(l[size_t(end)])) ++end;
  while (end < int(l.size()) && blank(l[size_t(end)])) ++end;
  l.erase(size_t(pos_), size_t(end - pos_));
  edited();
}

// The layout and the cursor's column in its row are taken before the edit. Up, Down, PgUp and PgDn
// use them to keep the column.
bool MemoEditor::key(int k) {
  auto rows = layout();
  const int r = row_of(rows);
  const int col = pos_ - rows[size_t(r)].start;
  std::string& l = lines_[size_t(para_)];
  switch (k) {
    case key::LEFT:
    case key::ctrl('S'):
      if (pos_ > 0) --pos_;
      else if (para_ > 0) --para_, pos_ = int(lines_[size_t(para_)].size());
      break;
    case key::RIGHT:
    case key::ctrl('D'):
      if (pos_ < int(l.size())) ++pos_;
      else if (para_ + 1 < int(lines_.size())) ++para_, pos_ = 0;
      break;
    case key::UP:
    case key::ctrl('E'):
      if (r > 0) goto_row(rows, r - 1, col);
      break;
    case key::DOWN:
    case key::ctrl('X'):
      if (r + 1 < int(rows.size())) goto_row(rows, r + 1, col);
      break;
    case key::CTRL | key::LEFT:
    case key::ctrl('A'): word_left(); break;
    case key::CTRL | key::RIGHT:
    case key::ctrl('F'): word_right(); break;
    case key::HOME: pos_ = rows[size_t(r)].start; break;
    case key::END: goto_row(rows, r, width_ + 1); break;
    case key::CTRL | key::HOME: goto_row(rows, top_, 0); break;
    case key::CTRL | key::END: goto_row(rows, std::min(top_ + rows_, int(rows.size())) - 1, width_ + 1); break;
    case key::PGUP:
      // The window moves up a page, stopping at the top, and the cursor moves up the same number
      // of rows, stopping at row 0.
      top_ = std::max(0, top_ - rows_);
      goto_row(rows, r - rows_, col);
      break;
    case key::PGDN:
      // The window moves only when a row one page down exists. The cursor still moves, clamped to
      // the last row.
      if (r + rows_ < int(rows.size())) top_ += rows_;
      goto_row(rows, r + rows_, col);
      break;
    case key::CTRL | key::PGUP: para_ = 0, pos_ = 0; break;
    case key::CTRL | key::PGDN: para_ = int(lines_.size()) - 1, pos_ = int(lines_.back().size()); break;
    case key::ENTER:
      // In overwrite mode Enter does not split the line: it goes to the start of the next row, or
      // adds an empty line after the last one.
      if (insert_) {
        insert("\n");
      } else if (r + 1 < int(rows.size())) {
        goto_row(rows, r + 1, 0);
      } else {
        lines_.emplace_back();
        para_ = int(lines_.size()) - 1, pos_ = 0;
        edited();
      }
      break;
    case key::DEL:
      // At the end of the line Delete joins the next line onto this one.
      if (pos_ < int(l.size())) l.erase(size_t(pos_), 1), edited();
      else if (para_ + 1 < int(lines_.size())) {
        l += lines_[size_t(para_ + 1)];
        lines_.erase(lines_.begin() + para_ + 1);
        edited();
      }
      break;
    case key::BACKSPACE:
      if (pos_ > 0) {
        l.erase(size_t(--pos_), 1);
        edited();
      } else if (para_ > 0) {
        pos_ = int(lines_[size_t(para_ - 1)].size());
        lines_[size_t(para_ - 1)] += l;
        lines_.erase(lines_.begin() + para_);
        --para_;
        edited();
      }
      break;
    case key::TAB:
      // Pads to the next multiple of 4 from the row's column: column 5 gets 3 blanks. It goes
      // through type(), so overwrite mode replaces characters instead.
      for (int n = 4 - col % 4; n > 0; --n) type(' ');
      break;
    case key::ctrl('Y'): delete_row(); break;
    case key::ctrl('T'): delete_word(); break;
    case key::INS:
    case key::alt('I'): insert_ = !insert_; break;
    default:
      // Any non-character key is left to the caller. It returns before fit(), so nothing here
      // changes.
      if (!key::is_char(k)) return false;
      type(char(k));
  }
  fit();
  return true;
}

// Searches forward only, down to the last line, and does not wrap to the start. Lines after the
// cursor's line are searched from their first character.
bool MemoEditor::find(std::string_view pattern, bool again) {
  if (pattern.empty()) return false;
  int p = para_;
  size_t from = size_t(pos_) + (again ? 1 : 0);
  for (; p < int(lines_.size()); ++p, from = 0) {
    // With `again` at the very end of a line, the start position is past the line, so that line is
    // skipped.
    if (from > lines_[size_t(p)].size()) continue;
    const size_t at = lines_[size_t(p)].find(pattern, from);
    if (at == std::string::npos) continue;
    para_ = p, pos_ = int(at);
    fit();
    return true;
  }
  return false;
}

// Gives the text of the rows from top_ on, at most rows_ of them. Each shown row keeps the blank
// that ended it.
std::vector<std::string> MemoEditor::rows_shown() const {
  std::vector<std::string> out;
  const auto rows = layout();
  for (int r = top_; r < int(rows.size()) && r < top_ + rows_; ++r) {
    const Row& w = rows[size_t(r)];
    out.push_back(lines_[size_t(w.para)].substr(size_t(w.start), size_t(w.end - w.start)));
  }
  return out;
}

int MemoEditor::cursor_row() const { return row_of(layout()) - top_; }

// The offset of the cursor from the start of its wrapped row, not from the start of the line.
int MemoEditor::cursor_col() const {
  const auto rows = layout();
  return pos_ - rows[size_t(row_of(rows))].start;
}

int MemoEditor::line() const { return row_of(layout()) + 1; }

int MemoEditor::column() const { return cursor_col() + 1; }

}  // namespace kardo::ui
