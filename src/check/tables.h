// Private to check: holding a folder's declaration tables for the housekeeping operations, the
// taxpayer's records of a table, and small text files written whole.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"
#include "xbase/table.h"

namespace kardo::check {

// Tables 1 … 20 of the declaration folder as a deletion, a recovery, a CPF change or a transfer
// needs them: the register (9) shared, the others exclusively, all or none, closed again when
// the object goes. LOCKED "Arquivos para exclusão em uso no Momento" when another terminal holds
// one. `exclusive_register` takes the register exclusively too.
class HeldTables {
 public:
  explicit HeldTables(store::Session& s) : s_(s) {}
  ~HeldTables() { release(); }
  HeldTables(const HeldTables&) = delete;
  HeldTables& operator=(const HeldTables&) = delete;
  base::Status take(bool exclusive_register = false);
  void release();

 private:
  store::Session& s_;
  bool held_ = false;
};

// The refusal of a folder with a table held elsewhere, naming the terminals running.
base::Status folder_in_use(store::Session& s, const std::string& folder);

// The records of `cpf` in the table's first order (CPF first), live ones only, in record order.
base::Result<std::vector<uint32_t>> taxpayer_recnos(xbase::Table& t, const std::string& cpf);

base::Result<std::string> read_text_file(xbase::Env& env, const std::string& path);
// Writes the file whole under a temporary name, flushed, and renames it over the old one.
base::Status write_text_file(xbase::Env& env, const std::string& path, const std::string& text);

}  // namespace kardo::check
