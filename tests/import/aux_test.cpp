// Last year's auxiliary tables copied into the data folder: a damaged table of the origin is
// refused by name and the data folder's tables stay as they were, byte for byte; a copy
// interrupted at any write step, or killed, leaves each table whole, old or new, with no index
// describing other rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "import/office.h"
#include "import/plain_files.h"
#include "store/abertura.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using import::testing::Office;
using store::testing::ScratchDir;
using store::testing::Terminal;
using xbase::testing::slurp;

namespace {

// A list table of `rows` rows named "<word> n" in `folder`, with the layout of the office's
// list of that name (AUXBENS: descriptions; AUXFON: paying sources).
void list_table(const std::string& folder, const std::string& name, const std::string& word, int rows) {
  std::filesystem::remove(folder + "/" + name);
  std::vector<xbase::FieldDef> fields = {{"NOME", 'C', 50, 0}, {"CGCCPF", 'C', 18, 0}};
  if (name == "AUXBENS.DBF") fields = {{"DESCRICAO", 'C', 512, 0}, {"CODIGO", 'N', 3, 0}};
  auto t = xbase::Table::create(xbase::Env::posix(), folder + "/" + name, fields);
  ASSERT_TRUE(t);
  for (int i = 0; i < rows; ++i) {
    ASSERT_TRUE((*t)->append_blank());
    ASSERT_TRUE((*t)->set_text(0, word + " " + std::to_string(i)));
    ASSERT_TRUE((*t)->commit());
  }
  ASSERT_TRUE((*t)->close());
}

// Every file of the folder whose name begins with AUX, as bytes.
std::map<std::string, std::string> aux_files(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("AUX") && !name.starts_with("AUXCOPIA")) out[name] = slurp(e.path().string());
  }
  return out;
}

}  // namespace

TEST(AuxiliaryTables, ADamagedTableOfTheOriginIsRefusedByNameAndNothingIsCopied) {
  Office o;
  std::string out, err;
  // The office's own lists, opened once so their index files are there.
  list_table(o.data, "AUXFON.DBF", "Fonte deste ano", 3);
  {
    Terminal t(o.data);
    ASSERT_TRUE(store::ABERTURA(t.s, 74));
    ASSERT_TRUE(store::ABERTURA(t.s, 52));
  }
  const auto before = aux_files(o.data);
  ASSERT_TRUE(before.count("AUXFON.CDX"));
  list_table(o.origin, "AUXFON.DBF", "Fonte antiga", 40);
  list_table(o.origin, "AUXBENS.DBF", "Bem antigo", 3);
  const std::string good = slurp(o.origin + "/AUXBENS.DBF");

  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"cut short", [](std::string b) { return b.substr(0, 700); }},
      {"header flipped",
       [](std::string b) {
         for (size_t i = 4; i < 12; ++i) b[i] = char(~b[i]);
         return b;
       }},
      {"not a table", [](std::string) { return std::string("NOME;CGCCPF\nFonte;\n"); }},
  };
  for (const Case& c : cases) {
    xbase::testing::spit(o.origin + "/AUXBENS.DBF", c.damage(good));
    EXPECT_EQ(o.run({"import", "aux", "--from", o.origin}, &out, &err), shell::BATCH_SOME_FAILED) << c.what;
    EXPECT_NE(err.find("AUXBENS.DBF da origem danificada"), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(out, "") << c.what;
    EXPECT_EQ(aux_files(o.data), before) << c.what;
  }
  xbase::testing::spit(o.origin + "/AUXBENS.DBF", good);
  ASSERT_EQ(o.run({"import", "aux", "--from", o.origin}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(slurp(o.data + "/AUXBENS.DBF"), good);
  EXPECT_FALSE(std::filesystem::exists(o.data + "/AUXFON.CDX"));
}

namespace {

// The data folder after a copy that stopped: each table old or new whole; a new table has no
// index file yet (the next open builds it), an old one its old index or none.
void expect_whole(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& fresh,
                  const std::string& folder, const std::string& when) {
  auto now = aux_files(folder);
  for (const char* table : {"AUXFON", "AUXBENS"}) {
    const std::string dbf = std::string(table) + ".DBF", cdx = std::string(table) + ".CDX";
    const bool old = now[dbf] == before.at(dbf), copied = now[dbf] == fresh.at(dbf);
    EXPECT_TRUE(old || copied) << dbf << " is neither the old nor the new table after " << when;
    if (copied) {
      EXPECT_FALSE(now.count(cdx)) << cdx << " describes the old rows after " << when;
    } else if (old && now.count(cdx)) {
      EXPECT_EQ(now[cdx], before.at(cdx)) << when;
    }
  }
}

struct AuxFolder {
  Office o;
  std::map<std::string, std::string> before, fresh;
  explicit AuxFolder(int rows) {
    list_table(o.data, "AUXFON.DBF", "Fonte deste ano", 3);
    list_table(o.data, "AUXBENS.DBF", "Bem deste ano", 3);
    {
      Terminal t(o.data);
      EXPECT_TRUE(store::ABERTURA(t.s, 74));
      EXPECT_TRUE(store::ABERTURA(t.s, 52));
    }
    before = aux_files(o.data);
    list_table(o.origin, "AUXFON.DBF", "Fonte antiga", rows);
    list_table(o.origin, "AUXBENS.DBF", "Bem antigo", rows);
    fresh = aux_files(o.origin);
  }
};

}  // namespace

TEST(AuxiliaryTables, ACopyStoppedAtAnyWriteStepLeavesEachTableWhole) {
  AuxFolder f(5);
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    std::filesystem::copy(f.o.data, run.path(), std::filesystem::copy_options::recursive);
    const bool done = store::testing::run_stopping_at(
        run.path(), step, [&](store::Session& s) { return bool(import::copy_auxiliary_tables(s, f.o.origin)); });
    expect_whole(f.before, f.fresh, run.path(), "a fault at step " + std::to_string(step));
    Terminal again(run.path());
    ASSERT_TRUE(import::copy_auxiliary_tables(again.s, f.o.origin)) << "step " << step;
    auto after = aux_files(run.path());
    EXPECT_EQ(after["AUXFON.DBF"], f.fresh["AUXFON.DBF"]);
    EXPECT_EQ(after["AUXBENS.DBF"], f.fresh["AUXBENS.DBF"]);
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(step, 100);
  }
  EXPECT_GT(step, 4);
}

TEST(AuxiliaryTables, ACopyKilledLeavesEachTableWhole) {
  AuxFolder f(20000);
  pid_t child = ::fork();
  if (child == 0) {
    Terminal t(f.o.data);
    import::copy_auxiliary_tables(t.s, f.o.origin);
    ::_exit(0);
  }
  // Killed once the first table is being written beside the old one.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until && !std::filesystem::exists(f.o.data + "/AUXCOPIA01.DBF"))
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  expect_whole(f.before, f.fresh, f.o.data, "a SIGKILL");
}
