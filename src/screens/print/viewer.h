// The built-in viewer of a print file: the text as it will come out of the printer, page after
// page, in a window over the whole screen that the operator scrolls and closes. It stands for
// the text viewer of "Sem Impressora" and for showing the text before it is printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace kardo::print {

// One line of a print file as the viewer shows it: the page it is on (1-based) and its text
// without the pitch bytes (0x0F, 0x12), CR or end-of-file bytes. A form feed starts a page;
// text before it on the same line stays on the page it was written on.
struct ViewLine {
  int page = 1;
  std::string text;
};
std::vector<ViewLine> view_lines(std::string_view print_file);

// Shows the print file's text until Esc (or Enter) closes the viewer; what lay underneath
// comes back. Up/Down, PgUp/PgDn, Home/End, Ctrl+PgUp/Ctrl+PgDn (page before, page after),
// Left/Right (wide condensed lines) and the mouse wheel move; a ruled line with the page
// number marks where each page begins.
void view_print_file(ui::Ui& ui, std::string_view print_file, std::string_view caption);

}  // namespace kardo::print
