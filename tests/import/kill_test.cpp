// An import interrupted at any write step, or killed, leaves after the next start either the
// declaration as it was or the one imported, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/workset.h"
#include "import/fixture.h"
#include "import/import.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using import::testing::DecFile;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

const char* kCpf = "12345678909";

// Every live row of the taxpayer.
std::map<int, std::vector<std::string>> snapshot(const std::string& folder) {
  return decl::testing::taxpayer_rows(folder, kCpf, false);
}

DecFile version(const char* salary, int assets, const char* cpf = kCpf) {
  DecFile f;
  f.identification(cpf, "Contribuinte");
  f.add("21").put(14, "11222333000181").text_at(28, "Empresa").amount(88, salary);
  f.add("25").put(14, "00001").put(19, "21").text_at(21, "Filho").date(81, 1, 1, 2010);
  for (int i = 0; i < assets; ++i) f.add("27").put(14, "21").text_at(20, "Bem " + std::to_string(i)).amount(545, "100");
  f.add("50").put(14, "0").text_at(23, "Sitio");
  return f;
}

base::Status import_into(store::Session& s, const std::string& file) {
  import::Listed l;
  l.file = "A.DEC";
  l.path = file;
  l.cpf = kCpf;
  import::ImportSettings settings;
  settings.create_incomplete = [](const import::Listed&) { return true; };
  base::Status result;
  base::Status st = import::FAZCONV_files(s, {l}, settings, [&](const import::Outcome& o) {
    if (o.kind != import::Outcome::IMPORTED) result = base::Status(base::Code::IO, o.why);
  });
  return st ? result : st;
}

// The folder before the import (the taxpayer imported from an older file, or, `fresh`, not
// there at all: only another taxpayer is) and the states an uninterrupted import leaves.
struct Folder {
  ScratchDir dir, files;
  std::map<int, std::vector<std::string>> old_state, new_state, new_tables;
  Folder(int assets, bool fresh = false) {
    version("1000", 3, fresh ? "98765432100" : kCpf).write(files.path() + "/old.DEC");
    version("2000", assets).write(files.path() + "/new.DEC");
    Terminal t(dir.path());
    EXPECT_TRUE(import_into(t.s, files.path() + "/old.DEC"));
    t.s.close_all();
    old_state = snapshot(dir.path());
    ScratchDir probe;
    std::filesystem::copy(dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    Terminal p(probe.path());
    base::Status st = import_into(p.s, files.path() + "/new.DEC");
    EXPECT_TRUE(st) << st.message();
    p.s.close_all();
    new_state = snapshot(probe.path());
    new_tables = decl::testing::live_rows(probe.path());
    EXPECT_NE(old_state, new_state);
  }
};

// After the next start: the taxpayer whole as before or as after, no live row without its
// CPF, every index equal to its table; and the same import run again gives the tables of an
// uninterrupted run.
void expect_settled(const Folder& f, const std::string& folder, const std::string& when) {
  auto got = snapshot(folder);
  EXPECT_TRUE(got == f.old_state || got == f.new_state) << "a mix after " << when;
  EXPECT_EQ(decl::testing::rows_without_cpf(folder), std::vector<std::string>{}) << when;
  EXPECT_EQ(decl::testing::stale_indexes(folder), std::vector<std::string>{}) << when;
  Terminal again(folder);
  base::Status st = import_into(again.s, f.files.path() + "/new.DEC");
  EXPECT_TRUE(st) << when << ": " << st.message();
  again.s.close_all();
  EXPECT_EQ(decl::testing::live_rows(folder), f.new_tables) << "the import run again after " << when;
}

void fault_at_every_write_step(bool fresh) {
  Folder f(4, fresh);
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    std::filesystem::copy(f.dir.path(), run.path(), std::filesystem::copy_options::recursive);
    const bool done = store::testing::run_stopping_at(
        run.path(), step, [&](store::Session& s) { return bool(import_into(s, f.files.path() + "/new.DEC")); });
    Terminal next(run.path());
    base::Status st = decl::recover_interrupted_save(next.s);
    ASSERT_TRUE(st) << "step " << step << ": " << st.message();
    next.s.close_all();
    expect_settled(f, run.path(), "a fault at step " + std::to_string(step));
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(step, 5000);
  }
  EXPECT_GT(step, 10);
}

void sigkill_during_the_save(bool fresh) {
  Folder f(900, fresh);
  pid_t child = ::fork();
  if (child == 0) {
    Terminal t(f.dir.path());
    import_into(t.s, f.files.path() + "/new.DEC");
    ::_exit(0);
  }
  decl::testing::kill_once_saving(child, f.dir.path());
  Terminal next(f.dir.path());
  ASSERT_TRUE(decl::recover_interrupted_save(next.s));
  next.s.close_all();
  expect_settled(f, f.dir.path(), "a SIGKILL");
}

}  // namespace

TEST(ImportKill, FaultAtEveryWriteStepOfAnExistingTaxpayer) { fault_at_every_write_step(false); }
TEST(ImportKill, FaultAtEveryWriteStepOfANewTaxpayer) { fault_at_every_write_step(true); }
TEST(ImportKill, SigkillDuringTheSaveOfAnExistingTaxpayer) { sigkill_during_the_save(false); }
TEST(ImportKill, SigkillDuringTheSaveOfANewTaxpayer) { sigkill_during_the_save(true); }
