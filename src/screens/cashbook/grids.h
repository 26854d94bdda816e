// The two grids of the cash-book entry screen.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::cashbook {

// "Visualizar": the taxpayer's entries as stored, one row each, for looking only.
void view_entries(ui::Ui& ui, store::Session& s, const std::string& cpf);

// "Modificar": the chart of accounts CONTAS edited in place, each change under the record's
// lock; accounts added at the end and deleted after a question.
void edit_chart(ui::Ui& ui, store::Session& s);

}  // namespace kardo::cashbook
