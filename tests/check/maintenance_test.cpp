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
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using base::Code;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;
using base::Status;

namespace {

std::string table_path(const std::string& folder, int n) {
  return folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF";
}

// Per table: live rows, deleted rows, live rows of `cpf`.
struct Counts {
  int live = 0, deleted = 0, mine = 0;
  bool operator==(const Counts&) const = default;
};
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
  ASSERT_GT(before.at(9).deleted, 0);

  int asked = 0;
  Status no = check::REORG(t.s, f.dir.path(), [&](const std::string&, const std::vector<check::Deletion>& d) {
    ++asked;
    EXPECT_EQ(d.size(), 1u);
    return false;
  });
  EXPECT_EQ(no.code(), Code::CANCELLED);
  EXPECT_EQ(counts(f.dir.path()), before);

  ASSERT_TRUE(check::REORG(t.s, f.dir.path(), [](auto&, auto&) { return true; }));
  EXPECT_EQ(asked, 1);
  for (const auto& [n, c] : counts(f.dir.path())) {
    EXPECT_EQ(c.deleted, 0) << n;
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
  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& child) {
    auto held = xbase::Table::open(xbase::Env::posix(), table_path(f.dir.path(), 6), xbase::Share::SHARED);
    child.ready(bool(held));
    child.until_released();
  });
  Terminal t(f.dir.path());
  Status st = check::REORG(t.s, f.dir.path(), [](auto&, auto&) { return true; });
  EXPECT_EQ(st.code(), Code::LOCKED);
  EXPECT_NE(st.message().find("em uso"), std::string::npos);
  other.release();
  EXPECT_EQ(counts(f.dir.path()), before);
}

TEST(Maintenance, ChangeCpfEverywhereOrRefused) {
  Folder f(3);
  Terminal t(f.dir.path());
  const std::string old = f.cpf(0), fresh = "52998224725";
  EXPECT_EQ(check::MUDA_CPF(t.s, old, f.cpf(1)).code(), Code::EXISTS);
  EXPECT_EQ(check::MUDA_CPF(t.s, fresh, "11144477735").code(), Code::NOT_FOUND);
  const auto before = counts(f.dir.path(), old);
  ASSERT_TRUE(check::MUDA_CPF(t.s, old, fresh));
  const auto after = counts(f.dir.path(), fresh);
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
    steps = t.env.steps();
  }
  ASSERT_GT(steps, 3);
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
