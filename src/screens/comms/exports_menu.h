// The file exports on the screen: command 32 over comms/exports.h.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::comms {

// Command 32: `what` 1 … 7 the menu's tables (1 the assets), `mode` 1 the whole table, 2 and 3
// the asset list of each taxpayer as text or XML.
void exports_command(ui::Ui& ui, store::Session& s, int what, int mode);

}  // namespace kardo::comms
