// The monthly SELIC rates editor (CAD_UFIR, main menu 28): the office types each month's rate,
// which the late-payment interest of the DARFs and of the corrected taxes reads.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::darf {

void CAD_UFIR(ui::Ui& ui, store::Session& s);

}  // namespace kardo::darf
