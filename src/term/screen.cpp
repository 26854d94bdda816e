/*
 * Keeps the 25 × 80 grid of character and colour cells. Single-cell writes go through inside(), so
 * off-grid cells are dropped, while fill and save clip their rectangle first and then index the
 * array directly. save copies a clipped rectangle row by row, left to right, and restore replays
 * the cells in that same order through put. text, row_text and shows read the raw code page 850
 * bytes back, and dump turns each byte into its glyph and encodes it as UTF-8.
 */
#include "term/screen.h"

#include <algorithm>

#include "base/codepage.h"

namespace kardo::term {

Screen::Screen() { clear(); }

// Clipping only narrows a rectangle, so one wholly off the grid comes out with bottom < top or
// right < left and counts as empty. For example, {-2, 70, 3, 90} becomes {0, 70, 3, 79}.
Rect Screen::clip(Rect r) {
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, ROWS - 1);
  r.right = std::min(r.right, COLS - 1);
  return r;
}

Cell Screen::at(int row, int col) const { return inside(row, col) ? cells_[row][col] : Cell{}; }

void Screen::put(int row, int col, unsigned char ch, unsigned char colour) {
  if (inside(row, col)) cells_[row][col] = {ch, colour};
}

void Screen::put_char(int row, int col, unsigned char ch) {
  if (inside(row, col)) cells_[row][col].ch = ch;
}

void Screen::paint(int row, int col, unsigned char colour) {
  if (inside(row, col)) cells_[row][col].colour = colour;
}

void Screen::write(int row, int col, std::string_view text, unsigned char colour) {
  for (size_t i = 0; i < text.size(); ++i) put(row, col + int(i), static_cast<unsigned char>(text[i]), colour);
}

void Screen::write_chars(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) put_char(row, col + int(i), static_cast<unsigned char>(text[i]));
}

void Screen::fill(Rect r, unsigned char ch, unsigned char colour) {
  r = clip(r);
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) cells_[y][x] = {ch, colour};
}

SavedArea Screen::save(Rect r) const {
  // Cells are stored row by row, left to right. In a 2 × 3 area the cell at (top + 1, left + 2) is
  // at index 5.
  SavedArea a{clip(r), {}};
  if (a.rect.empty()) return a;
  for (int y = a.rect.top; y <= a.rect.bottom; ++y)
    for (int x = a.rect.left; x <= a.rect.right; ++x) a.cells.push_back(cells_[y][x]);
  return a;
}

void Screen::restore(const SavedArea& a) {
  if (a.rect.empty()) return;
  // When the area holds fewer cells than its rectangle, the cells past the end of the list are
  // left as they are on the screen.
  size_t i = 0;
  for (int y = a.rect.top; y <= a.rect.bottom; ++y)
    for (int x = a.rect.left; x <= a.rect.right; ++x)
      if (i < a.cells.size()) {
        put(y, x, a.cells[i].ch, a.cells[i].colour);
        ++i;
      }
}

std::string Screen::text(int row, int col, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>(at(row, col + i).ch);
  return out;
}

char32_t Screen::glyph(unsigned char ch) {
  static constexpr char32_t kControl[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  if (ch < 32) return kControl[ch];
  if (ch == 127) return U'\u2302';
  return base::cp850_unicode(ch);
}

std::string Screen::dump() const {
  std::string out;
  for (int r = 0; r < ROWS; ++r) {
    std::string row;
    for (char c : row_text(r)) {
      const char32_t u = glyph(static_cast<unsigned char>(c));
      // Encodes as UTF-8 in one, two or three bytes. For example, U+00A7 gives C2 A7 and U+2302
      // gives E2 8C 82.
      if (u < 0x80) row += char(u);
      else if (u < 0x800) { row += char(0xC0 | (u >> 6)); row += char(0x80 | (u & 0x3F)); }
      else { row += char(0xE0 | (u >> 12)); row += char(0x80 | ((u >> 6) & 0x3F)); row += char(0x80 | (u & 0x3F)); }
    }
    out += row + "\n";
  }
  return out;
}

bool Screen::shows(std::string_view cp850) const {
  // Only matches within a single row; text that runs over the end of one row into the next is not
  // found.
  for (int r = 0; r < ROWS; ++r)
    if (row_text(r).find(cp850) != std::string::npos) return true;
  return false;
}

}  // namespace kardo::term
