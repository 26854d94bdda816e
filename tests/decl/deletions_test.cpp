// The deletion journal's entries under way: left to the terminal that is running them, settled
// for a terminal that is not, and waited for by a load or a save of their taxpayer.
#include "decl/deletions.h"

#include <gtest/gtest.h>

#include <chrono>

#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/store_test_util.h"

using namespace kardo;
using base::Code;
using store::testing::OtherProcess;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

// Two demo taxpayers; the first half deleted by terminal 02 (its payments marked, the journal
// entry still under way, the register untouched), as a crash or a deletion in progress leaves it.
struct HalfDeleted {
  ScratchDir dir;
  std::string cpf;
  std::map<int, std::vector<std::string>> whole;
  HalfDeleted() {
    Terminal t(dir.path());
    for (uint32_t i = 0; i < 2; ++i) {
      decl::Declaration d = decl::make_demo_declaration(5, i);
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      if (i == 0) cpf = d.vars.CPF;
    }
    whole = decl::testing::taxpayer_rows(dir.path(), cpf);
    decl::Deletion d;
    d.cpf = cpf;
    d.stamp = "20190311100000";
    d.terminal = "02";
    EXPECT_TRUE(store::ABERTURA(t.s, 2, true));
    xbase::Table* income = t.s.table(2);
    const int f = income->field_index("CPF");
    for (income->go_top(); !income->eof(); income->skip(1))
      if (income->text(f) == cpf) d.rows[2].push_back(income->recno());
    EXPECT_FALSE(d.rows[2].empty());
    for (uint32_t r : d.rows[2]) {
      EXPECT_TRUE(income->go_to(r));
      EXPECT_TRUE(income->delete_record());
    }
    t.s.close_all();
    EXPECT_TRUE(decl::write_deletion_journal(t.s, {d}));
    EXPECT_NE(decl::testing::taxpayer_rows(dir.path(), cpf), whole);
  }
  bool under_way(store::Session& s) {
    auto journal = decl::read_deletion_journal(s);
    return journal && !journal->empty() && journal->front().under_way();
  }
};

// Terminal 02 running: its mark held and, while `holding_tables`, its deletion's tables too.
OtherProcess terminal_02(const std::string& dir, bool holding_tables) {
  return OtherProcess([dir, holding_tables](OtherProcess::Child& c) {
    Terminal t(dir, "02");
    bool ok = bool(store::take_terminal_mark(t.s));
    if (holding_tables) ok = ok && store::ABERTURA(t.s, 2, true);
    c.ready(ok);
    c.until_released();
  });
}

}  // namespace

// The start-up settling leaves a running terminal's entry to it, and settles it once that
// terminal has stopped.
TEST(Deletions, SettlingLeavesARunningTerminalsEntry) {
  HalfDeleted f;
  Terminal t(f.dir.path());
  {
    OtherProcess other = terminal_02(f.dir.path(), false);
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(decl::settle_deletions(t.s));
    EXPECT_TRUE(f.under_way(t.s));
  }
  ASSERT_TRUE(decl::settle_deletions(t.s));
  EXPECT_FALSE(f.under_way(t.s));
  EXPECT_EQ(decl::testing::taxpayer_rows(f.dir.path(), f.cpf), f.whole);
}

// A load, a save and a folder job of a taxpayer with a deletion under way wait for it (a batch
// until its wait limit, reading and writing nothing meanwhile), then settle it and go on with
// the whole taxpayer.
TEST(Deletions, LoadSaveAndFolderJobWaitForTheSettlement) {
  HalfDeleted f;
  Terminal t(f.dir.path());
  t.s.wait_limit = std::chrono::seconds(2);
  decl::Declaration d;
  {
    OtherProcess other = terminal_02(f.dir.path(), true);
    ASSERT_TRUE(other.ready());
    EXPECT_EQ(decl::INIC_VAR(t.s, d, f.cpf, {.mark_open = false}).code(), Code::CANCELLED);
    decl::Declaration blank;
    blank.vars.CPF = f.cpf;
    EXPECT_EQ(decl::SALVATUDO(t.s, blank, {.batch = true}).code(), Code::CANCELLED);
    decl::FolderJob job(t.s);
    EXPECT_EQ(job.open().code(), Code::CANCELLED);
    t.s.close_all();
    EXPECT_TRUE(f.under_way(t.s));
  }
  ASSERT_TRUE(decl::INIC_VAR(t.s, d, f.cpf, {.mark_open = false}));
  EXPECT_FALSE(f.under_way(t.s));
  EXPECT_EQ(decl::testing::taxpayer_rows(f.dir.path(), f.cpf), f.whole);
  EXPECT_FALSE(d.IMP02.empty());
}
