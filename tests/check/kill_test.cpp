// Deleting, recovering and checking stopped at any write step (a crash), or killed: after the
// next start every taxpayer is whole as before or whole as after, no live row lacks its CPF,
// every index equals its table, and running the same job again gives the tables of a run that
// was never stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "base/xtext.h"
#include "check/check.h"
#include "check/deletion.h"
#include "check/maintenance.h"
#include "decl/decl_test_util.h"
#include "decl/deletions.h"
#include "decl/demo.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/install.h"
#include "store/records.h"
#include "store/store_test_util.h"

using namespace kardo;
using base::Decimal;
using base::Status;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

using Rows = std::map<int, std::vector<std::string>>;
// Every taxpayer's rows by CPF: the deleted ones still carrying the CPF too for deleting and
// recovering; only the live ones for the check, whose replaced rows may change places.
using State = std::map<std::string, Rows>;

void copy_folder(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// What the program does when it starts (and before every batch command).
void next_start(const std::string& dir) {
  Terminal t(dir);
  Status st = decl::recover_interrupted_save(t.s);
  if (st) st = check::complete_cpf_change(t.s);
  if (st) st = decl::settle_deletions(t.s);
  EXPECT_TRUE(st) << st.message();
  t.s.close_all();
}

// Runs `job` stopped at every write step in turn, on a copy of `base` each time, then checks
// the folder after the next start and after the job runs again.
void kill_at_every_step(const std::string& base, const std::function<bool(store::Session&)>& job, bool deleted) {
  const State before = decl::testing::folder_rows(base, deleted);
  State after;
  {
    ScratchDir probe;
    copy_folder(base, probe.path());
    Terminal t(probe.path());
    ASSERT_TRUE(job(t.s));
    t.s.close_all();
    after = decl::testing::folder_rows(probe.path(), deleted);
  }
  ASSERT_NE(before, after);
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    copy_folder(base, run.path());
    const bool done = store::testing::run_stopping_at(run.path(), step, job);
    next_start(run.path());
    const State now = decl::testing::folder_rows(run.path(), deleted);
    for (const std::string& cpf : decl::testing::mixed_taxpayers(before, after, now))
      ADD_FAILURE() << "CPF " << cpf << " mixed, stopped at step " << step;
    for (const auto& faults : {decl::testing::rows_without_cpf(run.path()), decl::testing::stale_indexes(run.path())})
      for (const std::string& fault : faults) ADD_FAILURE() << "step " << step << ": " << fault;
    {
      Terminal again(run.path());
      job(again.s);
      again.s.close_all();
    }
    EXPECT_EQ(decl::testing::folder_rows(run.path(), deleted), after) << "the job run again after a stop at step " << step;
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(step, 5000);
  }
  EXPECT_GT(step, 10);
}

// Demo declarations saved into a folder that has the reference tables (the check's catalogue).
struct Folder {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  explicit Folder(int count) {
    Terminal t(dir.path());
    EXPECT_TRUE(store::install_reference_tables(t.s, std::string(KARDO_SOURCE_DIR) + "/data").ok());
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
      decl::Declaration d = decl::make_demo_declaration(5, i);
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      cpfs.push_back(d.vars.CPF);
    }
    t.s.close_all();
  }
};

bool delete_each(store::Session& s, const std::vector<std::string>& cpfs) {
  bool all = true;
  for (const std::string& cpf : cpfs) all = check::delete_declaration(s, cpf, check::DeletionKind::WHOLE) && all;
  return all;
}

bool recover_each(store::Session& s, const std::vector<std::string>& cpfs) {
  bool all = true;
  for (const std::string& cpf : cpfs) all = check::recover_declaration(s, cpf) && all;
  return all;
}

// `kardo --batch check` of the whole folder.
bool check_folder(store::Session& s) {
  auto catalogue = check::Catalogue::read(s);
  auto kinds = check::read_asset_kinds(s);
  if (!catalogue || !kinds) return false;
  decl::FolderJob job(s);
  if (!job.open()) return false;
  auto rows = job.taxpayers();
  if (!rows) return false;
  bool all = true;
  for (const decl::Taxpayer& t : *rows) {
    decl::Declaration d;
    check::Result r;
    all = check::check_in_folder(s, job, t.cpf, *catalogue, *kinds, d, r) && all;
  }
  return all;
}

// Rows added to the folder's observation list through its index: `count` rows of `cpf` with
// code `code`.
void add_notes(const std::string& dir, const std::string& cpf, int count, int code) {
  Terminal t(dir);
  ASSERT_TRUE(store::ABERTURA(t.s, 11, true));
  for (int i = 0; i < count; ++i) {
    store::imp11::Record r;
    r.CPF = cpf;
    r.OBSERV = "ANOTACAO " + std::to_string(i);
    r.CODERR = Decimal(code);
    ASSERT_TRUE(t.s.table(11)->append_blank());
    ASSERT_TRUE(store::write_record(*t.s.table(11), r));
    ASSERT_TRUE(t.s.table(11)->commit());
  }
  t.s.close_all();
}

}  // namespace

// `delete --cpf A --cpf B`: each taxpayer deleted whole or left whole.
TEST(KillDelete, EveryWriteStep) {
  Folder f(4);
  kill_at_every_step(f.dir.path(), [&](store::Session& s) { return delete_each(s, {f.cpfs[1], f.cpfs[2]}); }, true);
}

// `recover --cpf A --cpf B` after their deletion: each recovered whole or still deleted whole.
TEST(KillRecover, EveryWriteStep) {
  Folder f(4);
  {
    Terminal t(f.dir.path());
    ASSERT_TRUE(delete_each(t.s, {f.cpfs[0], f.cpfs[3]}));
    t.s.close_all();
  }
  kill_at_every_step(f.dir.path(), [&](store::Session& s) { return recover_each(s, {f.cpfs[0], f.cpfs[3]}); }, true);
}

// The folder check over taxpayers whose list holds findings of an earlier check, stale ones and
// the operator's own notes: each taxpayer's findings replaced whole or not at all.
TEST(KillFolderCheck, EveryWriteStep) {
  Folder f(3);
  {
    Terminal t(f.dir.path());
    ASSERT_TRUE(check_folder(t.s));
    t.s.close_all();
  }
  add_notes(f.dir.path(), f.cpfs[0], 3, 99);  // stale findings: more rows than the check writes
  add_notes(f.dir.path(), f.cpfs[1], 2, 0);   // the operator's own notes, kept
  kill_at_every_step(f.dir.path(), check_folder, false);
}

namespace {

// A declaration open on terminal 01 whose check (modes 2 and 3: the findings into the open
// declaration's notes) is then saved. Many assets without their details give a long list.
struct OpenDeclaration {
  Folder f{1};
  decl::Declaration d;
  explicit OpenDeclaration(int assets) {
    Terminal t(f.dir.path());
    decl::Declaration big = decl::make_demo_declaration(5, 0);
    for (int i = 0; i < assets; ++i) {
      store::imp04::Record a;
      a.I7_0 = Decimal(i + 1);
      a.I7_1 = Decimal(i + 1);
      a.I7_5 = Decimal(11);  // a house: its address and registry missing
      a.I7_4 = Decimal(1000);
      big.IMP04.push_back(a);
    }
    EXPECT_TRUE(decl::SALVATUDO(t.s, big, {}, {}));
    EXPECT_TRUE(decl::INIC_VAR(t.s, d, f.cpfs[0], {}));
    t.s.close_all();
  }
};

bool check_and_save(store::Session& s, decl::Declaration d) {
  auto catalogue = check::Catalogue::read(s);
  auto kinds = check::read_asset_kinds(s);
  if (!catalogue || !kinds) return false;
  check::Result r = check::CONFERE(d, *catalogue, *kinds);
  check::write_findings(d.IMP11, d.vars.CPF, r.findings);
  return bool(decl::SALVATUDO(s, d, {.final = false, .batch = true}));
}

}  // namespace

TEST(KillOpenCheck, EveryWriteStep) {
  OpenDeclaration o(3);
  kill_at_every_step(o.f.dir.path(), [&](store::Session& s) { return check_and_save(s, o.d); }, false);
}

// The same job killed by a signal while it saves, in another process.
TEST(KillOpenCheck, SigkillDuringTheSave) {
  OpenDeclaration o(900);
  const State before = decl::testing::folder_rows(o.f.dir.path(), false);
  pid_t child = ::fork();
  if (child == 0) {
    Terminal t(o.f.dir.path());
    check_and_save(t.s, o.d);
    ::_exit(0);
  }
  decl::testing::kill_once_saving(child, o.f.dir.path());
  next_start(o.f.dir.path());
  const State now = decl::testing::folder_rows(o.f.dir.path(), false);
  State after;
  {
    ScratchDir probe;
    copy_folder(o.f.dir.path(), probe.path());
    Terminal t(probe.path());
    ASSERT_TRUE(check_and_save(t.s, o.d));
    t.s.close_all();
    after = decl::testing::folder_rows(probe.path(), false);
  }
  EXPECT_TRUE(now == before || now == after);
  EXPECT_TRUE(decl::testing::rows_without_cpf(o.f.dir.path()).empty());
  EXPECT_TRUE(decl::testing::stale_indexes(o.f.dir.path()).empty());
}
