// The plain-file items of the import menu (main menu 17, " &Buscar de programas da Trel"):
// the income statements (" &Comprovante": load folha.txt, the single statement screen
// PEGACOM, the group grid "Edição de grupo " and the transfer), the asset lists as text or
// XML, the carnê-leão lists with their instructions, and last year's auxiliary tables.
#pragma once

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::import {

// Menu commands of these items.
enum PlainImportCommand : int {
  AUX_TABLES = 203,
  ASSETS_TXT_PROPERTIES = 204,
  ASSETS_TXT_ALL = 205,
  ASSETS_XML = 206,
  STATEMENTS_LOAD = 207,
  STATEMENTS_EDIT = 208,
  STATEMENTS_GRID = 209,
  STATEMENTS_TRANSFER = 210,
  LEAO_IMPORT = 211,
  LEAO_INSTRUCTIONS = 212,
};

// Runs the item of `command`; false when the command is not one of these.
bool plain_import_menu(ui::Ui& ui, store::Session& s, int command);

// The screens, each opening FOLHAPG exclusively first (the message when another terminal has it).
void IMPORTA(ui::Ui& ui, store::Session& s);
void PEGACOM(ui::Ui& ui, store::Session& s);
void group_grid(ui::Ui& ui, store::Session& s);
void TRANSFERE(ui::Ui& ui, store::Session& s);

}  // namespace kardo::import
