// The drop-down list of the gains and DARF screens.
#include "screens/entry/choose.h"

#include <algorithm>
#include <cctype>

#include "base/xtext.h"
#include "term/keys.h"
#include "ui/colours.h"

namespace kardo::entry {

namespace k = term::key;

int choose_item(ui::Ui& ui, const std::vector<std::string>& items, int current, std::string_view caption,
                int max_rows) {
  if (items.empty()) return -1;
  // Shows at most max_rows rows; for example, 30 items with max_rows 14 show 14 rows and scroll.
  const int rows = std::min<int>(int(items.size()), max_rows);
  int width = int(caption.size()) + 2;
  for (const auto& s : items) width = std::max(width, int(s.size()));
  // The box is centred on column 40 but never starts left of column 1; a width of 20 gives left =
  // 29.
  const int top = 5, left = std::max(1, 40 - width / 2 - 1);
  ui::Dialog box(ui, {top, left, top + rows + 1, left + width + 1}, caption);
  const unsigned char normal = static_cast<unsigned char>(ui.colours().COR_TEL1);
  const unsigned char bar = static_cast<unsigned char>(ui::colour_of_set(ui.colours().CORNORM(), 2));
  // A current outside the list is clamped into it; offset is the index of the first visible row.
  int at = std::clamp(current, 0, int(items.size()) - 1), offset = 0;
  for (;;) {
    // These two lines scroll just enough to keep the highlighted row visible; with 14 rows and at
    // = 20, offset becomes 7.
    if (at < offset) offset = at;
    if (at >= offset + rows) offset = at - rows + 1;
    for (int r = 0; r < rows; ++r) {
      const int i = offset + r;
      ui.screen().write(top + 1 + r, left + 1, base::PADR(items[size_t(i)], size_t(width)), i == at ? bar : normal);
    }
    term::Event e = ui.terminal().wait(-1);
    if (e.type != term::Event::Type::KEY) continue;
    const int key = e.key;
    const int n = int(items.size());
    if (key == k::ESC) return -1;
    if (key == k::ENTER) return at;
    if (key == k::UP) at = std::max(0, at - 1);
    else if (key == k::DOWN) at = std::min(n - 1, at + 1);
    else if (key == k::HOME) at = 0;
    else if (key == k::END) at = n - 1;
    else if (key == k::PGUP) at = std::max(0, at - rows);
    else if (key == k::PGDN) at = std::min(n - 1, at + rows);
    else if (k::is_char(key)) {
      const char ch = char(std::toupper(key));
      // The search starts at the next item and wraps; step n returns to the current item, so if no
      // item matches, the highlight stays where it is.
      for (int step = 1; step <= n; ++step) {
        const int i = (at + step) % n;
        if (!items[size_t(i)].empty() && std::toupper(static_cast<unsigned char>(items[size_t(i)][0])) == ch) {
          at = i;
          break;
        }
      }
    }
  }
}

}  // namespace kardo::entry
