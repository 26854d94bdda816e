// Backups of the declaration folders and of the tax authority's program folder, and their
// restore: plain copies of the twenty declaration tables (FAZ_COPIA, COPI_TREL, TRAZ_COPIA),
// copies of the official program's files (COPI_RECEITA) and zip archives made and read by the
// external archiver (BKMANUAL, BKAUTOMA, VOMANUAL, VOAUTOMA). Headless: questions and messages
// go through the session's operator; each table or folder handled is also reported as an Item.
//
// Making a backup never destroys the previous one: a table copy is written under a temporary
// name and renamed over the old copy; an archive is made under a per-terminal name, tested, and
// only then renamed over the old archive. ULTBACK is set only by a backup of the system's data
// that succeeded.
//
// Restoring never leaves a folder half old, half new. The new tables are first brought into a
// staging folder inside the destination (copied, or extracted there by the archiver) and
// checked: every file must be a readable declaration table, and the register must be there.
// Then every table of the destination is held exclusively (asking "Aguarde?" while another
// terminal has one open; No replaces nothing), a marker is written into the staging folder,
// and each table's index files are deleted and the new file renamed over the old. A marker left
// by a crash is completed by `complete_restores` (the staged files are sound and complete).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::backup {

// Whose data: the system's declaration tables or the tax authority's program files.
enum class Data { KARDO, RECEITA };

// One table, file or folder handled, for a batch line or a log.
struct Item {
  enum Kind { COPIED, RESTORED, ARCHIVED, EXTRACTED, SKIPPED, FAILED };
  Kind kind = COPIED;
  std::string name;    // "IMP0119.DBF", or a folder
  std::string detail;  // the reason of SKIPPED and FAILED (code page 850), or the archive's path
  uint64_t rows = 0;   // COPIED tables: the live rows written
  uint64_t bytes = 0;  // ARCHIVED: the archive's size
};

struct Options {
  // Interactive runs ask "Compacta os dados da pasta" and "Recupera os dados em"; a batch run
  // is its own confirmation.
  bool ask = true;
  // Free bytes of the file system holding a folder; empty: statvfs. Tests put a figure here.
  std::function<base::Result<uint64_t>(const std::string& folder)> free_space;
  // The archiver's path; empty: 7zz, else 7z, found on PATH.
  std::string archiver;
  // Receives every item as it is done.
  std::function<void(const Item&)> report;
};

// Archive and table names of this year.
std::string archive_name(Data d);  // "IR_ZIP19.zip", "RF_ZIP19.zip"
std::string table_name(int n);     // "IMP0119.DBF"

// Where a folder's backup goes on a backup root: the root followed by the folder's absolute
// path ("/R" and "/DADOS/A" give "/R/DADOS/A"), and whether a folder lies on that root.
std::string folder_on_root(const std::string& root, const std::string& folder);
bool is_on_root(const std::string& root, const std::string& folder);

// The root folder a backup drive letter stands for: the key DRIVE_<letter> of KARDO.CFG (or the
// variable KARDO_DRIVE_<letter>); nullopt when it is not set.
std::optional<std::string> drive_root(const store::Session& s, const std::string& letter);
base::Status store_drive_root(store::Session& s, const std::string& letter, const std::string& root);

// The default folder of the tax authority's transmitted declarations:
// ~/ProgramasRFB/IRPF2019/transmitidas.
std::string receita_folder(const store::Session& s);

// Counts of a run over several folders, and the closing text of the plain copy.
struct RunTotals {
  int done = 0, skipped = 0, failed = 0;
  bool stopped = false;  // the operator stopped the run
};
std::vector<std::string> copy_report_lines(const RunTotals& t);

// --- plain copies ---

// FAZ_COPIA of one folder: tables 1 … 20 of `origin` that exist, in order, their live rows
// written to the same names in `destination` (created when missing). The register is read
// under its file lock, the others opened exclusively ("… está sendo usado em algum terminal.
// Aguarde?"; No: "Cópia encerrada sem terminar.", CANCELLED). A table is copied only when its
// size fits the free space plus the size of the copy it replaces ("Espaço insuficiente na
// Mídia. (T)roque ou (A)bandona"). Sets ULTBACK when every table was copied.
base::Status FAZ_COPIA(store::Session& s, const std::string& origin, const std::string& destination,
                       const Options& o);

// The copy of every folder of the terminal's list onto `root`: a folder that does not exist
// now is skipped (its row stays); one on the root is skipped after "Continua na próxima pasta?"
// (No stops); the others copied as FAZ_COPIA does, a failed one reported and the run going on.
// Ends with the report box ("Foram copiadas NN pastas", "Saltado…"). ULTBACK is set when no
// folder failed and the run was not stopped.
RunTotals copy_all_folders(store::Session& s, const std::string& root, const Options& o);

// COPI_RECEITA: the official program's saved declarations, receipts and copies (*.DBK, *.DEC,
// *.BAK, *.REC) of `origin` copied to `destination`, each under a temporary name first; the
// count message at the end. NOT_FOUND "O local escolhido não contém dados do Programa da
// Receita" when there are none. Also the restore of the tax authority's data.
base::Status COPI_RECEITA(store::Session& s, const std::string& origin, const std::string& destination,
                          const Options& o);

// TRAZ_COPIA of the system's data: the declaration tables of `origin` (a plain copy) brought
// into `destination` whole, as described above. NOT_FOUND "O … não contém dados do Kardo19";
// CANCELLED when the operator would not wait for a table. Every table of the session is closed
// first; the caller reopens the global bundle.
base::Status TRAZ_COPIA(store::Session& s, const std::string& origin, const std::string& destination,
                        const Options& o);

// --- archives ---

// BKMANUAL steps 2 … 7: the archive of `origin` (its declaration tables, or every file of the
// tax authority's folder) made as `destination`/IR_ZIP19.zip or RF_ZIP19.zip. NOT_FOUND when
// the origin holds no data (skipped), CANCELLED when the operator says no, other codes a failure
// with its message shown. ULTBACK is set after an archive of the system's data.
base::Status BKMANUAL(store::Session& s, Data d, const std::string& origin, const std::string& destination,
                      const Options& o);

// BKAUTOMA: the system's data of every listed folder that exists archived into its folder on
// `root` (created when missing; a folder that cannot be created stops the run). Esc between
// folders asks "Abandona a cópia?".
RunTotals BKAUTOMA(store::Session& s, const std::string& root, const Options& o);

// VOMANUAL: `origin`/IR_ZIP19.zip (RF_ZIP19.zip) tested, extracted into a staging folder of
// `destination` (created when missing), checked and brought in whole. With PROGCOMP "N" the
// archive is copied into the staging folder first and extracted from there. The original
// archive is never deleted. The destination is left as it was on any failure.
base::Status VOMANUAL(store::Session& s, Data d, const std::string& origin, const std::string& destination,
                      const Options& o);

// VOAUTOMA: every listed folder that exists restored from its archive on `root`; a missing
// backup folder is skipped ("Pasta … não encontrada." / "Cópia dessa pasta cancelada").
RunTotals VOAUTOMA(store::Session& s, const std::string& root, const Options& o);

// Completes the restores into `folder` that a crash interrupted after their marker was
// written, and removes this terminal's staging folders left before it. OK when there are none.
base::Status complete_restores(store::Session& s, const std::string& folder);

// ULTBACK = today in the session and in the terminal's CONFIG record (when it has one), the
// other fields of the record left as stored.
base::Status record_backup(store::Session& s);

// The system's text for an archiver that could not be started (errno ENOENT, ENOTDIR, EMFILE,
// EACCES told apart).
std::string start_error_text(int err, const std::string& program);

}  // namespace kardo::backup
