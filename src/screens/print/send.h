// The printer of the terminal and the hand-over of its print file: the chooser of printers
// (ESC_IMP) and IMP_TXT, which sends the print file where the terminal prints.
#pragma once

#include <optional>
#include <string>

#include "print/destination.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::print {

// The process's environment as the printing reads it (PRINTER).
Getenv process_getenv();

// ESC_IMP: the list "   Seleção da impressora" (at most 15 rows at once) of the installed
// printers, "NAO DOS", "Sem Impressora" and the PDF file, opened on the terminal's printer. The
// printer picked is returned and, with `keep`, stored as the terminal's (ListaIMP) with the
// system's default printer; nullopt on Esc.
std::optional<std::string> ESC_IMP(ui::Ui& ui, store::Session& s, bool keep = true);

// IMP_TXT: the terminal's print file to the terminal's printer.
//   - "Sem Impressora": shown in the viewer, nothing sent;
//   - the PDF file: written beside the print file (and opened when a display exists);
//   - "NAO DOS" or a CUPS printer: with MOSIMP the chooser first (a CUPS printer) or after the
//     text is shown ("NAO DOS"), with MOSTEL the text shown in the viewer first; then the PDF
//     goes to the printer with `lp` ("NAO DOS": the printer chosen then, else the default).
// `title` names the document in the printer's queue (the taxpayer's CPF for one taxpayer).
// An empty or missing print file: "Nada para imprimir!!". Failures are shown; the print file
// and the PDF stay as they are.
void IMP_TXT(ui::Ui& ui, store::Session& s, const std::string& title);

}  // namespace kardo::print
