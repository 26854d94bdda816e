// `kardo --batch cep --cep NNNNNNNN [--form 1|2|3]`: the postcode look-up of the address
// forms, headless, through comms/postcode.h.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand cep_command();

}  // namespace kardo::shell
