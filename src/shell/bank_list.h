// Menu 39, 1: the bank list AuxBanco (the banks and companies the asset details window offers
// with Alt+B) edited in grid 59 of the grid engine: name, CNPJ, branch, account and its digit,
// one row per bank in name order, each cell written at once under the row's lock.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::shell {

// Runs the grid until the operator leaves it (Esc). A list that cannot be opened is said.
void bank_list_grid(ui::Ui& ui, store::Session& s);

}  // namespace kardo::shell
