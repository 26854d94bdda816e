// The batch imports of plain files (the `import` command's other subcommands):
//
//   import folha --from DIR [--replace yes|no]
//       folha.txt of DIR into the staging table FOLHAPG. Output: "Importados    N contribuintes",
//       then "line N<TAB>reason" per refused line. Statements not yet transferred are replaced
//       only with --replace yes; a file without one good line changes nothing. Exit 1 when a
//       line was refused.
//   import folha-transfer [--skip-existing S|N] [--unknown include|skip]
//       the staged statements into the declarations: "RECORD<TAB>CPF<TAB>kind[<TAB>reason]" per
//       statement (kind transferred, new, skipped, invalid, failed), then
//       "read<TAB>N<TAB>skipped<TAB>N<TAB>invalid<TAB>N<TAB>transferred<TAB>N<TAB>new<TAB>N<TAB>remaining<TAB>N".
//       A CPF in no folder is skipped unless --unknown include. Exit 1 when one failed.
//   import bens --from DIR --format txt|xml [--mode 1|2] [--cpf CPF]… [--create yes|no]
//   import leao --from DIR [--cpf CPF]…
//       the asset lists / carnê-leão lists of DIR (all of the registered taxpayers, or the CPFs
//       given): "FILE<TAB>CPF<TAB>imported<TAB>N" or "FILE<TAB>CPF<TAB>not-imported|failed<TAB>reason"
//       per file (notes on standard error), then for carnê-leão lists "Feitos NNNN lançamentos".
//       An XML list for a taxpayer without assets is written only with --create yes.
//   import aux --from DIR
//       aux*.DBF of last year's installation copied into the data folder: "FILE<TAB>copied" per
//       table, then the closing message.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

// Whether `subcommand` is one of these imports.
bool is_plain_import(const std::string& subcommand);
int run_plain_import(BatchContext& c);

}  // namespace kardo::shell
