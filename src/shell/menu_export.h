// The main menu's "Envia p/ Receita" commands that act: 61 (one taxpayer chosen from the
// register), 62 (the taxpayers marked in the selection grid), 63 (every declaration of the
// current folder) into the official program's folder, and 68 (RECUP_INDICE, the official program's
// declaration index rebuilt from its folders).
#pragma once

#include "shell/app.h"

namespace kardo::shell {

void export_one_command(App& app);
void export_marked_command(App& app);
void export_folder_command(App& app);
void rebuild_index_command(App& app);

}  // namespace kardo::shell
