// The terminal's folder list (DIRET<tt>, slot 50) on the screen, and the folder creation
// question every folder setting asks.
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::browse {

// The folder creation question: an existing `path` is fine; a missing one is created when the
// operator agrees to "Pasta nova para " + `program` + "?" (" Kardo19", " IRPF"), level by level.
// True when the folder exists afterwards; a failure shows "Problemas ao criar a pasta " + path.
bool make_folder(ui::Ui& ui, const std::string& path, const std::string& program);

// PASTAS: the window "Pastas" over the terminal's folder list, edited in place, two columns:
// "Sel" and "Drive e Pasta" (52 characters shown). A list without a selected row gets its last
// row selected. In the Sel column "S" makes the row's folder the current one (created on
// request; every other row "N", CONFIG stored, the register reopened when it was open), "N" or
// a blank is written as typed, any other letter is refused with an error box. Enter on a folder
// edits it; Insert, or Down on the last row, adds a row for a new folder. A folder left empty is
// refused; a folder that does not exist goes through the folder creation question. Esc leaves.
// True when the current folder changed.
bool PASTAS(ui::Ui& ui, store::Session& s);

}  // namespace kardo::browse
