// FAZIMP's questions of the office reports (print/office_reports.h), asked once per run before
// it starts and kept in the run's options: the status range of the notes and the register, the
// register's order (with the birth months of order 4), its tax filter and summary or complete
// list, the label geometry on the "NAO DOS" printer ("Configura a etiqueta"), the person
// responsible for the income statements (and the box when FOLHAPG is missing), the user of the
// usage report; and the month options of the cash books (ESCOLHE_COMO, ESCOLHE_MES).
#pragma once

#include "print/run.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::print {

// False when the operator gave up (Esc or 0) or the report cannot be printed: nothing is run.
bool office_options(ui::Ui& ui, store::Session& s, RunSettings& r);
// The cash books (kinds 10 and 4): "Imprimir" all months, one month or a range, then a page per
// month, the balance brought forward and the rural summary page as they apply. False on Esc.
bool cash_book_questions(ui::Ui& ui, RunSettings& r);

}  // namespace kardo::print
