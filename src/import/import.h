// Importing the official program's declaration files of a folder into a declaration folder:
// the scan of the origin (LEIA_DISCO) and the import of the chosen files, one taxpayer at a
// time, each loaded, converted in memory (FAZCONV) and saved whole through a folder job.
//
// A taxpayer is imported whole or not at all: the file is read and converted before anything
// is written, and the save is the crash-safe save of a declaration (its work set is the redo
// log). While the import runs it holds the destination's declaration tables as one long save;
// a declaration open on another terminal is skipped, never written over.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"
#include "base/status.h"
#include "import/convert.h"
#include "store/session.h"

namespace kardo::import {

// One file of the origin as the scan sees it.
struct Listed {
  std::string file;     // the name in the origin folder
  std::string path;
  std::string cpf, name;
  std::string kind;     // "Final", "Saida" or the first 5 characters of the header
  std::string mode;     // from the file name: "ORIGI", "RETIF" …
  std::string origem;   // kind + mode + two-digit year, shown to the operator (ORIGEM)
  std::string tipo;     // the expected beginning of the header (TIPO)
  YearClass year = OTHER_YEAR;
  bool rectifying = false;  // record "16" column 389 "S"
  std::string dropped;      // why the file is not listed; empty when listed
  bool unreadable = false;  // dropped although of this kind and year: its records cannot be read
};

struct Scan {
  std::vector<Listed> files;  // in scan order, dropped ones included
  std::string refusal;        // the whole scan refused (the system's message), files empty
};

// LEIA_DISCO: the origin's files (*.DBK, *.DEC, *.BAK, each pattern by name, found whatever the
// case of the name), their kind, year and first record; a declaration rectified by another
// of the same CPF in the folder is dropped after the whole pass, so the order of the files
// does not matter. `progress` receives the status-line text of each file.
Scan LEIA_DISCO(const std::string& origin, int option, const std::function<void(const std::string&)>& progress = {});

// What happened to one file.
struct Outcome {
  enum Kind { IMPORTED, NOT_IMPORTED, FAILED } kind = FAILED;
  std::string file, cpf;
  std::string why;                 // not imported or failed: the reason
  std::vector<std::string> notes;  // notes written with the taxpayer
  std::string folder;              // imported into a folder other than the current one: that folder
  std::string open_on;             // not imported because the declaration is open on this terminal
  // Options 3 and 10, a taxpayer found in no folder: its name and what could not be saved
  // ("o número do recibo", "o livro caixa"), for the run's closing box; empty otherwise.
  std::string name;
  std::string unsaved;
};

struct ImportSettings {
  int option = FULL;
  // Answers of the questions, for the screen (through the operator) or the batch.
  std::function<bool(const Listed&)> rectify;            // a "Final"/"Saida" file as a rectification
  std::function<bool(const Listed&)> create_incomplete;  // a taxpayer in no folder
  std::function<bool()> stop;                             // polled before each file: true ends the run
};

// Imports the chosen files into the session's current declaration folder. The destination's
// tables are held for the whole run; `each` receives each file's outcome as it is known.
// Fails (nothing imported) when the destination's tables cannot be had.
base::Status FAZCONV_files(store::Session& s, const std::vector<Listed>& chosen, const ImportSettings& settings,
                           const std::function<void(const Outcome&)>& each);

// The first of the terminal's listed folders other than the current one (the folder list,
// slot 50) whose register has `cpf`; nullopt when none has it.
std::optional<std::string> folder_registered_in(store::Session& s, const std::string& cpf);

}  // namespace kardo::import
