// The form letters on the screen: the editor of main-menu command 53 "Edita Cartas" (EDITEXT)
// and the question of a letter run (PEGA_CARTA). The letter files, the merge and the printing
// are print/letters.h.
//
// EDITEXT is the full-screen window "Cartas": the menu bar on row 0 ("Arquivos", "Edição",
// "Help"; F10, Alt+A/E/H), the text on rows 2–21 in the memo editor of ui/memo.h (wrapped at
// the letter's line width, at most 78 columns on the screen), " F10 Menu " on row 22 and the
// status row 23 ("Arquivo: ", "Linha: ", "Coluna: "). Insert mode shows a block cursor.
#pragma once

#include <optional>
#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::print {

// Edits the letter `file` of the declaration folder: an empty name is "SemNome.txt", a name
// without extension gets ".txt". A name that cannot be a letter's is refused with a box.
void EDITEXT(ui::Ui& ui, store::Session& s, std::string file);

// "Nome da Carta:" (12 capitals; F1 lists the folder's letters, "Seleçao"): the path of the
// letter to print, nullopt when the run is cancelled (empty answer, Esc, "Carta não
// encontrada!").
std::optional<std::string> PEGA_CARTA(ui::Ui& ui, store::Session& s);

}  // namespace kardo::print
