// Batch commands of the consistency check and of folder housekeeping: `check` (every
// declaration of the folder, or one, checked as the main menu's check does, one line per
// finding), `delete` and `recover`, `reorganise` and `reindex`, `change-cpf`.
#pragma once

#include <vector>

#include "shell/batch.h"

namespace kardo::shell {

std::vector<BatchCommand> check_commands();

}  // namespace kardo::shell
