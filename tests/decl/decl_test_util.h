// Helpers of the tests over declaration folders.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/xtext.h"
#include "xbase/table.h"

namespace kardo::decl::testing {

// The rows `cpf` has in every declaration table IMP0119 … IMP2019 of `folder`, table by table,
// as their bytes; with `deleted` also the deleted rows still carrying the CPF, as "*" + bytes.
// For comparing whole folder states before and after a change.
inline std::map<int, std::vector<std::string>> taxpayer_rows(const std::string& folder, const std::string& cpf,
                                                            bool deleted = true, int skip = 0) {
  std::map<int, std::vector<std::string>> out;
  for (int n = 1; n <= 20; ++n) {
    if (n == skip) continue;
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) continue;
    (*t)->set_show_deleted(deleted);
    int f = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      if ((*t)->text(f) == cpf)
        out[n].push_back(((*t)->deleted() ? "*" : "") + std::string((*t)->record(), (*t)->record_length()));
  }
  return out;
}

}  // namespace kardo::decl::testing
