// The housekeeping commands on the screen: deleting declarations (menu 16: several marked in
// the selection grid, one chosen in the taxpayer selection, or only their rural annexes) and
// recovering recent deletions, re-indexing (29), changing a CPF (30), the statuses (27),
// transferring declarations between folders (22) and copying part of one (31).
#pragma once

#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::check {

// EXCLUI mode 1 (whole declarations) or 2 (rural annexes) over the taxpayers the operator
// marks in the selection grid of the current folder's register.
void EXCLUI_MARKED(ui::Ui& ui, store::Session& s, int mode);
// EXCLUI of one taxpayer chosen in the selection ("Individual"): asks and deletes.
void EXCLUI_ONE(ui::Ui& ui, store::Session& s, const std::string& cpf, const std::string& name);
// EXCLUI mode 3: the recent deletions of the current folder recovered, each CPF's last one.
void DES_DELETA(ui::Ui& ui, store::Session& s);
// REINDEXA with its warning and, per folder, the question about recoverable deletions.
void REINDEXA_SCREEN(ui::Ui& ui, store::Session& s);
// MUDA_CPF: old and new CPF asked until Esc.
void MUDA_CPF_SCREEN(ui::Ui& ui, store::Session& s);
// MUDA_ESTATUS: 1 each taxpayer's status in a grid over the register, 2 the status table
// (code and description), 3 the protected status.
void MUDA_ESTATUS(ui::Ui& ui, store::Session& s, int kind);
// MUDA_ESTATUS kind 3: the protected status STATRAVA.
void PROTECTED_STATUS(ui::Ui& ui, store::Session& s);
// TRANOME: declarations moved or copied between folders, all or the ones marked.
void TRANOME_SCREEN(ui::Ui& ui, store::Session& s);
// TRANF_PARTE of `kind` (1 … 14): part of a declaration copied to another taxpayer (kind 9:
// an estate's assets to its heirs).
void TRANF_PARTE_SCREEN(ui::Ui& ui, store::Session& s, int kind);

}  // namespace kardo::check
