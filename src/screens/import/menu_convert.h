// Import menu, "Kardo" + last year: last year's declarations of this system converted into a
// folder of this year. The dialog of the origin, destination and last year's installation
// (F1 lists the folders last year's installation used), the checks with "Continua
// procurando?", the choice of taxpayers in the selection grid, the two run questions, the
// counter box "CPF's" while the conversion runs, and the folder registered afterwards.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::import {

void convert_previous_year(ui::Ui& ui, store::Session& s);

// Import menu, "Quorvo - VQZ2": the clients of the office's cash-book program converted the
// same way, after the notice to convert last year's declarations first: the dialog of the
// origin and destination, the choice of taxpayers, the question whether clients already
// converted get their cash books replaced, and the counter box.
void convert_cash_books(ui::Ui& ui, store::Session& s);

// The folders listed in last year's folder list (file "DIRET" + terminal in last year's
// installation folder), read without writing there; relative ones taken from that folder.
// `found` is false when the file does not exist; `readable` false when it cannot be opened.
struct LastYearFolders {
  bool found = false, readable = false;
  std::vector<std::string> folders;
};
LastYearFolders last_year_folders(xbase::Env& env, const std::string& install, const std::string& terminal);

}  // namespace kardo::import
