// `kardo --batch letter`: the form letters of the declaration folder.
//
//   letter show NAME                       the six settings, then the text
//   letter merge --letter NAME --cpf CPF   the letter merged with the taxpayer's register data
//
// Output is UTF-8. `show` prints one TAB-separated line `left=N right=N width=N page=N top=N
// bottom=N header=yes|no` and then the text; `merge` prints the merged text. A letter written
// in UTF-8 or with a header that cannot be read is said on standard error. Exit 0 done, 1 the
// taxpayer is not in the register, 2 usage, a bad name or a letter not found.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand letter_command();

}  // namespace kardo::shell
