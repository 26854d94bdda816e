// The backup menu on the screen: commands 71 … 77 over the headless engine of backup/, the
// folder dialog TRANOME (modes 2 … 5), the drive letter of the all-folder runs and its root.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::backup {

// The folder dialog's modes: making or restoring a backup of the system's data or of the
// official program's folder.
enum DialogMode : int { MAKE_KARDO = 2, MAKE_RECEITA = 3, RESTORE_KARDO = 4, RESTORE_RECEITA = 5 };

// TRANOME modes 2 … 5: the window "Faz o Backup" / "Recupera o Backup" asking the origin and the
// destination (80 characters, 76 shown; F1 the terminal's folder list). Repeated after each
// refusal: equal folders (unless `archiving`), a missing origin, a destination not created. ROTABACK
// becomes the destination (making) or the origin (restoring). False on Esc.
bool TRANOME(ui::Ui& ui, store::Session& s, int mode, bool archiving, std::string& origin, std::string& destination);

// Runs menu command 71 … 77 with its sub-options; after 71, 73 and 74 with sub-option 1 the
// terminal's CONFIG record gets XDRIVE and ROTABACK (ULTBACK only after a backup that succeeded).
void BACKUP_MENU(ui::Ui& ui, store::Session& s, int command, int a, int b);

}  // namespace kardo::backup
