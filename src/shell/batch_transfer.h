// `kardo --batch transfer`: taxpayers moved or copied from the declaration folder to another.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand transfer_command();

}  // namespace kardo::shell
