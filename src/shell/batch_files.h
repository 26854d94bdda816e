// `kardo --batch files table|bens`: the file exports of command 32, through comms/.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand files_command();

}  // namespace kardo::shell
