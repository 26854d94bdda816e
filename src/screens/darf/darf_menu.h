// The DARFs of one taxpayer from the print selection: "Darfes" chosen in what to print (41/5),
// then "Imprime os itens selecionados" (51) asks the taxpayer and opens the DARF menu on his
// declaration, read without being opened for editing.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::darf {

// What to print chosen in the selection (41): the DARFs; kept while the program runs.
void select_darfs();
bool darfs_selected();

// PREP_DARF for one taxpayer; true when the DARF menu was shown (the caller draws its own
// screen again).
bool PREP_DARF(ui::Ui& ui, store::Session& s);

}  // namespace kardo::darf
