// The consistency check on the screen: mode 1 from the main menu's "Conferência" (the chosen
// taxpayer's declaration loaded, checked and its findings written into the folder's list,
// then shown), and modes 2 and 3 over the open declaration (its work copy of the list), which
// the balance form's check field (CCONFERE) and the entry of form 11 run.
#pragma once

#include <string>

#include "check/check.h"
#include "decl/declaration.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::check {

// Mode 1 for `cpf` of the current declaration folder. The declaration must not be open on a
// terminal. Failures are shown; nothing of the declaration is saved.
void check_taxpayer(ui::Ui& ui, store::Session& s, const std::string& cpf);

// Modes 2 and 3 over the open declaration `d`: its findings replace the earlier ones in
// d.IMP11 (the work copy the notes grid shows), the marks are left on its rows; mode 2 ends
// with the summary box. The catalogue that cannot be read is shown and nothing changes.
Result check_open(ui::Ui& ui, store::Session& s, decl::Declaration& d, int mode);

// The observation rows shown in mode 1's dialog, one line each (page, text), and the page a
// row points to: the list lets the operator scroll and returns the page of the row chosen with
// Enter (0 for Esc).
int show_findings(ui::Ui& ui, const std::string& caption, const std::vector<store::imp11::Record>& rows);

}  // namespace kardo::check
