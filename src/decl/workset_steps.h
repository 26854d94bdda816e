// The steps of loading and saving a declaration for jobs that hold the folder's declaration
// tables open across taxpayers (folder_job.h), and the small files the rest of decl shares
// with them. Private to decl.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "decl/declaration.h"
#include "decl/workset.h"
#include "store/session.h"

namespace kardo::decl {

// The register and the tables a declaration is loaded from and saved into, by number.
std::vector<int> declaration_table_numbers();

// INIC_VAR on tables already open in their slots (the register shared, the others
// exclusively): the rows read, the recomputation run; no work set written, nothing marked.
base::Status load_from_held_tables(store::Session& s, Declaration& d, const std::string& cpf, const Engines& engines);

// SALVATUDO on tables already open in their slots, which stay open: the same refusals, work
// set, save marker and writes. LOCKED when the declaration was opened on a terminal meanwhile.
base::Status save_into_held_tables(store::Session& s, Declaration& d, const SaveOptions& options, const Engines& engines);

// The taxpayer's rows of the observation list IMP11 replaced by `d.IMP11` on the held tables,
// nothing else of the declaration: with a save's guarantees (its notes copied into the work set,
// the flushed marker, the rows in place under the register record's lock, redone by the next
// start after a crash). LOCKED when the declaration was opened on a terminal meanwhile.
base::Status save_notes_into_held_tables(store::Session& s, Declaration& d);

// Opens every table in `tables` exclusively, all or none, waiting while another terminal holds
// one (the operator may stop with Esc; a batch stops at its wait limit: CANCELLED).
base::Status open_tables_for_saving(store::Session& s, const std::vector<int>& tables);

// The same, shared (`exclusive` false) or exclusively.
base::Status open_held_tables(store::Session& s, const std::vector<int>& tables, bool exclusive);

// Whether this terminal's save marker is there: a save that did not finish.
bool save_interrupted(store::Session& s);

// Small text files written whole: under a temporary name renamed over the old file; `flushed`
// puts it on the disk (and the rename in its folder) before the call returns.
base::Status write_small_file(xbase::Env& env, const std::string& path, const std::string& text, bool flushed);
base::Result<std::string> read_small_file(xbase::Env& env, const std::string& path);

}  // namespace kardo::decl
