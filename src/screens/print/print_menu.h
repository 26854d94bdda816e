// The print commands of the main menu. "Selecão": 41 what to print, 42 the kind of sheet, 43
// the pages, 44 whom to print, 45 the printer, 46 the printing modes, 47 the copies, 48 "Mostra
// a Selecao". "Impressão": 51 prints the selection, 52 sends the last print file again, 54 the
// lines per sheet.
//
// The selection is kept per terminal in CONFIG (queimp, quemod, quepag, quecon, NRO_LIN, mosimp,
// mostel, mosCPF), the printer in ListaIMP, the copies in the Session for the program's run.
#pragma once

#include "print/settings.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::print {

// The terminal's print selection as CONFIG holds it, brought into the kind's range.
Selection stored_selection(const store::Session& s);

// Runs command 41–48, 51, 52 or 54 (`a`: the sub-option of 41–44). True when the screen under
// it must be drawn again (a full screen was shown over it).
bool print_command(ui::Ui& ui, store::Session& s, int command, int a = 0);

// 51 "Imprime os itens selecionados": whom to print chosen as QUECON says, FAZIMP's questions,
// the run with its progress, then the print file to the terminal's printer. True when the
// screen must be drawn again.
bool print_selected(ui::Ui& ui, store::Session& s);

// 52 "Imprime a última impressão NAO-DOS": the terminal's print file sent again; without one,
// "Gere antes o arquivo a ser impresso! ".
void reprint_last(ui::Ui& ui, store::Session& s);

}  // namespace kardo::print
