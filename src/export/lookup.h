// What the export reads besides the declaration: the municipality code of the taxpayer's
// address (BUSCA_CIDADE), the country names (TABPAIS), and what it writes back into the
// taxpayer's register record afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "store/municipality.h"
#include "store/session.h"

namespace kardo::exporter {

// The reference tables of one export run, opened on first use and kept open until the caller
// closes the session's slots, so a folder-wide run reads them once.
class Lookups {
 public:
  explicit Lookups(store::Session& s) : s_(s) {}
  // BUSCA_CIDADE(name, UF, 1): the municipality code of the name in the state (TABMUNI, else
  // TAB_MUNI; the name compared without accents or case); blank when in neither (or when the
  // tables cannot be read).
  std::string municipality(std::string_view name, std::string_view uf);
  // NOMPAIS of a country code; blank when unknown.
  std::string country(std::string_view code);

 private:
  store::Session& s_;
  std::optional<std::map<std::string, std::string>> countries_;
  std::optional<store::Municipalities> towns_;
};

// The CPFs of the current folder's register (IMP09) in CPF order; `marked_only`: those whose
// selection mark IMPRE is "S".
base::Result<std::vector<std::string>> register_cpfs(store::Session& s, bool marked_only = false);

// After an export: the register's delivery date DENTREGA set to `today`, DEBITAUT "S" when
// the operator authorised the automatic debit, and ESTATUS set to `status` when given.
base::Status update_register(store::Session& s, const std::string& cpf, base::Date today, bool debit_authorised,
                             std::optional<base::Decimal> status);

}  // namespace kardo::exporter
