// `kardo --batch import convert --from DIR --install DIR [--source kardo|vqz2] [--cpf CPF]…
//  [--sold-assets S|N] [--individual-income S|N] [--replace-cashbooks S|N]`: last year's
// declarations of this system (folder --from, tables IMPnn of last year) converted into the
// declaration folder (--folder, by default the terminal's). --install is last year's
// installation folder and must exist. With --source vqz2 the clients of the cash-book
// program (folder --from, tables IRMn) are converted instead, --install is not asked, sold
// assets are always carried and --replace-cashbooks S converts the cash-book part of clients
// already registered again (counted as converted). Without --cpf every taxpayer of the
// origin's register is converted. The answers default to "N".
// Output, one TAB-separated line per taxpayer, free text last:
//   CPF<TAB>converted
//   CPF<TAB>existing                        already registered in the destination: untouched
//   CPF<TAB>not-converted<TAB>reason        declined, open on terminal NN, failed …
//   to-convert<TAB>N<TAB>converted<TAB>N<TAB>existing<TAB>N<TAB>not-converted<TAB>N<TAB>left<TAB>N
// Notes written with a taxpayer go to standard error. Exit 1 when a taxpayer failed.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

int run_convert(BatchContext& c);

}  // namespace kardo::shell
