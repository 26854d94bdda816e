// Loading a declaration into the terminal's work set and saving it back, safe against a crash.
//
// The work set is the terminal's work copies TMP_nn<tt> (one DBF with its index per
// declaration table, in the work folder) and a small state file saying whose declaration
// they hold, from which folder, and whether they are complete. Loading copies the taxpayer's
// live rows out of every declaration table (one table held exclusively at a time) into the
// Declaration and writes the work set from it.
//
// Saving replaces the taxpayer's rows in place, so its cost follows the taxpayer's rows and
// not the table's: the taxpayer's own records are overwritten, extra rows appended, surplus
// ones cleared of their CPF and marked deleted (so a recovery of deleted declarations never
// brings an old version back). A save first writes the work set and a marker "saving CPF X
// into folder F"; the work set is then the redo log: a save interrupted by a crash is
// completed, from the work set, by the next start of that terminal (recover_interrupted_save)
// before anything else; the table files the save wrote are flushed to the disk before the
// marker is removed. A save that cannot get its tables writes nothing.
#pragma once

#include <functional>
#include <string>

#include "base/status.h"
#include "decl/declaration.h"
#include "store/session.h"

namespace kardo::decl {

// The computations a load and a save run (the tax engines plug in here; absent ones leave the
// stored totals as they are).
struct Engines {
  std::function<void(store::Session&, Declaration&)> recompute;   // the full recomputation
  std::function<void(store::Session&, Declaration&)> final_step;  // before the register is written
};

enum class LoadKind {
  NEW_TAXPAYER,  // kind 0: a taxpayer registered now (cleared variables)
  EXISTING,      // kind 1
};

struct LoadOptions {
  LoadKind kind = LoadKind::EXISTING;
  bool recovering = false;  // the work set as last worked, not the tables as last saved
  bool mark_open = true;    // write this terminal into NUSUAT of the register
  // Whether the rows loaded are written into the work set. A caller that saves the declaration
  // before it returns (a posting) gets only the work set's state rewritten as not holding a
  // complete declaration: its save writes the whole work set anyway, and a stop before that save
  // has touched no table, so there is nothing to recover.
  bool write_work_set = true;
};

// INIC_VAR: loads the declaration of `cpf` from the current declaration folder into `d` and
// the work set. Fails (nothing marked) when the operator gives up waiting for a table, when a
// table cannot be read, or, recovering, when the work set is not this taxpayer's complete set.
base::Status INIC_VAR(store::Session& s, Declaration& d, const std::string& cpf, const LoadOptions& options,
                      const Engines& engines = {});

struct SaveOptions {
  bool final = true;        // closing save: NUSUAT cleared; otherwise it keeps this terminal
  bool batch = false;       // no usage log, no work time added
  // An import: rows keep the order and the line numbers they were given (no sorting, no
  // renumbering), and rural rows carry their own location, the save replacing the taxpayer's
  // rural rows of both locations.
  bool keep_order = false;
  bool every_rural_location = false;
};

// SALVATUDO: recomputes and writes the declaration into the declaration tables. A protected
// status (STATRAVA other than 0) refuses the save and writes nothing.
base::Status SALVATUDO(store::Session& s, Declaration& d, const SaveOptions& options, const Engines& engines = {});

// What a save does to the declaration before writing it: the items ordered and renumbered,
// every row given the taxpayer's CPF, the holder's carnê-leão row following the variables, the
// register's DARF counts, size and limits.
void prepare_for_saving(Declaration& d);
// The register's quota figures (NRQUOTA, DFQUOTA) from the quotas of this save: run after the
// final step, which splits the balance into quotas.
void register_quotas(Vars& v);
// The register record as a save writes it: the variables, I13_27 stored as I13_27 + I13_28,
// I13_35 as I13_35 − I13_34, and `nusuat` (blank when closed).
store::imp09::Record saved_register_record(const Vars& v, const std::string& nusuat);

// Completes a save that a crash interrupted on this terminal, from the work set; OK when there
// was none. Run at start-up and before every batch, before anything else.
base::Status recover_interrupted_save(store::Session& s);

// What the work set of this terminal holds, from its state file.
struct WorkSetState {
  std::string cpf;
  std::string folder;  // the declaration folder it was loaded from
  bool complete = false;
};
base::Result<WorkSetState> work_set_state(store::Session& s);

// The work set when it holds work that was not saved: its declaration is still marked open on
// this terminal (the opening ended abnormally). Empty CPF otherwise.
base::Result<WorkSetState> unsaved_work_set(store::Session& s);

// The work set's rows read back (recovery): the variables from the register, return and
// carnê-leão copies and the rows of every copy.
base::Status read_work_set(store::Session& s, Declaration& d);

// The open declaration's variables and rows written into the terminal's work set, as a
// recovery after a crash reads them back; the declaration tables are not touched. The forms
// write it when the operator reaches the income or the computation form.
base::Status write_work_copies(store::Session& s, Declaration& d);

// Clears NUSUAT of the taxpayer's register record (leaving without saving).
base::Status clear_open_mark(store::Session& s, const std::string& cpf);

// The stored rural rows (tables 15 … 19) of `cpf` for `location` ("S" Brazil, "N" abroad),
// read into `d`'s rural vectors without touching the work set or what `d` holds otherwise: the
// export writes both locations while the declaration holds one. Tables already open in their
// slots (a folder job) are read where they are; the others are opened and closed again.
base::Status read_rural_location(store::Session& s, const std::string& cpf, const std::string& location,
                                 Declaration& d);

// MUDA_ATV: switches the rural location loaded (`location` "S" Brazil, "N" abroad). The rows of
// tables 15 … 19 of the location loaded are first stored into the declaration tables, then the
// new location's rows replace them in the declaration and the work set. Nothing changes when the
// location is the same; a location other than "S" or "N" is refused.
base::Status MUDA_ATV(store::Session& s, Declaration& d, const std::string& location);

}  // namespace kardo::decl
