// The bank slips on the screen: command 33 with its options over the headless engine of
// comms/slips.h.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::comms {

// Command 33, option 1 … 5: "Configura emitente", "Cria boleto individual", "Cria vários
// boletos", "Edita os Boletos", "Gera o Arquivo".
void slips_command(ui::Ui& ui, store::Session& s, int option);

}  // namespace kardo::comms
