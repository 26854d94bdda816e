// A drop-down list of texts in a captioned box: Up/Down/Home/End/PgUp/PgDn move, a letter
// jumps to the next item starting with it, Enter chooses, Esc leaves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace kardo::entry {

// The index chosen (starting on `current`), -1 on Esc. At most `max_rows` rows show at once;
// the list scrolls under them.
int choose_item(ui::Ui& ui, const std::vector<std::string>& items, int current, std::string_view caption,
                int max_rows = 14);

}  // namespace kardo::entry
