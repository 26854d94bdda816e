// The menu bar on the screen's first row with its drop-downs: the main menu outside a
// declaration and the top bar inside one are both a list of MenuItems read by this engine.
//
// A bar item opens a drop-down (or is a command itself); a drop-down item is a command, a
// sub-menu or a heading/separator (no command, no items). "&" before a letter marks the
// accelerator: Alt+letter on the bar, the letter in a drop-down. Arrows, Enter, Esc and the
// mouse move and choose; the highlighted item's hint is shown on the message line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kardo::ui {

class Ui;

struct MenuItem {
  std::string text;  // code page 850; "&" before the accelerator letter
  int command = 0;   // 0 with `items`: a sub-menu; 0 without: a heading or separator
  int a = 0, b = 0;
  std::vector<MenuItem> items;
  std::string hint;
  std::string key_label;  // the item's shortcut key shown at its right ("F1", "Alt F7")
};

struct MenuChoice {
  int command = 0, a = 0, b = 0;
  int key = 0;  // a key that closed the menu without a choice (see choose_from_bar)
};

// The accelerator letter of a menu text (upper case), 0 when none; and the text without "&".
char accelerator(const std::string& text);
std::string shown_text(const std::string& text);

// Draws the bar with item `active` (1-based, 0 none) highlighted; the column of each item.
std::vector<int> draw_menu_bar(Ui& ui, const std::vector<MenuItem>& bar, int active);
// The bar item under screen column `col` of row 0 (1-based), 0 when none.
int bar_item_at(const std::vector<MenuItem>& bar, int col);
// The bar item whose accelerator is `letter` (1-based), 0 when none.
int bar_item_of_letter(const std::vector<MenuItem>& bar, char letter);

// Lets the operator choose with the drop-down of bar item `first` open (1-based); `first` < 0
// only draws the bar. A bar item without a drop-down is chosen at once. Alt+letter moves to
// that menu. The command chosen, or command 0 when the menu was left; a key `passes` accepts
// (the shortcut keys of the open declaration) closes the menu and comes back in `key`.
MenuChoice choose_from_bar(Ui& ui, const std::vector<MenuItem>& bar, int first,
                           const std::function<bool(int)>& passes = {});

}  // namespace kardo::ui
