// The deletion journal of a declaration folder (EXCLUI<yy>.TXT) and the settling of a deletion
// or a recovery that a crash left half done.
//
// A deletion marks a taxpayer's rows deleted without packing the tables, so they can come back
// until the folder is reorganised. The journal records which rows of which tables each deletion
// marked, so a recovery brings back exactly those rows. Both write their entry first, flushed,
// in a state saying the work is under way (P a deletion, R a recovery), and only then touch the
// tables, the register last; a finished deletion turns its entry to D, a finished recovery
// removes it.
//
// An entry left under way is settled by recalling what it names (the rows still carrying its
// CPF, the register record, the rural fields of the register): a deletion is undone, a recovery
// completed — the same repeatable act — and the entry goes. This terminal's entries and those of
// terminals not running are settled at start-up and before every batch command; an entry of a
// running terminal is its work in progress, and it holds the tables meanwhile. So whoever holds
// the tables settles every entry under way: each deletion, recovery and reorganisation does it
// first, and opening, saving and every folder job, when a taxpayer of theirs is concerned, take
// the tables for it (waiting for a deletion running elsewhere), so none reads or writes a
// taxpayer half deleted.
//
// Journal format: one line per deletion, fields separated by one blank:
//   state (P deleting, D done, R recovering)  CPF  kind (W whole, R rural annex)
//   yyyymmddhhmmss  terminal  old TEMRURAL and ATV_BRASIL as two characters ("_" for a blank)
//   then one field per table: nn=recno,recno,…
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::decl {

enum class DeletionKind { WHOLE, RURAL };
enum class DeletionState { DELETING, DONE, RECOVERING };

struct Deletion {
  DeletionState state = DeletionState::DELETING;
  std::string cpf;
  DeletionKind kind = DeletionKind::WHOLE;
  std::string stamp;     // yyyymmddhhmmss
  std::string terminal;  // NUSU of the terminal that deleted (or is recovering)
  std::string temrural = " ", atv = " ";  // the register's rural fields before a rural deletion
  std::map<int, std::vector<uint32_t>> rows;  // table number → records marked

  bool under_way() const { return state != DeletionState::DONE; }
};

// The journal's path in the session's declaration folder.
std::string deletion_journal_path(const store::Session& s);

// Every entry of the journal, oldest first (none when there is no journal).
base::Result<std::vector<Deletion>> read_deletion_journal(store::Session& s);
// Writes the journal whole, flushed, in place of the old one.
base::Status write_deletion_journal(store::Session& s, const std::vector<Deletion>& entries);

// Recalls what a deletion marked: its rows that still carry its CPF, its register record (or,
// for a rural annex, the register's old TEMRURAL and ATV_BRASIL). Repeatable. The declaration
// tables are open in their slots: the register shared or exclusively, the others exclusively.
base::Status recall_deletion(store::Session& s, const Deletion& d);

// Settles every entry under way, on tables already open as recall_deletion needs them: holding
// them, this terminal knows no deletion or recovery is running elsewhere.
base::Status settle_held_deletions(store::Session& s);

// Settles the entries under way of this terminal and of terminals not running (at start-up and
// before every batch command), taking the declaration tables (waiting as a save waits) only when
// there is one, and letting them go again. OK when there is nothing to settle.
base::Status settle_deletions(store::Session& s);

// Before `cpf` (any taxpayer when empty) is loaded or saved: when one of its deletions or
// recoveries is under way, takes the declaration tables — waiting, as a save waits, for a
// terminal still running one — and settles what is still under way then.
base::Status wait_for_deletions(store::Session& s, const std::string& cpf = "");

}  // namespace kardo::decl
