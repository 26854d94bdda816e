// The print run (SELECIONA → FAZIMP → IMPRESSAO per taxpayer): chooses the taxpayers, loads
// each declaration read-only, has the kind's writer print its pages into the terminal's print
// file, and says what became of every taxpayer. Sending the file somewhere is the caller's
// next step (print/destination.h), after the tables are let go.
//
//   print::Kinds kinds = print::built_kinds();
//   print::RunSettings settings{.sel = {...}, .copies = 2};
//   auto report = print::run_print(s, kinds, settings, {.cpfs = {"12345678909"}});
//
// Declarations are read through a folder job in its reading mode: the declaration tables are
// held shared while the run lasts, nothing is marked open and nothing is saved; totals and the
// balance's cash-flow items are recomputed in memory. A declaration open on another terminal
// prints from its saved tables.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "decl/declaration.h"
#include "print/report.h"
#include "print/settings.h"
#include "store/session.h"

namespace kardo::tax {
class Calc;
}

namespace kardo::print {

// What one run prints and how (the terminal's settings and the answers of FAZIMP).
struct RunSettings {
  Selection sel;
  int copies = 1;                 // NRO_VIAS
  int lines = kDefaultLines;      // NROLINHAS
  bool nao_dos = true;            // the dividers of the "NAO DOS" destination
  bool per_taxpayer_copy = false; // MOSCPF: each taxpayer's text also in its own file
  // The report-specific questions of FAZIMP by name ("payments" = "1-99", "pf" = "3" …); a
  // question not answered gets the answer that prints least.
  std::map<std::string, std::string> options;
};

// Whom to print (QUECON in RunSettings::sel says which of these applies).
struct Chosen {
  std::vector<std::string> cpfs;  // INDIVIDUAL: these taxpayers, in this order
  bool name_order = false;        // ALL, ALL_FOLDERS: by name instead of by CPF
  std::string group;              // GROUP: the group's name (its file in the data folder)
};

// One page of one taxpayer, as a kind's writer receives it.
struct PageJob {
  store::Session& s;
  const decl::Declaration& d;
  Report& report;
  const RunSettings& settings;
  int page = 0;  // FOLHA's page number; 0 for kinds printed without pages (DARF, register)
  int copy = 1;  // 1 … copies
  int darfs = 0; // DARFs the writer printed (not copies), for "Feitos … Darfes"
  // A writer that has nothing to print for this taxpayer may say why (code page 850); the
  // run gives it as the reason the taxpayer was not printed, instead of "Nada para imprimir".
  std::string nothing = {};
  // The computation of the declaration's last recomputation (summary, cash-flow check);
  // nullptr when none ran.
  const tax::Calc* calc = nullptr;
};

// The office reports walk the register themselves instead of loading declarations: the kind's
// `walk` is called once per folder (and copy) with the taxpayers the run chose, in the run's
// order, while the folder job holds the folder's tables shared.
struct FolderWalk {
  store::Session& s;
  Report& report;
  const RunSettings& settings;
  const std::vector<std::string>& cpfs;  // the chosen taxpayers, in the run's order
  bool several = false;                  // whom is not INDIVIDUAL: lists get their headers
  std::string group;                     // GROUP: the group's name
  // Before each taxpayer the walk considers: the progress line; false when the operator
  // stopped the run (the walk ends there, closing what it printed).
  std::function<bool(std::string_view who)> next;
  int printed = 0;       // taxpayers the walk printed
  std::string nothing;   // when none was printed: why (code page 850), for the outcome
};

struct KindPrinter {
  std::string name;  // the printout's name in messages
  std::function<base::Status(PageJob&)> page;
  std::function<base::Status(FolderWalk&)> walk = {};  // set instead of `page` by the office reports
};

// The writers by QUEIMP. A kind without a writer is refused by the run, naming it.
class Kinds {
 public:
  void add(int queimp, KindPrinter printer) { kinds_[queimp] = std::move(printer); }
  const KindPrinter* find(int queimp) const;

 private:
  std::map<int, KindPrinter> kinds_;
};
// Every printout built so far; each printout registers itself here.
Kinds built_kinds();
// "Impressão não disponível nesta versão: " + the kind's label.
std::string missing_kind_message(int queimp);

struct Outcome {
  enum State { PRINTED, SKIPPED, FAILED };
  // The CPF, or the folder when a whole folder could not be read and for the kinds that walk
  // the register (one outcome per folder).
  std::string key;
  std::string name;  // the taxpayer's name (code page 850), when known
  State state = PRINTED;
  int pages = 0;
  std::string reason;  // SKIPPED, FAILED: why (code page 850)
};

struct RunReport {
  std::vector<Outcome> outcomes;
  bool cancelled = false;           // the operator stopped the run (PAREIMP)
  std::string file;                 // the print file
  int pages = 0;                    // its pages
  std::vector<std::string> copies;  // the per-taxpayer copies written (MOSCPF)
  int darfs = 0;                    // DARFs printed (not copies)
  int printed() const;
};

// Runs the print. Fails without printing anything when the kind has no writer (INVALID,
// `missing_kind_message`), an office report's option is wrong (INVALID), the group is missing (NOT_FOUND, "Grupo não encontrado!") or the
// print file cannot be written. The print file starts empty and holds, when the run ends
// (also after a cancel), every taxpayer printed, the last page break dropped. Progress goes
// to the message line ("Impressão: 3 de 40  NAME"); between taxpayers Esc asks "Abandona a
// impressão ?". The session's tables are closed when it starts and when it returns (the
// terminal's mark stays): it runs from the main menu, with no declaration open.
base::Result<RunReport> run_print(store::Session& s, const Kinds& kinds, const RunSettings& settings,
                                  const Chosen& whom);

// The print file of this terminal in its work folder.
std::string print_file_path(const store::Session& s);

}  // namespace kardo::print
