// PREPARA: the export of a loaded declaration with the session's settings, as the menu, the
// closing of a declaration and the batch command run it: the cash-balance and delivered
// questions, the document, index and copy (export.h), then the register's delivery date,
// automatic debit and (after a stamped export, when the office asks) the transmitted status.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/operator.h"
#include "decl/declaration.h"
#include "export/export.h"
#include "export/lookup.h"
#include "store/session.h"

namespace kardo::exporter {

struct PreparaOptions {
  std::string official_folder;  // LOCIRPF, ending with '/'
  std::optional<base::Decimal> transmitted_status;  // OPC_TRAN when ENV_STAT is 1
  std::string* cquer = nullptr;                     // the automatic-debit question's memory
  std::chrono::milliseconds index_wait{10'000};
};

ExportResult PREPARA(store::Session& s, const decl::Declaration& d, base::Operator& op, const PreparaOptions& o);

// PREPARA over many declarations (a folder-wide run): the same questions, documents and
// register updates, the documents put in place together at finish() (ExportBatch).
class PreparaBatch {
 public:
  PreparaBatch(store::Session& s, base::Operator& op, const PreparaOptions& o);
  // A refused or FAILED result at once, or nothing while the declaration waits for finish().
  std::optional<ExportResult> add(const decl::Declaration& d);
  // The results of the declarations added, in the order added.
  std::vector<ExportResult> finish();

 private:
  struct Added {
    std::string cpf;
    base::Date today;
  };
  store::Session& s_;
  base::Operator& op_;
  PreparaOptions o_;
  Lookups lookups_;
  ExportBatch batch_;
  std::vector<Added> added_;
};

}  // namespace kardo::exporter
