// The consistency check of a declaration (CONFERE): everything the official program would
// reject (errors), what would pass but is likely wrong (dangers) and what may be a typing error
// (warnings), one finding each, plus the marks the check leaves on the declaration's rows: the
// assets' completeness mark JA_FEZ, the abroad flag I7_7 of assets in another country, the
// spouse's CPF CPFCONJU taken from the family row of code 11 and the family rows' numbers.
//
// A finding is written through MARCAERRO: the message is the catalogue's base text (LisErro)
// followed by the given text, the severity and the page are the given ones or the catalogue's.
// The findings go into the observation list IMP11: the work copy of an open declaration
// (modes 2 and 3, `write_findings`) or the folder's table (mode 1, `check_in_folder`).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "decl/declaration.h"
#include "decl/folder_job.h"
#include "store/session.h"

namespace kardo::check {

enum Severity : int { NO_SEVERITY = 0, ERRO = 1, PERIGO = 2, ATENCAO = 3 };

// "Erro", "Perigo", "Atenção" (code page 850); empty for a finding without severity.
std::string severity_name(int severity);

// The error catalogue LisErro: base text, default severity and form page of each code.
struct CatalogueEntry {
  std::string descri;  // code page 850, trimmed
  int grau = 0;
  int pagina = 0;
};
class Catalogue {
 public:
  // Reads LisErro of the data folder (slot 54).
  static base::Result<Catalogue> read(store::Session& s);
  void add(int code, CatalogueEntry e) { entries_[code] = std::move(e); }
  const CatalogueEntry* find(int code) const;
  size_t size() const { return entries_.size(); }

 private:
  std::map<int, CatalogueEntry> entries_;
};

// The kind of each asset code (CODBENS.TIPO), which says what completes an asset's details.
using AssetKinds = std::map<int, int>;
base::Result<AssetKinds> read_asset_kinds(store::Session& s);

struct Finding {
  int code = 0;
  std::string text;  // code page 850, the whole message
  int severity = 0;  // 0 when neither given nor in the catalogue (not counted)
  int page = 0;
};

struct Counts {
  int erro = 0, perigo = 0, atencao = 0;
  int total() const { return erro + perigo + atencao; }
};

struct Result {
  std::vector<Finding> findings;
  Counts counts;
};

// The section in progress, for the screen: "Cálculos da Pag. 4  ", "Rendimentos         ", …
using Progress = std::function<void(std::string_view section)>;

// Runs every rule over the declaration in memory and marks its rows. The declaration must be
// computed (its totals current), as a load or a form leaves it.
Result CONFERE(decl::Declaration& d, const Catalogue& catalogue, const AssetKinds& kinds, const Progress& progress = {});

// The marks the check leaves on assets, without its findings: the abroad flag I7_7 of an asset
// in another country and the completeness mark JA_FEZ. An import runs it on the assets it
// writes.
void mark_assets(std::vector<store::imp04::Record>& assets, const AssetKinds& kinds);

// Replaces the taxpayer's findings in a list of observation rows: the rows of `cpf` whose
// CODERR is not 0 go (the operator's own notes stay); when findings come and the taxpayer still
// has rows, a separator row carrying the CPF comes first, so the next run removes it too.
void write_findings(std::vector<store::imp11::Record>& rows, const std::string& cpf,
                    const std::vector<Finding>& findings);

// Mode 1 over a folder job: loads `cpf` from the job's tables, runs the check and replaces the
// taxpayer's rows of the folder's IMP11 (own notes kept) as a save does (FolderJob::save_notes):
// all of them or none, completed by the next start after a crash. The marks the check leaves
// on the declaration are not saved (mode 1 closes the declaration without saving). `d` is left
// with the declaration as checked and its observation rows as written.
base::Status check_in_folder(store::Session& s, decl::FolderJob& job, const std::string& cpf,
                             const Catalogue& catalogue, const AssetKinds& kinds, decl::Declaration& d,
                             Result& result, const decl::Engines& engines = {});

// The closing text of modes 1 and 2: "Declaração OK e pronta para transferir" without
// findings, else (mode 2) the two lines by the severities present; empty for mode 3 and for
// mode 1 with findings (its dialog shows the list).
std::vector<std::string> summary_message(const Counts& counts, int mode);

// The result line: "Conferido.  Resultado =======>  " and the three counts.
std::string result_line(const Counts& counts);

}  // namespace kardo::check
