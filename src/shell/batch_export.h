// `kardo --batch export [--cpf CPF]... [--to DIR]`: the declarations of the folder (or the CPFs
// named) written into the official program's folder (--to, by default the terminal's
// ROTAJAVA). One TAB-separated line per taxpayer, free text last:
//   CPF<TAB>exported<TAB>PATH
//   CPF<TAB>exported-not-stamped<TAB>PATH<TAB>why
//   CPF<TAB>failed<TAB>why
// Exit 1 when any failed or was not stamped. The hashing tool is the command in KARDO_IHASH
// (blank: none), by default "java -jar <folder>/IHash.jar".
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand export_command();

}  // namespace kardo::shell
