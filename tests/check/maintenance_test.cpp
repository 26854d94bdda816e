/*
 * Tests the folder maintenance operations: packing with REORG, re-indexing with REINDEXA, changing
 * a CPF with MUDA_CPF, and the office's status codes. Each test builds its own demo folder and
 * reads the DBF files straight from disk to count live, deleted and per-CPF rows, so results do
 * not depend on the session under test. The CPF-change fault test first runs once to count its
 * write steps. It then fails each step in turn on a fresh copy, lets complete_cpf_change settle
 * the copy, and requires every table to be wholly old or wholly new.
 */
#include "check/maintenance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using base::Code;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;
using base::Status;

namespace {

// STRZERO pads the table number to two digits, so table 6 in folder F gives F + "/IMP0619.DBF",
// the file the other-process tests hold open.
std::string table_path(const std::string& folder, int n) {
  return folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF";
}

// Per table: live rows, deleted rows, live rows of `cpf`.
struct Counts {
  int live = 0, deleted = 0, mine = 0;
  // The defaulted comparison lets whole per-table maps be compared with EXPECT_EQ, so one
  // assertion shows that nothing changed anywhere.
  bool operator==(const Counts&) const = default;
};
// Tables that fail to open are skipped and have no entry in the map. Deleted rows are shown so
// they can be counted apart from the live ones, and only live rows count toward `mine`.
std::map<int, Counts> counts(const std::string& folder, const std::string& cpf = "") {
  std::map<int, Counts> out;
  for (int n = 1; n <= 20; ++n) {
    auto t = xbase::Table::open(xbase::Env::posix(), table_path(folder, n), xbase::Share::SHARED, true);
    if (!t) continue;
    (*t)->set_show_deleted(true);
    const int f = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) {
      if ((*t)->deleted()) ++out[n].deleted;
      else ++out[n].live, out[n].mine += (*t)->text(f) == cpf;
    }
  }
  return out;
}

// Every live row found again through each index of its table (an index rebuilt from the rows).
void every_row_findable(const std::string& folder) {
  // Uses a fresh Terminal for each table. Every CPF is read under order 0, then each one must be
  // found again by seeking under order 1, which shows the rebuilt index covers every live row.
  for (int n = 1; n <= 20; ++n) {
    Terminal t(folder);
    ASSERT_TRUE(store::ABERTURA(t.s, n)) << n;
    xbase::Table* tb = t.s.table(n);
    const int f = tb->field_index("CPF");
    std::vector<std::string> cpfs;
    tb->set_order(0);
    for (tb->go_top(); !tb->eof(); tb->skip(1)) cpfs.push_back(tb->text(f));
    tb->set_order(1);
    for (const std::string& c : cpfs) {
      ASSERT_TRUE(tb->seek(c));
      EXPECT_TRUE(tb->found()) << n << " " << c;
    }
  }
}

// The demo declarations use 7 as their first argument and are saved with SALVATUDO. cpf(i) returns
// the CPF of the i-th declaration.
struct Folder {
  ScratchDir dir;
  std::vector<decl::Declaration> ds;
  explicit Folder(int count = 4) {
    for (uint32_t i = 0; i < uint32_t(count); ++i) ds.push_back(decl::make_demo_declaration(7, i));
    Terminal t(dir.path());
    for (decl::Declaration& d : ds) EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  }
  const std::string& cpf(size_t i) const { return ds[i].vars.CPF; }
};

// Members are initialised in declaration order: env, clock, op, then s. The session takes op and
// env by the time it is built, so s must stay declared last. All four folder paths point at `dir`,
// so the faulting env sees every write of the operation.
struct FaultTerminal {
  explicit FaultTerminal(const std::string& dir) : env(xbase::Env::posix()), op(clock), s(op, env) {
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir + "/";
  }
  xbase::FaultEnv env;
  store::testing::CountingClock clock;
  base::ScriptedOperator op;
  store::Session s;
};

}  // namespace

// Packing removes the deleted rows of every table and rebuilds the indexes; deletions still
// recoverable are asked about first and a "no" packs nothing.
TEST(Maintenance, ReorganisePacksAfterAskingAboutRecoverableDeletions) {
  Folder f;
  Terminal t(f.dir.path());
  ASSERT_TRUE(check::delete_declaration(t.s, f.cpf(1), check::DeletionKind::WHOLE));
  const auto before = counts(f.dir.path());
  // Deleting a whole declaration marks rows deleted in table 9 instead of removing them, so there
  // is something to pack.
  ASSERT_GT(before.at(9).deleted, 0);

  int asked = 0;
  // The hook receives the recoverable deletions. One taxpayer was deleted, so the list has one
  // entry. Returning false cancels the pack before any table changes.
  Status no = check::REORG(t.s, f.dir.path(), [&](const std::string&, const std::vector<check::Deletion>& d) {
    ++asked;
    EXPECT_EQ(d.size(), 1u);
    return false;
  });
  EXPECT_EQ(no.code(), Code::CANCELLED);
  EXPECT_EQ(counts(f.dir.path()), before);

  // This hook approves without counting, so `asked` stays 1. That shows the first call was the
  // only one.
  ASSERT_TRUE(check::REORG(t.s, f.dir.path(), [](auto&, auto&) { return true; }));
  EXPECT_EQ(asked, 1);
  for (const auto& [n, c] : counts(f.dir.path())) {
    EXPECT_EQ(c.deleted, 0) << n;
    // Packing drops only deleted rows: every table keeps exactly its earlier live count.
    EXPECT_EQ(c.live, before.at(n).live) << n;
  }
  EXPECT_TRUE(check::recoverable_deletions(t.s)->empty());
  every_row_findable(f.dir.path());
}

// A table held by another terminal refuses the whole folder: nothing packed.
TEST(Maintenance, ReorganiseRefusedWhileATableIsHeldElsewhere) {
  Folder f(2);
  {
    Terminal t(f.dir.path());
    ASSERT_TRUE(check::delete_declaration(t.s, f.cpf(0), check::DeletionKind::WHOLE));
  }
  const auto before = counts(f.dir.path());
  // The child opens table 6 shared and reports through ready() whether that worked. It keeps the
  // table open until release(), so REORG runs while another process holds it.
  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& child) {
    auto held = xbase::Table::open(xbase::Env::posix(), table_path(f.dir.path(), 6), xbase::Share::SHARED);
    child.ready(bool(held));
    child.until_released();
  });
  Terminal t(f.dir.path());
  Status st = check::REORG(t.s, f.dir.path(), [](auto&, auto&) { return true; });
  EXPECT_EQ(st.code(), Code::LOCKED);
  EXPECT_NE(st.message().find("em uso"), std::string::npos);
  // The child is released only after REORG has returned, so the refusal happened while the table
  // was held.
  other.release();
  EXPECT_EQ(counts(f.dir.path()), before);
}

TEST(Maintenance, ChangeCpfEverywhereOrRefused) {
  Folder f(3);
  Terminal t(f.dir.path());
  const std::string old = f.cpf(0), fresh = "52998224725";
  // Changing to a CPF that already exists in the folder gives EXISTS. Changing from a CPF that is
  // absent gives NOT_FOUND.
  EXPECT_EQ(check::MUDA_CPF(t.s, old, f.cpf(1)).code(), Code::EXISTS);
  EXPECT_EQ(check::MUDA_CPF(t.s, fresh, "11144477735").code(), Code::NOT_FOUND);
  const auto before = counts(f.dir.path(), old);
  ASSERT_TRUE(check::MUDA_CPF(t.s, old, fresh));
  const auto after = counts(f.dir.path(), fresh);
  // For each table, the rows now under the new CPF must equal the rows the old CPF had before the
  // change.
  for (const auto& [n, c] : before) EXPECT_EQ(after.at(n).mine, c.mine) << n;
  for (const auto& [n, c] : counts(f.dir.path(), old)) EXPECT_EQ(c.mine, 0) << n;
  every_row_findable(f.dir.path());
}

// A CPF change stopped at any write step is completed by the next operation, or left as it was.
TEST(Maintenance, ChangeCpfSurvivesAStopAtEveryWriteStep) {
  Folder f(3);
  const std::string old = f.cpf(2), fresh = "52998224725";
  const auto before = counts(f.dir.path(), old);
  long steps = 0;
  {
    ScratchDir probe;
    std::filesystem::copy(f.dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    FaultTerminal t(probe.path());
    ASSERT_TRUE(check::MUDA_CPF(t.s, old, fresh));
    // The steps counted by the run with no failure set how many fault positions the loop below
    // tries.
    steps = t.env.steps();
  }
  ASSERT_GT(steps, 3);
  // Settles the copy with complete_cpf_change, then requires all tables to agree. Either every
  // table still has the old count under the old CPF and none under the new one, or the reverse
  // holds.
  auto verify = [&](const std::string& dir, const std::string& where) {
    Terminal t(dir);
    Status done = check::complete_cpf_change(t.s);
    ASSERT_TRUE(done) << where << " " << done.message();
    t.s.close_all();
    const auto as_old = counts(dir, old), as_new = counts(dir, fresh);
    bool unchanged = true, changed = true;
    for (const auto& [n, c] : before) {
      unchanged = unchanged && as_old.at(n).mine == c.mine && as_new.at(n).mine == 0;
      changed = changed && as_new.at(n).mine == c.mine && as_old.at(n).mine == 0;
    }
    // The detail lists table:before/old/new for each table. For example, " 9:1/0/1" means table 9
    // had one row and it now sits under the new CPF.
    std::string detail;
    for (const auto& [n, c] : before)
      detail += " " + std::to_string(n) + ":" + std::to_string(c.mine) + "/" + std::to_string(as_old.at(n).mine) + "/" +
                std::to_string(as_new.at(n).mine);
    EXPECT_TRUE(unchanged || changed) << where << detail;
  };
  for (long k = 1; k <= steps; ++k) {
    ScratchDir run;
    std::filesystem::copy(f.dir.path(), run.path(), std::filesystem::copy_options::recursive);
    {
      FaultTerminal t(run.path());
      t.env.fail_at(k);
      // Failing at any step inside the run must make MUDA_CPF report failure.
      EXPECT_FALSE(check::MUDA_CPF(t.s, old, fresh)) << k;
    }
    verify(run.path(), "step " + std::to_string(k));
  }
  // Once with the process killed halfway.
  ScratchDir killed;
  std::filesystem::copy(f.dir.path(), killed.path(), std::filesystem::copy_options::recursive);
  pid_t pid = fork();
  if (pid == 0) {
    FaultTerminal t(killed.path());
    // The child kills itself at the middle step. With 8 steps it dies at step 4, so it never
    // reaches _exit and the parent sees a signal death.
    t.env.on_step = [&](long step, const std::string&) {
      if (step == steps / 2) ::kill(::getpid(), SIGKILL);
    };
    check::MUDA_CPF(t.s, old, fresh);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  verify(killed.path(), "SIGKILL");
}

// MUDA_ESTATUS kinds 1 and 2: a status given only from the office's list and never over an open
// declaration; a code removed only while no taxpayer has it.
TEST(Maintenance, StatusesFromTheOfficesList) {
  Folder f(2);
  {
    // An empty office status list is created, so no code exists until store_status_code adds one.
    auto t = xbase::Table::create(xbase::Env::posix(), f.dir.path() + "/STATUS.DBF",
                                  {{"COD", 'N', 2, 0}, {"DESCRICAO", 'C', 30, 0}});
    ASSERT_TRUE(t);
  }
  Terminal t(f.dir.path());
  // Scans table 9 for the CPF and returns the whole part of ESTATUS, or -1 when no row matches.
  auto status_of = [&](const std::string& cpf) {
    auto reg = xbase::Table::open(xbase::Env::posix(), table_path(f.dir.path(), 9), xbase::Share::SHARED, true);
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
      if ((*reg)->text((*reg)->field_index("CPF")) == cpf) return int((*reg)->number((*reg)->field_index("ESTATUS")).whole());
    return -1;
  };
  // A status can only be set once its code is on the office's list.
  EXPECT_EQ(check::set_status(t.s, f.cpf(0), 5).code(), Code::INVALID);
  ASSERT_TRUE(check::store_status_code(t.s, 5, "ENTREGUE"));
  ASSERT_TRUE(check::store_status_code(t.s, 7, "PENDENTE"));
  // Storing an existing code replaces its description: 5 ends as TRANSMITIDA.
  ASSERT_TRUE(check::store_status_code(t.s, 5, "TRANSMITIDA"));
  EXPECT_EQ(store::status_descriptions(t.s), (std::map<int, std::string>{{5, "TRANSMITIDA"}, {7, "PENDENTE"}}));
  EXPECT_EQ(check::store_status_code(t.s, 0, "X").code(), Code::INVALID);

  ASSERT_TRUE(check::set_status(t.s, f.cpf(0), 5));
  EXPECT_EQ(status_of(f.cpf(0)), 5);
  EXPECT_EQ(check::set_status(t.s, "52998224725", 5).code(), Code::NOT_FOUND);
  {
    // The second taxpayer's declaration is open on terminal 07.
    ASSERT_TRUE(store::ABERTURA(t.s, 9, true));
    xbase::Table* reg = t.s.table(9);
    reg->set_order(1);
    ASSERT_TRUE(reg->seek(f.cpf(1)));
    ASSERT_TRUE(reg->set_text(reg->field_index("NUSUAT"), "07"));
    ASSERT_TRUE(reg->commit());
    t.s.close_all();
  }
  const int was = status_of(f.cpf(1));
  Status open = check::set_status(t.s, f.cpf(1), 7);
  // The refusal names the terminal that holds the declaration and leaves the status as it was.
  EXPECT_EQ(open.code(), Code::LOCKED);
  EXPECT_NE(open.message().find("07"), std::string::npos);
  EXPECT_EQ(status_of(f.cpf(1)), was);

  // Code 5 is still in use by the first taxpayer, so it cannot be removed. Code 7 was never given
  // to anyone, so it can.
  EXPECT_EQ(check::remove_status_code(t.s, 5).code(), Code::EXISTS);
  ASSERT_TRUE(check::remove_status_code(t.s, 7));
  EXPECT_EQ(store::status_descriptions(t.s), (std::map<int, std::string>{{5, "TRANSMITIDA"}}));
  EXPECT_EQ(check::remove_status_code(t.s, 7).code(), Code::NOT_FOUND);
}

// Re-indexing packs the data folder's own tables too, each under an exclusive open: a list
// with a deleted row loses it and finds its rows through the rebuilt index; a table another
// terminal holds is left whole and named.
TEST(Maintenance, ReindexPacksTheDataFolderTables) {
  Folder f(2);
  // Counts the rows of one data-folder file that are deleted when `deleted` is true, or live when
  // it is false.
  auto rows = [&](const char* file, bool deleted) {
    auto t = xbase::Table::open(xbase::Env::posix(), f.dir.path() + "/" + file, xbase::Share::SHARED, true);
    (*t)->set_show_deleted(true);
    int n = 0;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) n += (*t)->deleted() == deleted;
    return n;
  };
  {
    Terminal t(f.dir.path());
    for (int slot : {53, 74}) {  // AUXPAG and AUXFON
      ASSERT_TRUE(store::ABERTURA(t.s, slot)) << slot;
      xbase::Table* tb = t.s.table(slot);
      for (const char* name : {"CLINICA A", "CLINICA B", "CLINICA C"}) {
        ASSERT_TRUE(tb->append_blank());
        ASSERT_TRUE(tb->set_text(tb->field_index("NOME"), name));
        ASSERT_TRUE(tb->commit());
        // Each appended row is unlocked after commit, so the next append and the later exclusive
        // opens are not blocked by this session.
        ASSERT_TRUE(tb->unlock());
      }
      t.s.close_slot(slot);
    }
  }
  for (const char* file : {"/AUXPAG.DBF", "/AUXFON.DBF"}) {
    auto tb = xbase::Table::open(xbase::Env::posix(), f.dir.path() + file, xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(tb);
    // Record 2 is CLINICA B. It is deleted in both files, so each holds one deleted row among
    // three.
    ASSERT_TRUE((*tb)->go_to(2));
    ASSERT_TRUE((*tb)->delete_record());
  }
  ASSERT_EQ(rows("AUXPAG.DBF", true), 1);
  // Holding AUXFON open from another process makes its exclusive open fail, so it must be reported
  // as left, not packed.
  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& child) {
    auto held = xbase::Table::open(xbase::Env::posix(), f.dir.path() + "/AUXFON.DBF", xbase::Share::SHARED);
    child.ready(bool(held));
    child.until_released();
  });
  Terminal t(f.dir.path());
  check::ReindexReport r = check::REINDEXA(t.s, [](auto&, auto&) { return true; });
  other.release();
  EXPECT_GE(r.data_tables_packed, 1);
  ASSERT_EQ(r.data_tables_left.size(), 1u);
  EXPECT_EQ(r.data_tables_left[0].substr(0, 6), "AUXFON");
  // AUXPAG lost its deleted row and kept its two live ones. AUXFON still has its deleted row.
  EXPECT_EQ(rows("AUXPAG.DBF", true), 0);
  EXPECT_EQ(rows("AUXPAG.DBF", false), 2);
  EXPECT_EQ(rows("AUXFON.DBF", true), 1);
  ASSERT_TRUE(store::ABERTURA(t.s, 53));
  xbase::Table* tb = t.s.table(53);
  for (const char* name : {"CLINICA A", "CLINICA C"}) {
    // Both remaining names must be found through the rebuilt index of slot 53.
    ASSERT_TRUE(tb->seek(name, true));
    EXPECT_EQ(base::RTRIM(tb->raw(tb->field_index("NOME"))), name);
  }
}

namespace {

// The hook before each folder sees "n of N" and the folder; false stops the job there: no
// folder is touched after it, the data folder's tables neither.
TEST(Maintenance, ReindexStopsBeforeAFolderWhenTheHookSaysSo) {
  Folder f(1);
  Terminal t(f.dir.path());
  std::vector<std::string> seen;
  check::ReindexReport r = check::REINDEXA(t.s, [](auto&, auto&) { return true; },
                                           [&](size_t n, size_t total, const std::string& folder) {
                                             seen.push_back(std::to_string(n) + "/" + std::to_string(total) + " " + folder);
                                             return false;
                                           });
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.done.empty());
  EXPECT_EQ(r.data_tables_packed, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].starts_with("1/")) << seen[0];
}

}  // namespace
