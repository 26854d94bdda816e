// `kardo --batch print`: a print run without a terminal.
//
//   print --kind 1..15 [--pages N] [--sheet N] [--copies N] [--lines 50..66]
//         (--cpf CPF… | --marked | --all [--order cpf|name] | --group NAME | --all-folders)
//         [--option NAME=VALUE]… [--pdf FILE] [--printer NAME | --no-printer]
//
// Output, TAB-separated: one line per taxpayer (CPF printed pages=N / skipped reason /
// failed reason), then `file PATH pages=P`, then `pdf PATH pages=P` when a PDF was written and
// `sent PRINTER REQUEST-ID` when it was sent. Without --printer nothing is sent. Exit 0 all
// printed, 1 a taxpayer or the sending failed, 2 the run could not start (usage, a printout
// not built yet, a group not found).
#pragma once

#include "print/run.h"
#include "shell/batch.h"

namespace kardo::shell {

BatchCommand print_command();
// The command's work with the printouts given (the program gives print::built_kinds()), for
// tests that print with their own.
int run_print(BatchContext& c, const print::Kinds& kinds);

}  // namespace kardo::shell
