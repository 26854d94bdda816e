// `kardo --batch slips add|add-marked|generate|list`: the office's bank slips and their
// remittance file, through comms/.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand slips_command();

}  // namespace kardo::shell
