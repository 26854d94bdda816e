#include "ui/menubar.h"

#include <algorithm>
#include <functional>

#include "base/xtext.h"
#include "term/keys.h"
#include "ui/ui.h"

namespace kardo::ui {

namespace k = term::key;

namespace {

constexpr char kSeparator = char(0xC4);  // "─" in code page 850
// The sub-menu mark and the arrows of a drop-down with hidden items (the PC glyphs ► ▲ ▼).
constexpr unsigned char kSubMenuMark = 0x10, kMoreAbove = 0x1E, kMoreBelow = 0x1F;

}  // namespace

char accelerator(const std::string& text) {
  size_t p = text.find('&');
  if (p == std::string::npos || p + 1 >= text.size()) return 0;
  return base::UPPER(text.substr(p + 1, 1))[0];
}

std::string shown_text(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != '&') s += c;
  return s;
}

int bar_item_at(const std::vector<MenuItem>& bar, int col) {
  int c = 1;
  for (size_t i = 0; i < bar.size(); ++i) {
    int w = int(shown_text(bar[i].text).size()) + 2;
    if (col >= c && col < c + w) return int(i) + 1;
    c += w;
  }
  return 0;
}

int bar_item_of_letter(const std::vector<MenuItem>& bar, char letter) {
  for (size_t i = 0; i < bar.size(); ++i)
    if (accelerator(bar[i].text) == letter) return int(i) + 1;
  return 0;
}

std::vector<int> draw_menu_bar(Ui& ui, const std::vector<MenuItem>& bar, int active) {
  term::Screen& sc = ui.screen();
  const uint8_t normal = uint8_t(ACHACOR(ui.colours().COR_1_CLI)), hi = uint8_t(ACHACOR(ui.colours().COR_ESC_CL));
  sc.fill({0, 0, 0, 79}, ' ', normal);
  std::vector<int> cols;
  int col = 1;
  for (size_t i = 0; i < bar.size(); ++i) {
    cols.push_back(col);
    std::string t = " " + shown_text(bar[i].text) + " ";
    sc.write(0, col, t, int(i) + 1 == active ? hi : normal);
    col += int(t.size());
  }
  return cols;
}

namespace {

struct Pick {
  enum Kind { CHOSEN, ESCAPE, LEFT, RIGHT, KEY } kind = ESCAPE;
  MenuChoice command;  // CHOSEN: the item; KEY: the key that closed the drop-down
};

// The rows a drop-down may take: under the bar, above the message line.
constexpr int kFirstRow = 1, kLastRow = 23;

// A drop-down of `items` hanging from screen row `row` (its top edge) at column `col`. One
// that does not fit below moves up; one taller than the screen shows the items that fit and
// scrolls with the cursor and the wheel, with arrows in its right edge where items are
// hidden. Alt+letter and the keys `passes` accepts close it and are handed back.
//
// Right on a top-level drop-down moves to the next menu of the bar until the operator has
// moved inside it; once inside (and in every sub-menu) Right opens the sub-menu under the
// cursor, and on any other item moves on to the next menu of the bar.
Pick drop_down(Ui& ui, const std::vector<MenuItem>& items, int row, int col, bool top_level,
               const std::function<bool(int)>& passes) {
  size_t width = 0;
  for (const MenuItem& m : items) {
    size_t w = shown_text(m.text).size() + (m.items.empty() ? 0 : 2);
    if (!m.key_label.empty()) w += m.key_label.size() + 2;
    width = std::max(width, w);
  }
  int right = std::min(79, col + int(width) + 1);
  col = right - int(width) - 1;
  const int n = int(items.size());
  const int visible = std::min(n, kLastRow - kFirstRow - 1);
  const int top = std::clamp(row, kFirstRow, kLastRow - visible - 1);
  const int bottom = top + visible + 1;
  term::Rect r{top, col, bottom, right};
  term::SavedArea under = ui.screen().save(r);
  const uint8_t normal = uint8_t(ACHACOR(ui.colours().COR_1_CLI)), hi = uint8_t(ACHACOR(ui.colours().COR_ESC_CL));
  auto selectable = [&](int i) { return items[size_t(i)].command != 0 || !items[size_t(i)].items.empty(); };
  int cur = 0, first = 0;  // the item under the cursor; the first item shown
  while (cur < n && !selectable(cur)) ++cur;
  bool moved = false;
  auto step = [&](int by) {
    for (int tries = 0; tries < n; ++tries) {
      cur = (cur + by + n) % n;
      if (selectable(cur)) break;
    }
    moved = true;
  };
  Pick result;
  for (;;) {
    if (cur < n) first = std::clamp(first, cur - visible + 1, cur);
    first = std::clamp(first, 0, n - visible);
    ui.draw_frame(r, normal, normal);
    for (int v = 0; v < visible; ++v) {
      const int i = first + v;
      const MenuItem& m = items[size_t(i)];
      std::string t;
      if (m.text.empty())
        t = std::string(width, kSeparator);
      else if (!m.items.empty())
        t = base::PADR(shown_text(m.text), width - 1) + char(kSubMenuMark);
      else
        t = base::PADR(shown_text(m.text), width - m.key_label.size()) + m.key_label;
      ui.screen().write(top + 1 + v, col + 1, t, i == cur ? hi : normal);
    }
    if (first > 0) ui.screen().put(top + 1, right, kMoreAbove, normal);
    if (first + visible < n) ui.screen().put(bottom - 1, right, kMoreBelow, normal);
    ui.message_line(cur < n ? items[size_t(cur)].hint : "");
    term::Event e = ui.terminal().wait(-1);
    auto open = [&](int i) -> bool {
      const MenuItem& m = items[size_t(i)];
      if (!m.items.empty()) {
        Pick p = drop_down(ui, m.items, top + 1 + (i - first), right - 2, false, passes);
        if (p.kind == Pick::CHOSEN || p.kind == Pick::RIGHT || p.kind == Pick::KEY) { result = p; return true; }
        return false;
      }
      if (m.command == 0) return false;
      result.kind = Pick::CHOSEN;
      result.command = {m.command, m.a, m.b};
      return true;
    };
    bool done = false;
    if (e.type == term::Event::Type::MOUSE && e.mouse == term::Event::Mouse::CLICK) {
      const int i = first + e.row - top - 1;
      if (e.col > col && e.col < right && e.row > top && e.row < bottom && selectable(i)) {
        cur = i;
        done = open(cur);
      } else if (e.row == 0 || e.col <= col || e.col >= right || e.row < top || e.row > bottom) {
        result.kind = Pick::ESCAPE;
        done = true;
      }
    } else if (e.type == term::Event::Type::MOUSE &&
               (e.mouse == term::Event::Mouse::WHEEL_UP || e.mouse == term::Event::Mouse::WHEEL_DOWN)) {
      if (cur < n) step(e.mouse == term::Event::Mouse::WHEEL_UP ? -1 : 1);
    } else if (e.type == term::Event::Type::KEY) {
      int key = e.key;
      if ((passes && passes(key)) || ((key & k::ALT) && k::is_char(k::base(key)))) {
        result.kind = Pick::KEY;
        result.command.key = key;
        done = true;
      } else if (key == k::ESC) {
        result.kind = Pick::ESCAPE;
        done = true;
      } else if (key == k::UP || key == k::DOWN) {
        if (cur < n) step(key == k::UP ? -1 : 1);
      } else if (key == k::ENTER) {
        done = cur < n && open(cur);
      } else if (key == k::RIGHT) {
        if (cur < n && !items[size_t(cur)].items.empty() && (moved || !top_level)) {
          done = open(cur);
        } else {
          result.kind = Pick::RIGHT;
          done = true;
        }
      } else if (key == k::LEFT) {
        result.kind = top_level ? Pick::LEFT : Pick::ESCAPE;
        done = true;
      } else if (k::is_char(key)) {
        char letter = base::UPPER(std::string(1, char(key)))[0];
        for (int i = 0; i < n; ++i)
          if (accelerator(items[size_t(i)].text) == letter && selectable(i)) {
            cur = i;
            done = open(i);
            break;
          }
      }
    }
    if (done) break;
  }
  ui.screen().restore(under);
  ui.message_line("");
  return result;
}

}  // namespace

MenuChoice choose_from_bar(Ui& ui, const std::vector<MenuItem>& bar, int first, const std::function<bool(int)>& passes) {
  if (first < 0) {
    draw_menu_bar(ui, bar, 0);
    return {};
  }
  int active = std::clamp(first, 1, int(bar.size()));
  // A bar item without a drop-down ("&Fim") runs when it is chosen by its letter or clicked.
  if (bar[size_t(active - 1)].items.empty()) return {bar[size_t(active - 1)].command};
  for (;;) {
    std::vector<int> cols = draw_menu_bar(ui, bar, active);
    const MenuItem& m = bar[size_t(active - 1)];
    if (m.items.empty()) {
      // "&Fim": the item is the command; Enter runs it, Left/Right move on.
      term::Event e = ui.terminal().wait(-1);
      if (e.is_key(k::ENTER)) { draw_menu_bar(ui, bar, 0); return {m.command}; }
      if (e.is_key(k::LEFT)) { active = active == 1 ? int(bar.size()) : active - 1; continue; }
      if (e.is_key(k::RIGHT)) { active = active % int(bar.size()) + 1; continue; }
      draw_menu_bar(ui, bar, 0);
      return {};
    }
    Pick p = drop_down(ui, m.items, 1, cols[size_t(active - 1)], true, passes);
    if (p.kind == Pick::KEY) {
      // Alt+letter of another menu opens it; any other key goes back to the caller.
      const int key = p.command.key;
      const int other = (key & k::ALT) ? bar_item_of_letter(bar, char(k::base(key))) : 0;
      if (other > 0 && !bar[size_t(other - 1)].items.empty()) {
        active = other;
        continue;
      }
      draw_menu_bar(ui, bar, 0);
      if (other > 0) return {bar[size_t(other - 1)].command};
      return p.command;
    }
    if (p.kind == Pick::CHOSEN) {
      draw_menu_bar(ui, bar, 0);
      return p.command;
    }
    if (p.kind == Pick::ESCAPE) {
      draw_menu_bar(ui, bar, 0);
      return {};
    }
    active = p.kind == Pick::LEFT ? (active == 1 ? int(bar.size()) : active - 1) : active % int(bar.size()) + 1;
  }
}


}  // namespace kardo::ui
