// A job over the declarations of a folder (recalculation, consistency check, export,
// printing): the folder's declaration tables are opened once and the taxpayers loaded and
// saved one after another through them, so a job costs what its declarations cost and not
// twenty table opens per taxpayer.
//
//   decl::FolderJob job(s);                       // the session's current declaration folder
//   if (Status st = job.open(); !st) ...          // the tables held from here on
//   for (const decl::Taxpayer& t : *job.taxpayers()) {
//     decl::Declaration d;
//     Status st = job.load(t.cpf, d, engines);    // as INIC_VAR, without the work set
//     if (st) st = job.save(d, {.final = true, .batch = true}, engines);  // as SALVATUDO
//   }
//   job.close();                                  // or the destructor
//
// While the job runs it holds the register shared and every other declaration table
// exclusively, as one long save: other terminals wait for them as they wait for a save, and
// see each declaration once its save is done. Every save keeps SALVATUDO's guarantees: the
// work set written first as the redo log, the flushed save marker, the taxpayer's register
// record locked while its rows are replaced, a protected status refused; a declaration opened
// on a terminal after the job listed it is not written over (LOCKED). A save that fails after
// its marker stops the job (every later load and save fails), so the redo log of that save is
// kept for the next start to complete.
//
// A job that only reads (export, DARF slips: `FolderJob job(s, FolderJob::READING)`) holds
// every declaration table shared, writes no work set and saves nothing; other terminals read
// meanwhile, a save waits for the job as for another terminal's save.
#pragma once

#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "decl/workset.h"
#include "store/session.h"

namespace kardo::decl {

// A register row as the job lists it.
struct Taxpayer {
  std::string cpf;
  std::string open_on;  // NUSUAT: the terminal the declaration is open on, blank when closed
  base::Decimal status; // ESTATUS
};

class FolderJob {
 public:
  enum Mode { SAVING, READING };
  explicit FolderJob(store::Session& s, Mode mode = SAVING);
  ~FolderJob();  // close()
  FolderJob(const FolderJob&) = delete;
  FolderJob& operator=(const FolderJob&) = delete;

  // Opens the register (shared) and the declaration tables (exclusively, all or none; shared
  // when READING) of the session's declaration folder, waiting while another terminal holds one
  // (CANCELLED when the wait ends). Saving, CANCELLED as well when this terminal's work set
  // holds unsaved work, which the job's saves would replace.
  base::Status open();
  // The register's rows in CPF order; with `only`, that CPF's row (none when it is missing).
  base::Result<std::vector<Taxpayer>> taxpayers(const std::string& only = "");
  // Loads the declaration of `cpf` from the held tables and runs engines.recompute.
  base::Status load(const std::string& cpf, Declaration& d, const Engines& engines = {});
  // Saves `d` into the held tables as SALVATUDO does (INVALID when READING).
  base::Status save(Declaration& d, const SaveOptions& options, const Engines& engines = {});
  // Replaces the taxpayer's rows of the observation list IMP11 by `d.IMP11` (the folder
  // check's findings) with a save's guarantees, writing nothing else (INVALID when READING).
  base::Status save_notes(Declaration& d);
  // Lets the tables go (the terminal's mark stays).
  void close();

 private:
  store::Session& s_;
  Mode mode_;
  bool open_ = false;
  base::Status stopped_;  // why the job cannot go on

  template <class Write>
  base::Status run_save(Declaration& d, Write write);
};

}  // namespace kardo::decl
