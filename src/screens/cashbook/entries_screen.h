// The cash-book entries of one taxpayer on the screen (main-menu command 12 "Lancamentos"):
// the window "Lancamentos para " + name with "Lancar", "Transferir", "Visualizar",
// "Modificar" and "Sair", over the engine of cashbook/.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::cashbook {

// Command 12: the taxpayer chosen as for sending a declaration (a CPF, a name or the register
// lists), then LANCAMEN for it.
void cashbook_command(ui::Ui& ui, store::Session& s);

// LANCAMEN: the entry screen of `cpf`. The taxpayer is marked open on this terminal as opening
// a declaration marks it, and let go on "Sair". While another terminal has it open the
// operator is told which one and may only look at the entries and the chart; a declaration of
// this taxpayer left unfinished on this terminal must be recovered first.
void LANCAMEN(ui::Ui& ui, store::Session& s, const std::string& cpf, const std::string& name);

// "Lancar": the window "Criando Lancamentos", one entry after another until Esc on the code or
// Cancel; every confirmed entry is written to IMP13 at once.
void LANCAR(ui::Ui& ui, store::Session& s, const std::string& cpf);

}  // namespace kardo::cashbook
