// `kardo --batch cashbook list|add|post --cpf CPF …`: the cash-book entries of one taxpayer
// listed, added with the entry screen's checks, and posted into the declaration.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand cashbook_command();

}  // namespace kardo::shell
