// Main menu 17: the import menu "Importacao de dados " and the import of the official
// program's declaration files (options 1 and 5): the origin and destination folders
// (PEGAOSDIR), the scan, the choice of files in the selection grid and the import with its
// counts. The other items say what they do not do yet.
#pragma once

#include <string>
#include <vector>

#include "store/session.h"
#include "ui/ui.h"
#include "ui/menubar.h"

namespace kardo::import {

// The menu's two submenus; item commands are the import options (1 … 11) of the official
// program's files and 201 … 212 for the conversions from this system's own files, 99 leaves.
std::vector<ui::MenuItem> import_menu();

void import_command(ui::Ui& ui, store::Session& s);

// The origin proposed for an option: DIRPROV for options 2, 4, 5 and 8, ROTAREANT for the
// others, the official program's saved-files folder of last year when that is empty.
std::string proposed_origin(const store::Session& s, int option);

}  // namespace kardo::import
