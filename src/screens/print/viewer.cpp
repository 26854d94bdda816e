/*
 * Turns a print file into page-numbered lines and shows them in a full-screen dialog that scrolls.
 * view_lines splits the text at newlines and form feeds, dropping CR and the pitch and end-of-file
 * bytes. rows_of inserts a ruled row before each later page. view_print_file draws the visible
 * part of the rows, then loops on terminal events that move the top row and the left column, until
 * Esc or Enter. The message line is saved before the loop and put back on close.
 */
#include "screens/print/viewer.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"
#include "print/files.h"
#include "term/keys.h"

namespace kardo::print {

using namespace base::literals;
namespace k = term::key;

std::vector<ViewLine> view_lines(std::string_view print_file) {
  std::string text(print_file);
  drop_trailing_form_feed(text);
  std::vector<ViewLine> lines;
  if (text.empty()) return lines;
  int page = 1;
  std::string line;
  bool line_has_text = false;  // the line in progress began (a byte other than CR was met)
  for (char c : text) {
    switch (c) {
      case '\n':
        // A newline always ends a line, so a blank line in the file becomes an empty ViewLine.
        lines.push_back({page, line});
        line.clear();
        line_has_text = false;
        break;
      case '\x0C':
        // Text before the form feed on its line belongs to the page it was written on.
        if (line_has_text) lines.push_back({page, line});
        line.clear();
        line_has_text = false;
        ++page;
        break;
      case '\r': case '\x0F': case '\x12': case '\x1A':
        // Pitch and end-of-file bytes are not shown, but they still mark the line as begun, so a
        // line holding only them is kept before a form feed. CR alone does not mark it.
        if (c != '\r') line_has_text = true;
        break;
      default:
        line += c;
        line_has_text = true;
    }
  }
  // A last line without a newline is kept only if it began.
  if (line_has_text) lines.push_back({page, line});
  return lines;
}

namespace {

// The rows the viewer scrolls over: each page's lines, a ruled line with the page number
// before every page after the first.
struct Row {
  int page = 1;
  std::string text;
  bool rule = false;
};

std::vector<Row> rows_of(const std::vector<ViewLine>& lines) {
  std::vector<Row> rows;
  int page = 1;
  for (const ViewLine& l : lines) {
    // A jump of several pages still gets one ruled row per page: lines on page 1 followed by lines
    // on page 4 put rules for pages 2, 3 and 4.
    while (l.page > page) {
      ++page;
      rows.push_back({page, " Página "_cps + std::to_string(page) + " ", true});
    }
    rows.push_back({l.page, l.text, false});
  }
  return rows;
}

}  // namespace

void view_print_file(ui::Ui& ui, std::string_view print_file, std::string_view caption) {
  const std::vector<Row> rows = rows_of(view_lines(print_file));
  // The last row's page is the page count; an empty file gives 0.
  const int pages = rows.empty() ? 0 : rows.back().page;
  ui::Dialog box(ui, {0, 0, 23, 79}, caption);
  const term::Rect in = box.inside();
  const int height = in.bottom - in.top + 1, width = in.right - in.left + 1;
  const unsigned char normal = static_cast<unsigned char>(ui.colours().COR_TEL1);
  const unsigned char marked = static_cast<unsigned char>(ui.colours().COR_TEL2);
  size_t longest = 0;
  for (const Row& r : rows) longest = std::max(longest, r.text.size());
  // This is the highest top row that still fills the window. 100 rows with a height of 20 give 80,
  // and fewer rows than the height give 0.
  const int last_top = std::max(0, int(rows.size()) - height);
  // left moves in steps of 10 but never past the point where the longest row's end meets the right
  // edge.
  const int last_left = std::max(0, int(longest) - width);
  const std::string before = ui.message();
  int top = 0, left = 0;
  for (;;) {
    for (int i = 0; i < height; ++i) {
      const size_t at = size_t(top + i);
      std::string shown;
      unsigned char colour = normal;
      if (at < rows.size() && rows[at].rule) {
        shown = std::string(size_t(width), char(0xC4));  // "─"
        const std::string& label = rows[at].text;
        // The label is centred over the rule: a width of 20 and a 10-byte label start it at column
        // 5.
        shown.replace(size_t(std::max(0, (width - int(label.size())) / 2)), label.size(), label);
        colour = marked;
      } else if (at < rows.size() && size_t(left) < rows[at].text.size()) {
        shown = rows[at].text.substr(size_t(left), size_t(width));
      }
      // Padding to the full width overwrites whatever the previous frame left on that row.
      ui.screen().write(in.top + i, in.left, base::PADR(shown, size_t(width)), colour);
    }
    // The page in the message is the top row's page, with top clamped to the last row.
    const int page = rows.empty() ? 0 : rows[size_t(std::min(top, int(rows.size()) - 1))].page;
    ui.message_line("Página "_cps + std::to_string(page) + " de " + std::to_string(pages) +
                    "  [Setas, PgUp, PgDn movem] [Ctrl+PgDn próxima página] [Esc fecha]"_cps);
    term::Event e = ui.terminal().wait(-1);
    int key = 0;
    if (e.type == term::Event::Type::KEY) key = e.key;
    else if (e.type == term::Event::Type::MOUSE && e.mouse == term::Event::Mouse::WHEEL_UP) key = k::UP;
    else if (e.type == term::Event::Type::MOUSE && e.mouse == term::Event::Mouse::WHEEL_DOWN) key = k::DOWN;
    // Enter closes the viewer as Esc does; any key not listed below only redraws.
    if (key == k::ESC || key == k::ENTER) break;
    if (key == k::UP) top = std::max(0, top - 1);
    else if (key == k::DOWN) top = std::min(last_top, top + 1);
    else if (key == k::PGUP) top = std::max(0, top - height);
    else if (key == k::PGDN) top = std::min(last_top, top + height);
    else if (key == k::HOME) top = 0, left = 0;
    else if (key == k::END) top = last_top;
    else if (key == k::LEFT) left = std::max(0, left - 10);
    else if (key == k::RIGHT) left = std::min(last_left, left + 10);
    else if (!rows.empty() && (key == k::ctrl(k::PGDN) || key == k::ctrl(k::PGUP))) {
      // The first row of the next (or this, or the previous) page.
      const int want = key == k::ctrl(k::PGDN) ? page + 1 : (rows[size_t(top)].rule || page == 1 ? page - 1 : page);
      // The first row with that page is its rule when one exists, since rows_of puts the rule
      // first. A page past the last matches nothing, and top stays where it is.
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].page == std::max(1, want)) {
          top = std::min(last_top, int(i));
          break;
        }
    }
  }
  ui.message_line(before);
}

}  // namespace kardo::print
