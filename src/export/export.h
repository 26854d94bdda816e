// Exporting one loaded declaration into the official program's folder (PREPARA, GERAR,
// DISQUETE), headless: the screens and the batch command call it and report its result.
//
//   1. The document is written into the work file LOCTRAB + "Decla" + NUSU + ".xml", and
//      copied under a temporary name beside <LOCIRPF><cpf>/<cpf>.xml.
//   2. The taxpayer's item is put into the folder's index iddeclaracoes.xml (index.h): the new
//      index written under a temporary name, the disk flushed once (document and index on
//      it), the index renamed into place, and the hashing tool run on the index.
//   3. The copy is renamed over <cpf>.xml (a failure leaves the previous export as it was),
//      the hashing tool run on it, and the disk flushed once more (the renames on it).
//      The proof that the official program accepts it is the tool's exit status 0 and a
//      <cpf>.conf written after the copy; a .conf left by an earlier export proves nothing.
//   4. Without that proof the export is "written, not stamped", never a success. An
//      unstamped document replaces <cpf>.xml only when no stamped export of that CPF exists;
//      otherwise the stamped one is kept and the new document is left beside it as
//      <cpf>.xml.nao-carimbado.
// The hashing tool is a command run as an argument vector (never through a shell), the file
// name appended as its last argument; the office names it in the variable KARDO_IHASH
// (blank-separated words), by default "java -jar <LOCIRPF>IHash.jar".
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"
#include "decl/declaration.h"
#include "export/document.h"

namespace kardo::exporter {

struct ExportSettings {
  std::string work_folder;      // LOCTRAB, ending with '/'
  std::string official_folder;  // LOCIRPF, ending with '/'; empty: no export
  std::string terminal;         // NUSU, two digits
  std::vector<std::string> hash_command;  // empty: the office has no hashing tool
  std::chrono::milliseconds index_wait{10'000};
  std::chrono::seconds hash_timeout{300};
};

// The hashing command: the words of `setting` when given (blank: none), else the default.
std::vector<std::string> hash_command(const std::optional<std::string>& setting, const std::string& official_folder);

enum class Outcome { EXPORTED, NOT_STAMPED, FAILED };

struct ExportResult {
  Outcome outcome = Outcome::FAILED;
  std::string path;  // the document written (EXPORTED, NOT_STAMPED)
  std::string why;   // NOT_STAMPED and FAILED: the cause, in the system's words (code page 850)
  DocumentEffects effects;
};

// Exports the declaration `d` (loaded, with its stored results). Messages go to `op`; the
// result says what was done.
ExportResult export_declaration(const decl::Declaration& d, const ExportSettings& settings, const DocumentInput& in,
                                base::Operator& op);

// A folder-wide export (the batch command): each declaration's document written under a
// temporary name beside its place, then, in finish(), one flush of the disk for all of them,
// one rewrite of the index with all their entries, and each document renamed into place and
// stamped as export_declaration does. The same guarantees: a document replaces the previous
// one whole or not at all, the index keeps every entry, a failure keeps the previous export.
class ExportBatch {
 public:
  ExportBatch(ExportSettings settings, base::Operator& op);
  ~ExportBatch();  // the temporary documents of declarations not finished are removed
  ExportBatch(const ExportBatch&) = delete;
  ExportBatch& operator=(const ExportBatch&) = delete;
  // Writes the document of `d`: a FAILED result at once, or nothing while it waits for finish().
  std::optional<ExportResult> add(const decl::Declaration& d, const DocumentInput& in);
  // The same for a document of `d` already written to the file `document` (with `effects`),
  // copied beside its place.
  std::optional<ExportResult> add_copy(const decl::Declaration& d, const DocumentInput& in, const std::string& document,
                                       const DocumentEffects& effects);
  // Puts every document added in place: their results, in the order added.
  std::vector<ExportResult> finish();

 private:
  struct Pending;
  std::optional<ExportResult> add_with(const decl::Declaration& d, const DocumentInput& in,
                                       const std::function<base::Status(Pending&)>& write);
  ExportSettings s_;
  base::Operator& op_;
  std::vector<Pending> pending_;
};

// Runs the hashing tool on `file`: its exit status (127 when it could not be started, -1 when
// it was stopped after the time limit).
int run_hash_tool(const std::vector<std::string>& command, const std::string& file, std::chrono::seconds timeout);
// Why the tool cannot run (its program or jar missing); empty when it can.
std::string hash_tool_missing(const std::vector<std::string>& command);

}  // namespace kardo::exporter
