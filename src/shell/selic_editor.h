// The monthly SELIC rates editor (CAD_UFIR, main menu 28): the office types each month's rate,
// which the late-payment interest of the DARFs and of the corrected taxes reads.
#pragma once

#include "shell/app.h"

namespace kardo::shell {

void CAD_UFIR(App& app);

}  // namespace kardo::shell
