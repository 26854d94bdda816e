// Deleting a taxpayer's declaration (or only its rural-activity annex) and recovering it.
//
// A deletion marks the taxpayer's rows deleted without packing the tables, so they can come
// back until the folder is reorganised. The deletion journal of the declaration folder
// (decl/deletions.h) records which rows of which tables each deletion marked; a recovery brings
// back exactly those rows — never rows that saves replaced earlier (a save clears the CPF of
// the rows it gives up, and the journal never names them) — and is refused when the CPF was
// registered again meanwhile.
//
// All or nothing: the declaration tables are taken first (the register shared with the
// taxpayer's record locked, the others exclusively), the journal entry is written and flushed
// as under way, the rows marked (or recalled), the register last, then the entry is settled as
// done. A failure midway of a deletion recalls what was marked; an entry a crash left under way
// is settled by the next start, the next batch command, deletion, recovery or reorganisation,
// and every load and save of that taxpayer waits for it.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "decl/deletions.h"
#include "store/session.h"

namespace kardo::check {

using decl::Deletion;
using decl::DeletionKind;

// The deletions of the current declaration folder that a recovery can undo, oldest first.
base::Result<std::vector<Deletion>> recoverable_deletions(store::Session& s);

// Deletes the declaration of `cpf` (tables 1 … 20) or only its rural annex (tables 15 … 19,
// the register's TEMRURAL "N" and ATV_BRASIL blank). LOCKED "Arquivos para exclusão em uso no
// Momento" when a table is held by another terminal, LOCKED naming the terminal when the
// declaration is open, NOT_FOUND when the CPF is not registered (or, rural, has no annex).
base::Status delete_declaration(store::Session& s, const std::string& cpf, DeletionKind kind);

// Recovers the last deletion of `cpf`. NOT_FOUND when there is none to recover; EXISTS when the
// CPF was registered again (or, rural, its annex filled again) since.
base::Status recover_declaration(store::Session& s, const std::string& cpf);

// The terminal a taxpayer's declaration is open on (NUSUAT), blank when closed; NOT_FOUND when
// the CPF is not registered.
base::Result<std::string> open_on_terminal(store::Session& s, const std::string& cpf);

// Settles the deletions and recoveries a crash left under way (decl::settle_deletions).
base::Status settle_deletions(store::Session& s);

// Empties the journal: after the folder's tables were packed, no deletion can be recovered.
base::Status forget_deletions(store::Session& s);

}  // namespace kardo::check
