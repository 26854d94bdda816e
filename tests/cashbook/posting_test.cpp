/*
 * Tests how cash-book entries are posted into a taxpayer's declaration. The first group runs
 * post_entries and check_entry on a declaration in memory against test_chart, and reads back the
 * declaration's lines and the closing box. The second group runs the Transferir job on a data
 * folder prepared by Folder. It covers another terminal holding the taxpayer open, a work set that
 * was never saved, a FaultEnv stopping the job at one or at every write step, and a forked child
 * killed mid-run. state() and rows() read the holder's rows as raw record bytes, so folder
 * comparisons are byte for byte.
 */
#include "cashbook/posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "cashbook/cashbook_test_util.h"
#include "decl/open_marks.h"
#include "store/abertura.h"
#include "store/records.h"

using namespace kardo;
using namespace kardo::cashbook;
using namespace kardo::cashbook::testing;
using namespace kardo::base::literals;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

// Dereferences the parse unchecked; only valid literals may be passed.
Decimal D(const char* s) { return *Decimal::parse(s); }

// Converts code-page text to UTF-8 so messages can be compared with the UTF-8 literals below.
std::string utf8(const std::string& s) { return base::cp850_to_utf8(s); }

// --- the posting rules, on a declaration in memory ---

TEST(PostEntries, PageOneMatchesKindPayerAndDependant) {
  decl::Declaration d = holder_declaration();
  std::vector<Entry> e = {entry("1004", "1000", "EMPRESA", kEmployer), entry("1005", "100", "EMPRESA", kEmployer),
                          entry("1004", "300", "EMPRESA", kEmployer, 0, 0, kDependant),
                          entry("1004", "400", "EMPRESA", kEmployer, 0, 0, "01234567890")};
  // The holder's 1004 and 1005 from the same employer share one line (1000 and 100). The
  // dependant's entry gets its own line, and so does the entry naming CPF 01234567890, which is
  // not in the declaration: three lines, four entries posted.
  PostingReport r = post_entries(test_chart(), d, e);
  EXPECT_EQ(r.posted, 4);
  ASSERT_EQ(d.IMP02.size(), 3u);  // the holder's line and one per dependant
  EXPECT_EQ(d.IMP02[0].I1_1, "J");
  EXPECT_EQ(d.IMP02[0].I1_4, D("1000"));
  EXPECT_EQ(d.IMP02[0].I1_5, D("100"));
  EXPECT_EQ(base::RTRIM(d.IMP02[0].I1_3), kEmployer);
  EXPECT_EQ(d.IMP02[1].I1_1, "D");
  EXPECT_EQ(d.IMP02[1].I1_8, kDependant);
  EXPECT_EQ(d.IMP02[1].I1_4, D("300"));
  EXPECT_EQ(d.IMP02[2].I1_8, "01234567890");
  EXPECT_EQ(closing_box(r), std::vector<std::string>{"Feitos   4 lancamentos"});
}

// The existing rent line holds 500 in each of the twelve months (total 6000). Posting 1000 for
// months 3 to 5 replaces those three months, so the total becomes 6000 - 1500 + 3000 = 7500 and
// month 6 keeps 500.
TEST(PostEntries, PageTwoMonthsReplaceAndTheTotalFollows) {
  decl::Declaration d = holder_declaration();
  store::imp02::Record line;
  line.CPF = kHolder;
  line.I1_1 = "F";
  line.I1_2 = "INQUILINO";
  line.I1_3 = "111.444.777-35";
  line.I1_11 = "S";
  for (Decimal* m : {&line.I1_401, &line.I1_402, &line.I1_403, &line.I1_404, &line.I1_405, &line.I1_406,
                     &line.I1_407, &line.I1_408, &line.I1_409, &line.I1_410, &line.I1_411, &line.I1_412})
    *m = D("500");
  line.I1_4 = D("6000");
  d.IMP02.push_back(line);
  // The lowercase name and the unformatted CPF still land on the existing line with the formatted
  // number, as the line count of 2 shows. The 2105 entry opens a new line of its own.
  std::vector<Entry> e = {entry("2101", "1000", "inquilino ", "11144477735", 3, 5),
                          entry("2105", "50", "", "", 7, 0)};  // last month 0: the first only
  PostingReport r = post_entries(test_chart(), d, e);
  EXPECT_EQ(r.posted, 2);
  ASSERT_EQ(d.IMP02.size(), 2u);
  EXPECT_EQ(d.IMP02[0].I1_403, D("1000"));
  EXPECT_EQ(d.IMP02[0].I1_405, D("1000"));
  EXPECT_EQ(d.IMP02[0].I1_406, D("500"));
  EXPECT_EQ(d.IMP02[0].I1_4, D("7500"));
  const auto& leao = d.IMP02[1];
  EXPECT_EQ(leao.I1_1, "I");
  EXPECT_EQ(leao.I1_2, "Receita Federal");
  EXPECT_EQ(leao.I1_11, "S");
  EXPECT_EQ(leao.I1_407, D("50"));
  EXPECT_EQ(leao.I1_408, Decimal());
  EXPECT_EQ(leao.I1_4, D("50"));
}

// The holder's rent line takes I1_11 "S", an empty I1_8 and the payer's number formatted. The
// dependant's line takes "N" and the dependant's CPF in I1_8.
TEST(PostEntries, PageTwoDependantLineOnlyWithADependantCpf) {
  decl::Declaration d = holder_declaration();
  std::vector<Entry> e = {entry("2101", "10", "ALUGUEL", "11144477735", 1, 1),
                          entry("2101", "20", "ALUGUEL", "11144477735", 1, 1, kDependant)};
  post_entries(test_chart(), d, e);
  ASSERT_EQ(d.IMP02.size(), 2u);
  EXPECT_EQ(d.IMP02[0].I1_11, "S");
  EXPECT_EQ(base::RTRIM(d.IMP02[0].I1_8), "");
  EXPECT_EQ(base::RTRIM(d.IMP02[0].I1_3), "111.444.777-35");
  EXPECT_EQ(d.IMP02[1].I1_11, "N");
  EXPECT_EQ(d.IMP02[1].I1_8, kDependant);
}

TEST(PostEntries, PagesThreeFourAndThirteen) {
  decl::Declaration d = holder_declaration();
  Entry other = entry("3024", "70", "BANCO", kEmployer);
  other.DESCRI = "PREMIO";
  // 5042 and 1331 write declaration variables directly, while 3024 opens an income line with the
  // value in I1_9 and the entry's DESCRI in I1_35.
  std::vector<Entry> e = {entry("5042", "900", ""), other, entry("1331", "33", "")};
  PostingReport r = post_entries(test_chart(), d, e);
  EXPECT_EQ(r.posted, 3);
  EXPECT_EQ(d.vars.I3_04UNIC, D("900"));
  EXPECT_EQ(d.vars.I13_31, D("33"));
  ASSERT_EQ(d.IMP02.size(), 1u);  // 5042 adds no income line
  EXPECT_EQ(d.IMP02[0].I1_9, D("70"));
  EXPECT_EQ(base::RTRIM(d.IMP02[0].I1_35), "PREMIO");
}

TEST(PostEntries, PaymentsMatchCodePersonAndBeneficiary) {
  decl::Declaration d = holder_declaration();
  std::vector<Entry> e = {
      entry("6010", "100", "CLINICA", kClinic), entry("6001", "200", "CLINICA", kClinic),  // two codes: two rows
      entry("6010", "150", "CLINICA", kClinic),                                           // replaces the first
      entry("6010", "80", "CLINICA", kClinic, 0, 0, kDependant),                          // the dependant's row
      entry("6038", "60", "FUNDO", kEmployer, 0, 0, "01234567890"),  // line 38: the holder's, no look-up
      entry("6050", "900", "EMPREGADA", "52998224725", 1, 2), entry("6050", "950", "EMPREGADA", "529.982.247-25", 3, 3)};
  // Seven entries give five rows. Holder 6010 (150 replacing 100), 6001, dependant 6010, 6038 and
  // the employee row in that order, with the two 6050 entries merged although one CPF is
  // formatted. Employee months: 900 + 900 + 950 = 2750.
  PostingReport r = post_entries(test_chart(), d, e);
  EXPECT_EQ(r.posted, 7);
  ASSERT_EQ(d.IMP06.size(), 5u);
  EXPECT_EQ(d.IMP06[0].I6_4, D("150"));
  EXPECT_EQ(d.IMP06[0].I6_3, Decimal(10));
  EXPECT_EQ(d.IMP06[1].I6_3, Decimal(1));
  EXPECT_EQ(d.IMP06[2].I6_6, Decimal(1));
  EXPECT_EQ(d.IMP06[3].I6_6, Decimal(0));
  const auto& employee = d.IMP06[4];
  EXPECT_EQ(employee.I6_7, "52998224725");
  EXPECT_EQ(base::RTRIM(employee.I6_2), "");
  EXPECT_EQ(employee.I6_401, D("900"));
  EXPECT_EQ(employee.I6_403, D("950"));
  EXPECT_EQ(employee.I6_4, D("2750"));
}

// Entries that cannot be posted stay open, uncounted, and the box says why.
TEST(PostEntries, WhatCannotBePostedStaysOpenAndIsReported) {
  // Each case pairs one entry that must be refused with whether the declaration has its dependant
  // and the reason the report must give.
  struct Case {
    Entry e;
    bool with_family;
    const char* reason;
  } cases[] = {
      {entry("8888", "1"), true, "Conta não existente"},
      {entry("9000", "1"), true, "Conta só título"},
      {entry("7001", "1"), true, "Página 07 linha 01 sem destino na declaração"},
      {entry("3499", "1"), true, "Página 03 linha 04 sem destino na declaração"},
      {entry("2101", "1", "X", "", 0, 0), true, "Falta o mês de lançamento"},
      {entry("6010", "1", "X", kClinic, 0, 0, "01234567890"), true, "Lancamento para dependente nao existente"},
      {entry("6010", "1", "X", kClinic, 0, 0, kDependant), false, "O lancamento indicou CPF de dependente não existente"},
  };
  for (const Case& c : cases) {
    decl::Declaration d = holder_declaration(c.with_family);
    // The whole declaration is copied so the line counts can be compared after posting.
    const decl::Declaration before = d;
    // The second entry always posts, so posted == 1 shows a refusal does not stop the entries
    // after it.
    std::vector<Entry> e = {c.e, entry("1331", "5", "")};
    PostingReport r = post_entries(test_chart(), d, e);
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.not_posted, 1);
    EXPECT_FALSE(e[0].LANCADO);
    EXPECT_TRUE(e[1].LANCADO);
    EXPECT_EQ(d.IMP02.size(), before.IMP02.size());
    EXPECT_EQ(d.IMP06.size(), before.IMP06.size());
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(utf8(r.entries[0].reason), c.reason);
    // A refused entry adds a count line and one line per entry that repeats the entry's reason.
    EXPECT_EQ(closing_box(r), (std::vector<std::string>{"Feito   1 lancamento", std::string("  1 não transferido(s):"_cp),
                                                         "  1 " + r.entries[0].reason}));
  }
}

// Each case breaks exactly one rule, in the order the entry screen checks them; an empty message
// means the entry is accepted. Months 5 to 4 is refused because the first month comes after the
// last.
TEST(CheckEntry, MessagesInTheScreensOrder) {
  base::SystemClock clock;
  base::ScriptedOperator op(clock);
  struct Case {
    Entry e;
    const char* message;
  } cases[] = {
      {entry("8888", "1"), "Código não existente!"},
      {entry("9000", "1"), "Atenção! Essa conta é só título. Use uma conta detalhada"},
      {entry("1004", "1", "EMPRESA", ""), "Falta preencher o CNPJ ou CPF"},
      {entry("1004", "0", "EMPRESA", kEmployer), "Falta preencher o valor"},
      {entry("1004", "1", "", kEmployer), "Falta preencher o Nome da fonte"},
      {entry("2101", "1", "X", "", 0, 0), "Falta preencher o mês de lançamento"},
      {entry("2101", "1", "X", "", 5, 4), "Mês inválido"},
      {entry("3024", "1", "X", kEmployer), "Falta preencher a Descrição do Outros"},
      {entry("1331", "1", "X"), ""},
  };
  for (Case& c : cases) {
    EXPECT_EQ(utf8(check_entry(op, test_chart(), c.e)), c.message) << c.e.CDCONTA;
  }
  // Account 1331 has neither CPF nor CNPJ, so an accepted entry has its source name replaced by
  // the account's name and its typed number cleared.
  Entry plain = entry("1331", "1", "FONTE DIGITADA", "123");
  ASSERT_EQ(check_entry(op, test_chart(), plain), "");
  EXPECT_EQ(base::RTRIM(plain.DESCONTA), "Imposto complementar");  // the account's name
  EXPECT_EQ(base::RTRIM(plain.NROCGCCPF), "");
  // The calls pair page 2 with page 6 under the same remaining arguments, so each pair shows a
  // rule that differs by page.
  EXPECT_TRUE(VEDAT(6, 0, false, 0));
  EXPECT_FALSE(VEDAT(2, 0, false, 0));
  EXPECT_FALSE(VEDAT(2, 0, true, 3));  // a last month of 0 only above page 5
  EXPECT_TRUE(VEDAT(6, 0, true, 3));
  EXPECT_FALSE(VEDAT(6, 2, true, 3));
}

// --- the posting job on a data folder ---

struct Folder {
  // Writes the chart, then saves the holder's declaration through a terminal local to the
  // constructor, leaving the taxpayer on file before any test terminal starts.
  Folder() {
    write_chart(dir.path());
    Terminal t(dir.path());
    decl::Declaration d = holder_declaration();
    EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  }
  ScratchDir dir;
};

// The taxpayer's rows of declaration table n as bytes (live rows, record order).
std::vector<std::string> rows(const std::string& dir, int n) {
  // The table name is IMP, two digits of n, then 19.DBF, e.g. n = 2 gives IMP0219.DBF. A table
  // that cannot be opened yields an empty list, and only rows whose CPF text equals kHolder are
  // kept.
  std::vector<std::string> out;
  auto t = xbase::Table::open(xbase::Env::posix(), dir + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF",
                              xbase::Share::SHARED, true);
  if (!t) return out;
  const int f = (*t)->field_index("CPF");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
    if ((*t)->text(f) == kHolder) out.push_back(std::string((*t)->record(), (*t)->record_length()));
  return out;
}

// Only tables 1, 2, 6 and 13 are compared.
std::map<int, std::vector<std::string>> state(const std::string& dir) {
  return {{1, rows(dir, 1)}, {2, rows(dir, 2)}, {6, rows(dir, 6)}, {13, rows(dir, 13)}};
}

void add(store::Session& s, Entry e) { ASSERT_TRUE(add_entry(s, e)); }

// The 8888 entry has no account, so two of three entries post. The second run finds nothing open
// and leaves table 2 at its two lines.
TEST(Transferir, PostsOnceAndMarksTheEntriesInTheSameSave) {
  Folder f;
  Terminal t(f.dir.path());
  add(t.s, entry("3024", "70", "BANCO", kClinic));
  add(t.s, entry("1004", "1000", "EMPRESA", kEmployer));
  add(t.s, entry("8888", "5"));
  auto r = Transferir(t.s, kHolder);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(closing_box(*r)[0], "Feitos   2 lancamentos");
  auto entries = read_entries(t.s, kHolder);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_TRUE((*entries)[0].LANCADO);
  EXPECT_TRUE((*entries)[1].LANCADO);
  EXPECT_FALSE((*entries)[2].LANCADO);
  EXPECT_EQ(rows(f.dir.path(), 2).size(), 2u);
  EXPECT_TRUE(decl::open_elsewhere(t.s, kHolder).empty());
  // A second terminal also sees no open mark, so the job released the mark it took.
  Terminal other(f.dir.path(), "02");
  EXPECT_TRUE(decl::open_elsewhere(other.s, kHolder).empty());  // the mark is let go

  auto again = Transferir(t.s, kHolder);
  ASSERT_TRUE(again);
  EXPECT_EQ(closing_box(*again)[0], "Feito   0 lancamento");
  EXPECT_EQ(rows(f.dir.path(), 2).size(), 2u);
}

// Terminal 02 marks itself running and opens the holder. Posting and adding entries from 01 both
// fail LOCKED, the message names terminal 02, and no table changes.
TEST(Transferir, RefusedWhileTheTaxpayerIsOpenElsewhere) {
  Folder f;
  Terminal one(f.dir.path(), "01"), two(f.dir.path(), "02");
  add(one.s, entry("3024", "70", "BANCO", kEmployer));
  // Terminal 02, running, opens the declaration.
  ASSERT_TRUE(store::take_terminal_mark(two.s));
  decl::Declaration open;
  ASSERT_TRUE(decl::INIC_VAR(two.s, open, kHolder, {}));
  auto before = state(f.dir.path());
  auto r = Transferir(one.s, kHolder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().code(), base::Code::LOCKED);
  EXPECT_NE(r.status().message().find("terminal 02"), std::string::npos);
  EXPECT_EQ(add_entry(one.s, entry("1331", "1", "")).code(), base::Code::LOCKED);
  EXPECT_EQ(state(f.dir.path()), before);
}

// This terminal's own open, unsaved declaration blocks posting just as another terminal's does,
// and table 2 stays empty.
TEST(Transferir, NeverWritesOverAnUnsavedWorkSet) {
  Folder f;
  Terminal t(f.dir.path());
  add(t.s, entry("3024", "70", "BANCO", kEmployer));
  decl::Declaration open;
  ASSERT_TRUE(decl::INIC_VAR(t.s, open, kHolder, {}));  // opened here, never saved nor left
  auto r = Transferir(t.s, kHolder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().code(), base::Code::LOCKED);
  EXPECT_EQ(rows(f.dir.path(), 2).size(), 0u);
}

// A posting stopped after its load, before its save began: no table is touched, and what the
// work set offers as unsaved work is never an older copy of the declaration. Here this
// terminal's set is the one its last save left, and terminal 02 has posted since.
TEST(Transferir, StoppedBeforeItsSaveOffersNoOlderDeclaration) {
  // Terminal 02 posts first inside its scope, so this terminal's last saved work set is older than
  // the folder.
  Folder f;
  Terminal t(f.dir.path());
  {
    Terminal other(f.dir.path(), "02");
    add(other.s, entry("1004", "1000", "EMPRESA", kEmployer));
    ASSERT_TRUE(Transferir(other.s, kHolder));
  }
  add(t.s, entry("1005", "100", "EMPRESA", kEmployer));
  const auto before = state(f.dir.path());
  {
    // Stopped at the save's first write: the first write of the work set after the open mark.
    xbase::FaultEnv faulty(xbase::Env::posix());
    bool marked = false, stopped_here = false;
    // Once a step naming IMP0919 has been seen, the first later step naming TMP_ is made to fail,
    // and only once.
    faulty.on_step = [&](long step, const std::string& what) {
      if (what.find("IMP0919") != std::string::npos) marked = true;
      if (marked && !stopped_here && what.find("TMP_") != std::string::npos) {
        stopped_here = true;
        faulty.fail_at(step);
      }
    };
    // The session shares the operator, user number and folders of t; only its Env differs, so the
    // fault touches only this run.
    store::Session stopped(t.op, faulty);
    stopped.NUSU = t.s.NUSU;
    stopped.folders = t.s.folders;
    ASSERT_FALSE(Transferir(stopped, kHolder));
    ASSERT_TRUE(stopped_here);
  }
  ASSERT_TRUE(decl::recover_interrupted_save(t.s));
  EXPECT_EQ(state(f.dir.path()), before);
  auto unsaved = decl::unsaved_work_set(t.s);
  ASSERT_TRUE(unsaved);
  // The work set may belong to no taxpayer or another one; it is checked only when it is the
  // holder's.
  if (unsaved->cpf == kHolder) {
    decl::Declaration offered;
    ASSERT_TRUE(decl::read_work_set(t.s, offered));
    ASSERT_EQ(offered.IMP02.size(), 1u);
    EXPECT_EQ(offered.IMP02[0].I1_4, D("1000"));  // terminal 02's posting is in it
  }
}

// The posting stopped at every write step: after the next start (the interrupted save
// completed) and a posting run again, the folder is exactly as one uninterrupted posting
// leaves it: every entry posted once, none lost.
TEST(Transferir, StoppedAtEveryWriteStepPostsEachEntryOnce) {
  Folder f;
  {
    Terminal t(f.dir.path());
    add(t.s, entry("3024", "70", "BANCO", kEmployer));
    add(t.s, entry("1004", "1000", "EMPRESA", kEmployer));
    add(t.s, entry("6010", "150", "CLINICA", kClinic));
    add(t.s, entry("5042", "900", ""));
  }
  // The expected folder comes from one uninterrupted posting on a copy of the same starting
  // folder.
  std::map<int, std::vector<std::string>> expected;
  {
    ScratchDir probe;
    std::filesystem::copy(f.dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    Terminal t(probe.path());
    ASSERT_TRUE(Transferir(t.s, kHolder));
    expected = state(probe.path());
  }
  NoSyncEnv fast;
  long step = 1;
  // Each pass copies the starting folder into a fresh memory folder, fails the job at the given
  // step, recovers, releases an open mark left behind, posts again and compares with the
  // uninterrupted result.
  for (;; ++step) {
    MemoryScratchDir run;
    std::filesystem::copy(f.dir.path(), run.path(), std::filesystem::copy_options::recursive);
    Terminal t(run.path());
    bool done = false;
    long seen = 0;
    {
      xbase::FaultEnv faulty(fast);
      faulty.fail_at(step);
      store::Session crashed(t.op, faulty);
      crashed.NUSU = t.s.NUSU;
      crashed.folders = t.s.folders;
      done = bool(Transferir(crashed, kHolder));
      // The step count is read before the FaultEnv is destroyed at the end of the block.
      seen = faulty.steps();
    }
    // Recovery and the second posting use the fast Env without faults, so only the first run is
    // interrupted.
    store::Session next(t.op, fast);
    next.NUSU = t.s.NUSU;
    next.folders = t.s.folders;
    ASSERT_TRUE(decl::recover_interrupted_save(next)) << "step " << step;
    // A posting stopped after the taxpayer was marked open: the operator leaves the declaration.
    auto unsaved = decl::unsaved_work_set(next);
    ASSERT_TRUE(unsaved);
    if (unsaved->cpf == kHolder) {
      ASSERT_TRUE(decl::clear_open_mark(next, kHolder));
    }
    auto r = Transferir(next, kHolder);
    ASSERT_TRUE(r) << "step " << step << ": " << r.status().message();
    EXPECT_EQ(state(run.path()), expected) << "step " << step;
    // A run that succeeded with fewer steps than the failure point was never interrupted, so every
    // step has been covered and the loop ends. The limit of 3000 stops a loop that never reaches
    // that point.
    if (done && seen < step) break;
    ASSERT_LT(step, 3000);
  }
  // More than ten steps shows the fault actually hit the job's writes.
  EXPECT_GT(step, 10);
  std::printf("posting stopped at each of %ld write steps\n", step);
}

TEST(Transferir, KilledWhileAddingAndPostingLosesNothing) {
  Folder f;
  // The child adds and posts forever; _exit leaves without running the parent's test teardown or
  // atexit handlers, and exits 1 on the first failure.
  pid_t pid = ::fork();
  if (pid == 0) {
    Terminal t(f.dir.path());
    for (int i = 1;; ++i) {
      if (!add_entry(t.s, entry("3024", std::to_string(i), "BANCO", kEmployer))) ::_exit(1);
      if (!Transferir(t.s, kHolder)) ::_exit(1);
    }
  }
  ::usleep(400 * 1000);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit would mean the child hit a failure before it was killed.
  ASSERT_TRUE(WIFSIGNALED(status));
  Terminal next(f.dir.path());
  ASSERT_TRUE(decl::recover_interrupted_save(next.s));
  auto unsaved = decl::unsaved_work_set(next.s);
  ASSERT_TRUE(unsaved);
  if (unsaved->cpf == kHolder) {
      ASSERT_TRUE(decl::clear_open_mark(next.s, kHolder));
    }
  ASSERT_TRUE(Transferir(next.s, kHolder));
  auto entries = read_entries(next.s, kHolder);
  ASSERT_TRUE(entries);
  // More than two entries shows the child completed several add-and-post rounds before the kill.
  ASSERT_GT(entries->size(), 2u);
  for (const Entry& e : *entries) EXPECT_TRUE(e.LANCADO);
  // Each entry of account 3024 adds one income line: one line per entry, none twice.
  EXPECT_EQ(rows(f.dir.path(), 2).size(), entries->size());
}

}  // namespace
