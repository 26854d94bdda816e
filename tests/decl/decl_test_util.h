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
#include <utility>
#include <vector>

#include "base/xtext.h"
#include "xbase/table.h"
#include "xbase/xbase_test_util.h"

namespace kardo::decl::testing {

// The rows of every taxpayer of `folder`, by CPF and table, as their bytes; with `deleted` also
// the deleted rows still carrying a CPF, as "*" + bytes. One pass over each table.
inline std::map<std::string, std::map<int, std::vector<std::string>>> folder_rows(const std::string& folder,
                                                                                 bool deleted = true) {
  std::map<std::string, std::map<int, std::vector<std::string>>> out;
  for (int n = 1; n <= 20; ++n) {
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) continue;
    (*t)->set_show_deleted(deleted);
    int f = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      out[(*t)->text(f)][n].push_back(((*t)->deleted() ? "*" : "") + std::string((*t)->record(), (*t)->record_length()));
  }
  out.erase(std::string(11, ' '));  // rows a save gave up
  return out;
}

// The rows `cpf` has in every declaration table IMP0119 … IMP2019 of `folder`, table by table
// (all but `skip`), as folder_rows gives them. For comparing whole folder states before and
// after a change.
inline std::map<int, std::vector<std::string>> taxpayer_rows(const std::string& folder, const std::string& cpf,
                                                            bool deleted = true, int skip = 0) {
  auto all = folder_rows(folder, deleted);
  std::map<int, std::vector<std::string>> out = all[cpf];
  out.erase(skip);
  return out;
}

// The taxpayers of a folder state (folder_rows) after an interrupted job that are neither as
// they were `before` it nor as a run never interrupted leaves them (`after`).
inline std::vector<std::string> mixed_taxpayers(
    const std::map<std::string, std::map<int, std::vector<std::string>>>& before,
    const std::map<std::string, std::map<int, std::vector<std::string>>>& after,
    const std::map<std::string, std::map<int, std::vector<std::string>>>& now) {
  std::vector<std::string> out;
  std::map<std::string, bool> cpfs;
  for (const auto* state : {&before, &after, &now})
    for (const auto& [cpf, rows] : *state) cpfs[cpf] = true;
  for (const auto& [cpf, unused] : cpfs) {
    auto of = [&](const auto& state) {
      auto it = state.find(cpf);
      return it == state.end() ? std::map<int, std::vector<std::string>>() : it->second;
    };
    if (of(now) != of(before) && of(now) != of(after)) out.push_back(cpf);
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
