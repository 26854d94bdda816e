// The backups' tests: declaration folders made of demo declarations, a terminal on a data
// folder of its own whose folder list names them, and a folder's files as bytes to compare.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "base/xtext.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/store_test_util.h"

namespace kardo::backup::testing {

using store::testing::ScratchDir;
using store::testing::slurp;
using store::testing::spit;
using store::testing::Terminal;

// Every regular file of a folder (not its subfolders) with its size and a digest of its bytes,
// short enough to read in a failure.
inline std::map<std::string, std::string> folder_bytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file()) {
      const std::string bytes = slurp(e.path().string());
      out[e.path().filename().string()] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
  return out;
}

// Only the declaration tables and their index files of a folder.
inline std::map<std::string, std::string> tables_bytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (auto& [name, bytes] : folder_bytes(folder))
    if (name.starts_with("IMP") || name.starts_with("imp")) out[name] = bytes;
  return out;
}

// A folder holding `n` demo declarations (seed picks which), saved as the program saves them,
// with no work files left beside them.
inline void fill_folder(const std::string& folder, uint64_t seed, uint32_t n) {
  {
    ScratchDir work;
    Terminal t(folder);
    t.s.folders.LOCTRAB = work.path() + "/";
    for (uint32_t i = 0; i < n; ++i) {
      decl::Declaration d = decl::make_demo_declaration(seed, i);
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
    }
  }
}

// The terminal whose backups run: data folder `data`, terminal 01, its mark taken; `folders`
// added to its folder list.
inline const base::Date kOld(2019, 1, 2);

struct Office {
  explicit Office(const std::vector<std::string>& folders = {}) : t(data.path()) {
    EXPECT_TRUE(store::take_terminal_mark(t.s));
    EXPECT_TRUE(store::CONFIGURA(t.s));
    t.s.config.ULTBACK = kOld;  // a backup long ago: a new one shows as today's date
    EXPECT_TRUE(store::store_config(t.s));
    xbase::Table& list = *t.s.table(50);
    const int dir = list.field_index("DIRETOR");
    for (const std::string& f : folders) {
      EXPECT_TRUE(list.append_blank());
      EXPECT_TRUE(list.set_text(dir, f));
      EXPECT_TRUE(list.commit());
    }
    EXPECT_TRUE(list.flush());
  }
  ScratchDir data;
  Terminal t;
  std::vector<Item> items;
  Options options() {
    Options o;
    o.ask = false;
    o.report = [this](const Item& i) { items.push_back(i); };
    return o;
  }
  // The stored ULTBACK of the terminal.
  base::Date stored_ultback() {
    auto c = store::find_config(t.s);
    return c ? c->ULTBACK : base::Date();
  }
};

}  // namespace kardo::backup::testing
