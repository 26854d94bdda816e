// Deleting a taxpayer's declaration (or only its rural-activity annex) and recovering it.
//
// A deletion marks the taxpayer's rows deleted without packing the tables, so they can come
// back until the folder is reorganised. A deletion journal in the declaration folder
// (EXCLUI<yy>.TXT) records which rows of which tables each deletion marked; a recovery brings
// back exactly those rows — never rows that saves replaced earlier (a save clears the CPF of
// the rows it gives up, and the journal never names them) — and is refused when the CPF was
// registered again meanwhile.
//
// All or nothing: the declaration tables are taken first (the register shared with the
// taxpayer's record locked, the others exclusively), the journal entry is written and flushed
// as pending, the rows marked, the register marked last, then the entry becomes done. A
// failure midway recalls what was marked; a pending entry found later (a crash) is undone the
// same way before the next deletion, recovery or reorganisation.
//
// Journal format: one line per deletion, fields separated by one blank:
//   state (P pending, D done)  CPF  kind (W whole, R rural annex)  yyyymmddhhmmss  terminal
//   old TEMRURAL and ATV_BRASIL as two characters ("_" for a blank)
//   then one field per table: nn=recno,recno,…
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::check {

enum class DeletionKind { WHOLE, RURAL };

struct Deletion {
  bool pending = false;
  std::string cpf;
  DeletionKind kind = DeletionKind::WHOLE;
  std::string stamp;     // yyyymmddhhmmss
  std::string terminal;  // NUSU of the terminal that deleted
  std::string temrural = " ", atv = " ";  // the register's rural fields before a rural deletion
  std::map<int, std::vector<uint32_t>> rows;  // table number → records marked
};

// The journal's path in the session's declaration folder.
std::string journal_path(const store::Session& s);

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

// Undoes the pending deletions a crash left (the deletions, recoveries and reorganisations do it
// themselves before they start).
base::Status settle_deletions(store::Session& s);

// Empties the journal: after the folder's tables were packed, no deletion can be recovered.
base::Status forget_deletions(store::Session& s);

}  // namespace kardo::check
