// Helpers of the tests over declaration folders.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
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

// Kills `child` (a process saving into `folder` as terminal 01) once its save has begun (the
// save marker written), or at the latest after a second, and reaps it.
inline void kill_once_saving(pid_t child, const std::string& folder) {
  const std::string marker = folder + "/TMP_SAV01.TXT";
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < until) {
    if (std::filesystem::file_size(marker, ec) > 0 && !ec) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace kardo::decl::testing
