// Helpers of the tests over declaration folders.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/xtext.h"
#include "xbase/table.h"
#include "xbase/xbase_test_util.h"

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

// Every live row of every declaration table of `folder`, table by table, as sorted bytes: two
// folders holding the same declarations compare equal whatever order their records are in.
inline std::map<int, std::vector<std::string>> live_rows(const std::string& folder) {
  std::map<int, std::vector<std::string>> out;
  for (int n = 1; n <= 20; ++n) {
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) continue;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      out[n].push_back(std::string((*t)->record(), (*t)->record_length()));
    std::sort(out[n].begin(), out[n].end());
  }
  return out;
}

// The declaration tables of `folder` holding a live row without a CPF ("IMP09: 1 row").
inline std::vector<std::string> rows_without_cpf(const std::string& folder) {
  std::vector<std::string> out;
  for (int n = 1; n <= 20; ++n) {
    const std::string name = "IMP" + base::STRZERO(base::Decimal(n), 2);
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/" + name + "19.DBF", xbase::Share::SHARED, true);
    if (!t) continue;
    int f = (*t)->field_index("CPF"), blank = 0;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) blank += base::is_blank((*t)->raw(f));
    if (blank) out.push_back(name + ": " + std::to_string(blank) + " row(s)");
  }
  return out;
}

// The index files of the declaration tables of `folder` that differ from their table: each
// walked in its order (deleted rows included) as key and record number, against the same key
// built afresh over a copy of the table. Empty when every index equals its table.
inline std::vector<std::string> stale_indexes(const std::string& folder) {
  std::vector<std::string> out;
  auto walk = [](xbase::Table& t) {
    std::vector<std::string> keys;
    t.set_show_deleted(true);
    if (!t.set_order(1)) return keys;
    for (t.go_top(); !t.eof(); t.skip(1)) keys.push_back(t.current_key(1) + "#" + std::to_string(t.recno()));
    return keys;
  };
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("IMP") || !name.ends_with(".CDX") || name.size() < 11) continue;
    const std::string dbf = folder + "/" + name.substr(0, 7) + ".DBF";
    auto t = xbase::Table::open(xbase::Env::posix(), dbf, xbase::Share::SHARED, true);
    if (!t || !(*t)->attach_index(e.path().string())) {
      out.push_back(name + ": cannot be attached");
      continue;
    }
    const std::string expression = (*t)->index_expression(1);
    std::vector<std::string> have = walk(**t);
    xbase::testing::ScratchDir copy;
    std::filesystem::copy_file(dbf, copy / "T.DBF");
    auto fresh = xbase::Table::open(xbase::Env::posix(), copy / "T.DBF", xbase::Share::EXCLUSIVE);
    if (!fresh || !(*fresh)->create_index(copy / "T.CDX", expression)) {
      out.push_back(name + ": cannot be built afresh");
      continue;
    }
    if (walk(**fresh) != have) out.push_back(name);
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
