// The main menu bar, its items and the dispatcher MENUSELECT with the commands it carries
// out itself.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"
#include "ui/menubar.h"

namespace kardo::shell {

using MenuItem = ui::MenuItem;
using Command = ui::MenuChoice;
using ui::accelerator;
using ui::shown_text;

// The main menu bar: one item per menu, in order (the last, "&Fim", is command 91 itself).
std::vector<MenuItem> main_menu(const App& app);

// Shows the menu bar on row 0 and lets the operator choose: the menu `first` open (1-based;
// 0: only the bar, waiting for Alt+letter, F10 or a click). `first_event_key` feeds a key
// already read. A chosen command, or command 0 when the menu was left.
Command choose_from_menu(App& app, int first);

// MENUSELECT: runs a main-menu command; ignored while a declaration is open.
void MENUSELECT(App& app, int command, int a = 0, int b = 0);

// 54: the lines per sheet asked for, 60 when outside 50 … 66.
int lines_per_sheet(int asked);

}  // namespace kardo::shell
