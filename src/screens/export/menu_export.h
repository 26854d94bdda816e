// The main menu's "Envia p/ Receita" commands that act: 61 (one taxpayer chosen from the
// register), 62 (the taxpayers marked in the selection grid), 63 (every declaration of the
// current folder) into the official program's folder, and 68 (RECUP_INDICE, the official program's
// declaration index rebuilt from its folders).
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::exporter {

void export_one_command(ui::Ui& ui, store::Session& s);
void export_marked_command(ui::Ui& ui, store::Session& s);
void export_folder_command(ui::Ui& ui, store::Session& s);
void rebuild_index_command(ui::Ui& ui, store::Session& s);

}  // namespace kardo::exporter
