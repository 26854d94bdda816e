// `kardo --batch import dec --from DIR [--option 1|2|3|4|5|8] [--file NAME]…
//  [--rectify yes|no] [--create-incomplete yes|no]`: the official program's declaration files
// of a folder imported into the declaration folder (--folder, by default the terminal's).
// Output, one TAB-separated line per item, free text last:
//   FILE<TAB>listed<TAB>CPF<TAB>ORIGEM          each file the scan lists
//   FILE<TAB>dropped<TAB>reason                 each file it leaves out
//   FILE<TAB>CPF<TAB>imported
//   FILE<TAB>CPF<TAB>not-imported<TAB>reason    exists already, open on terminal NN, declined …
//   FILE<TAB>failed<TAB>line N record TT columns a-b: what
//   imported<TAB>N<TAB>not-imported<TAB>M<TAB>failed<TAB>K
// Without --file every listed file is imported. Files of a final or departure declaration are
// imported only with --rectify yes; a taxpayer in no listed folder is created only with
// --create-incomplete yes. Exit 1 when a file failed.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand import_command();

}  // namespace kardo::shell
