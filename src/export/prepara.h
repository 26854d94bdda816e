// PREPARA: the export of a loaded declaration with the session's settings, as the menu, the
// closing of a declaration and the batch command run it: the cash-balance and delivered
// questions, the document, index and copy (export.h), then the register's delivery date,
// automatic debit and (after a stamped export, when the office asks) the transmitted status.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/decimal.h"
#include "base/operator.h"
#include "decl/declaration.h"
#include "export/export.h"
#include "store/session.h"

namespace kardo::exporter {

struct PreparaOptions {
  std::string official_folder;  // LOCIRPF, ending with '/'
  std::optional<base::Decimal> transmitted_status;  // OPC_TRAN when ENV_STAT is 1
  std::string* cquer = nullptr;                     // the automatic-debit question's memory
  std::chrono::milliseconds index_wait{10'000};
};

ExportResult PREPARA(store::Session& s, const decl::Declaration& d, base::Operator& op, const PreparaOptions& o);

}  // namespace kardo::exporter
