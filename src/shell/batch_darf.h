// `kardo --batch darf`: the filled DARF of one taxpayer, box by box.
#pragma once

#include <vector>

#include "shell/batch.h"

namespace kardo::shell {

std::vector<BatchCommand> darf_commands();

}  // namespace kardo::shell
