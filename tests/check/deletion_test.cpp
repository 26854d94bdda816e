#include "check/deletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using base::Code;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

// Every table's rows of `cpf`, deleted ones still carrying the CPF marked "*".
std::map<int, std::vector<std::string>> snapshot(const std::string& folder, const std::string& cpf) {
  return decl::testing::taxpayer_rows(folder, cpf);
}

// Only the live rows.
std::map<int, std::vector<std::string>> live(const std::map<int, std::vector<std::string>>& rows) {
  std::map<int, std::vector<std::string>> out;
  for (const auto& [n, list] : rows)
    for (const auto& r : list)
      if (r[0] != '*') out[n].push_back(r);
  return out;
}

struct Folder {
  ScratchDir dir;
  std::vector<decl::Declaration> ds;
  explicit Folder(int count = 4) {
    for (uint32_t i = 0; i < uint32_t(count); ++i) ds.push_back(decl::make_demo_declaration(5, i));
    Terminal t(dir.path());
    for (decl::Declaration& d : ds) EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  }
  const std::string& cpf(size_t i) const { return ds[i].vars.CPF; }
  size_t rural() const {
    for (size_t i = 0; i < ds.size(); ++i)
      if (base::RTRIM(ds[i].vars.TEMRURAL) == "S") return i;
    return ds.size();
  }
};

}  // namespace

// Delete → recover brings back exactly the rows the deletion marked: not a row deleted earlier
// that still carries the CPF, and nothing of the other taxpayers changes.
TEST(Deletion, RecoverBringsBackExactlyWhatTheDeletionRemoved) {
  Folder f;
  Terminal t(f.dir.path());
  const std::string cpf = f.cpf(1);
  {
    // A row deleted by earlier work, still carrying the CPF: it must stay deleted.
    auto assets = xbase::Table::open(xbase::Env::posix(), f.dir.path() + "/IMP0419.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(assets);
    int c = (*assets)->field_index("CPF");
    for ((*assets)->go_top(); !(*assets)->eof(); (*assets)->skip(1))
      if ((*assets)->text(c) == cpf) {
        ASSERT_TRUE((*assets)->delete_record());
        break;
      }
  }
  const auto before = snapshot(f.dir.path(), cpf), other = snapshot(f.dir.path(), f.cpf(2));
  ASSERT_FALSE(live(before).empty());

  ASSERT_TRUE(check::delete_declaration(t.s, cpf, check::DeletionKind::WHOLE));
  EXPECT_TRUE(live(snapshot(f.dir.path(), cpf)).empty());
  auto journal = check::recoverable_deletions(t.s);
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->size(), 1u);
  EXPECT_EQ((*journal)[0].cpf, cpf);

  ASSERT_TRUE(check::recover_declaration(t.s, cpf));
  EXPECT_EQ(snapshot(f.dir.path(), cpf), before);
  EXPECT_EQ(snapshot(f.dir.path(), f.cpf(2)), other);
  EXPECT_TRUE(check::recoverable_deletions(t.s)->empty());
  EXPECT_EQ(check::recover_declaration(t.s, cpf).code(), Code::NOT_FOUND);
}

// A CPF registered again after its deletion is not recovered over the new declaration.
TEST(Deletion, RecoveryRefusedWhenTheCpfWasRegisteredAgain) {
  Folder f;
  Terminal t(f.dir.path());
  const std::string cpf = f.cpf(0);
  ASSERT_TRUE(check::delete_declaration(t.s, cpf, check::DeletionKind::WHOLE));
  decl::Declaration again = decl::make_demo_declaration(9, 0);
  again.vars.CPF = cpf;
  ASSERT_TRUE(decl::SALVATUDO(t.s, again, {}, {}));
  t.s.close_all();
  const auto saved = snapshot(f.dir.path(), cpf);
  EXPECT_EQ(check::recover_declaration(t.s, cpf).code(), Code::EXISTS);
  EXPECT_EQ(snapshot(f.dir.path(), cpf), saved);
}

TEST(Deletion, RuralAnnexOnly) {
  Folder f(12);
  const size_t i = f.rural();
  ASSERT_LT(i, f.ds.size()) << "the demo has a rural taxpayer";
  Terminal t(f.dir.path());
  const std::string cpf = f.cpf(i);
  const auto before = snapshot(f.dir.path(), cpf);
  ASSERT_TRUE(check::delete_declaration(t.s, cpf, check::DeletionKind::RURAL));
  const auto after = live(snapshot(f.dir.path(), cpf));
  for (int n = 15; n <= 19; ++n) EXPECT_EQ(after.count(n), 0u) << n;
  for (int n : {1, 2, 4})
    if (before.count(n)) {
      EXPECT_EQ(after.at(n), before.at(n)) << n;
    }
  ASSERT_EQ(after.at(9).size(), 1u);
  {
    auto reg = xbase::Table::open(xbase::Env::posix(), f.dir.path() + "/IMP0919.DBF", xbase::Share::SHARED, true);
    ASSERT_TRUE(reg);
    (*reg)->set_order(0);
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
      if ((*reg)->text((*reg)->field_index("CPF")) == cpf) {
        EXPECT_EQ((*reg)->text((*reg)->field_index("TEMRURAL")), "N");
      }
  }
  // A second rural deletion finds nothing to delete.
  EXPECT_EQ(check::delete_declaration(t.s, cpf, check::DeletionKind::RURAL).code(), Code::NOT_FOUND);
  ASSERT_TRUE(check::recover_declaration(t.s, cpf));
  EXPECT_EQ(snapshot(f.dir.path(), cpf), before);
}

// A deletion open elsewhere or with a table held is refused and writes nothing; a deletion
// stopped at any write step (a crash) leaves the taxpayer whole or wholly deleted once the
// next housekeeping operation settles the journal.
TEST(Deletion, AllOrNothing) {
  Folder f(3);
  const std::string cpf = f.cpf(0);
  const auto before = snapshot(f.dir.path(), cpf);
  long steps = 0;
  {
    ScratchDir probe;
    std::filesystem::copy(f.dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    xbase::FaultEnv env(xbase::Env::posix());
    store::testing::CountingClock clock;
    base::ScriptedOperator op(clock);
    store::Session s(op, env);
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = probe.path() + "/";
    ASSERT_TRUE(check::delete_declaration(s, cpf, check::DeletionKind::WHOLE));
    steps = env.steps();
  }
  ASSERT_GT(steps, 3);
  for (long k = 1; k <= steps; ++k) {
    ScratchDir run;
    std::filesystem::copy(f.dir.path(), run.path(), std::filesystem::copy_options::recursive);
    {
      xbase::FaultEnv env(xbase::Env::posix());
      env.fail_at(k);
      store::testing::CountingClock clock;
      base::ScriptedOperator op(clock);
      store::Session s(op, env);
      s.NUSU = "01";
      s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = run.path() + "/";
      EXPECT_FALSE(check::delete_declaration(s, cpf, check::DeletionKind::WHOLE)) << k;
    }
    Terminal t(run.path());
    ASSERT_TRUE(check::settle_deletions(t.s)) << k;
    const auto now = snapshot(run.path(), cpf);
    const bool whole = now == before, deleted = live(now).empty();
    EXPECT_TRUE(whole || deleted) << "step " << k;
    if (deleted) {
      ASSERT_TRUE(check::recover_declaration(t.s, cpf)) << k;
      EXPECT_EQ(snapshot(run.path(), cpf), before) << k;
    }
  }
}
