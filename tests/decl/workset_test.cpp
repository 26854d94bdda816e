#include "decl/workset.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/demo.h"
#include "decl/open_marks.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using namespace kardo::base::literals;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

// The taxpayer's live rows of declaration table n as text, one line per row in record order,
// and whether any deleted row still carries the CPF.
struct Rows {
  std::vector<std::string> lines;
  bool deleted_with_cpf = false;
};

Rows rows_of(const std::string& folder, int n, const std::string& cpf) {
  Rows out;
  std::string path = folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF";
  auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::SHARED, true);
  if (!t) return out;
  (*t)->set_show_deleted(true);
  int f = (*t)->field_index("CPF");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) {
    if ((*t)->text(f) != cpf) continue;
    if ((*t)->deleted()) {
      out.deleted_with_cpf = true;
      continue;
    }
    out.lines.push_back(std::string((*t)->record(), (*t)->record_length()));
  }
  return out;
}

// Every table's rows of the taxpayer, for comparing whole folder states.
std::map<int, std::vector<std::string>> snapshot(const std::string& folder, const std::string& cpf) {
  std::map<int, std::vector<std::string>> out;
  for (int n = 1; n <= 20; ++n)
    if (n != 13) out[n] = rows_of(folder, n, cpf).lines;
  return out;
}

struct Folder : ::testing::Test {
  ScratchDir dir;
  Terminal term{dir.path()};
  store::Session& s = term.s;

  decl::Declaration load(const std::string& cpf) {
    decl::Declaration d;
    base::Status st = decl::INIC_VAR(s, d, cpf, {}, {});
    EXPECT_TRUE(st) << st.message();
    return d;
  }
  void save(decl::Declaration& d, bool final = true) {
    base::Status st = decl::SALVATUDO(s, d, {.final = final}, {});
    ASSERT_TRUE(st) << st.message();
  }
};

}  // namespace

TEST_F(Folder, SaveThenLoadGivesTheSameDeclarationAndSavingAgainChangesNothing) {
  decl::Declaration d = decl::make_demo_declaration(3, 17);
  std::string cpf = d.vars.CPF;
  save(d);
  auto first = snapshot(dir.path(), cpf);
  EXPECT_EQ(first[9].size(), 1u);
  EXPECT_EQ(first[1].size(), 1u);
  EXPECT_EQ(first[2].size(), d.IMP02.size());

  decl::Declaration back = load(cpf);
  EXPECT_EQ(base::RTRIM(back.vars.NOMECONTR), d.vars.NOMECONTR);
  EXPECT_EQ(back.IMP02.size(), d.IMP02.size());
  EXPECT_EQ(back.IMP04.size(), d.IMP04.size());
  EXPECT_EQ(back.IMP06.size(), d.IMP06.size());
  save(back);
  EXPECT_EQ(snapshot(dir.path(), cpf), first);

  // the work copies hold the declaration under the system's names
  EXPECT_TRUE(store::testing::file_exists(dir / "TMP_0401.DBF"));
  EXPECT_TRUE(store::testing::file_exists(dir / "TMP_0401.CDX"));
  EXPECT_FALSE(store::testing::file_exists(dir / "TMP_1301.DBF"));
}

TEST_F(Folder, FewerRowsLeaveNoOldRowBehindAndOtherTaxpayersUntouched) {
  decl::Declaration a = decl::make_demo_declaration(3, 1), b = decl::make_demo_declaration(3, 2);
  a.IMP06.resize(3, a.IMP06.empty() ? store::imp06::Record{} : a.IMP06.front());
  save(a);
  save(b);
  auto b_before = snapshot(dir.path(), b.vars.CPF);
  a.IMP06.resize(1);
  save(a);
  Rows r = rows_of(dir.path(), 6, a.vars.CPF);
  EXPECT_EQ(r.lines.size(), 1u);
  EXPECT_FALSE(r.deleted_with_cpf);  // a surplus row cannot come back through a recovery
  EXPECT_EQ(snapshot(dir.path(), b.vars.CPF), b_before);
}

TEST_F(Folder, AssetsAndDebtsAreRenumberedInTheirOrder) {
  decl::Declaration d = decl::make_demo_declaration(3, 5);
  d.IMP04.clear();
  for (int n : {10, 20, 30, 15}) {
    store::imp04::Record a;
    a.I7_0 = n;
    a.I7_2 = "BEM " + std::to_string(n);
    d.IMP04.push_back(a);
  }
  save(d);
  decl::Declaration back = load(d.vars.CPF);
  ASSERT_EQ(back.IMP04.size(), 4u);
  std::vector<std::pair<int, std::string>> got;
  for (auto& a : back.IMP04) got.emplace_back(int(a.I7_0.whole()), std::string(base::RTRIM(a.I7_2)));
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{10, "BEM 10"}, {20, "BEM 15"}, {30, "BEM 20"}, {40, "BEM 30"}}));
}

TEST_F(Folder, RegisterBookkeeping) {
  decl::Declaration d = decl::make_demo_declaration(3, 6);
  d.IMP12.clear();
  d.vars.I2_703 = Decimal(50);   // holder, March
  d.vars.I2_706 = Decimal(70);   // holder, June
  store::imp12::Record dep;
  dep.CPFdepen = "11144477735";
  dep.I2_706 = Decimal(30);      // a dependant, June
  d.IMP12.push_back(dep);
  d.vars.I13_27 = Decimal(100);
  d.vars.I13_28 = Decimal(20);
  d.vars.I13_35 = Decimal(500);
  d.vars.I13_34 = Decimal(40);
  d.vars.INDGAS = Decimal(1500);
  save(d, /*final=*/false);

  auto reg_row = [&] {
    store::imp09::Record r;
    s.close_all();
    EXPECT_TRUE(store::ABERTURA(s, 9));
    xbase::Table* t = s.table(9);
    t->seek(d.vars.CPF);
    EXPECT_TRUE(t->found());
    store::read_record(*t, r);
    return r;
  };
  store::imp09::Record r = reg_row();
  EXPECT_EQ(r.NRCLEAO, Decimal(3));
  EXPECT_EQ(r.DFCLEAO, Decimal(150));
  EXPECT_EQ(r.I13_27, Decimal(120));  // stored as I13_27 + I13_28
  EXPECT_EQ(r.I13_35, Decimal(460));  // stored as I13_35 − I13_34
  EXPECT_EQ(r.INDGAS, Decimal(999));
  EXPECT_EQ(r.NUSUAT, "01");  // an intermediate save keeps the terminal's mark
  EXPECT_GT(r.TAM_USO, Decimal());

  decl::Declaration back = load(d.vars.CPF);
  EXPECT_EQ(back.vars.I13_27, Decimal(100));  // the return's value, not the register copy
  save(back);
  r = reg_row();
  EXPECT_EQ(r.I13_27, Decimal(120));
  EXPECT_EQ(r.I13_35, Decimal(460));
  EXPECT_EQ(r.NUSUAT, "  ");  // blank once closed
}

TEST_F(Folder, AProtectedStatusIsNeverWritten) {
  decl::Declaration d = decl::make_demo_declaration(3, 8);
  s.define.STATRAVA = 5;
  d.vars.ESTATUS = 5;
  EXPECT_FALSE(decl::SALVATUDO(s, d, {}, {}));
  EXPECT_TRUE(term.op.showed("Não é permitido salvar qualquer modificação!"_cp));
  EXPECT_TRUE(snapshot(dir.path(), d.vars.CPF)[9].empty());
  s.define.STATRAVA = 0;  // 0 is no protection
  d.vars.ESTATUS = 0;
  EXPECT_TRUE(decl::SALVATUDO(s, d, {}, {}));
}

TEST_F(Folder, RecoveryUsesOnlyThisTaxpayersCompleteWorkSet) {
  decl::Declaration a = decl::make_demo_declaration(3, 9);
  save(a);
  decl::Declaration d;
  EXPECT_TRUE(decl::INIC_VAR(s, d, a.vars.CPF, {.recovering = true}, {}));
  EXPECT_EQ(base::RTRIM(d.vars.NOMECONTR), a.vars.NOMECONTR);
  EXPECT_FALSE(decl::INIC_VAR(s, d, "11144477735", {.recovering = true}, {}));
}

// A save interrupted at every one of its write steps ends, after the recovery the next start
// runs, with the new rows; never a mix of old and new, never a loss.
TEST(InterruptedSave, EveryWriteStepEndsWithTheOldOrTheNewRows) {
  ScratchDir dir;
  decl::Declaration old_d = decl::make_demo_declaration(11, 4);
  std::string cpf = old_d.vars.CPF;
  decl::Declaration other = decl::make_demo_declaration(11, 5);
  {
    Terminal t(dir.path());
    ASSERT_TRUE(decl::SALVATUDO(t.s, old_d, {}, {}));
    ASSERT_TRUE(decl::SALVATUDO(t.s, other, {}, {}));
  }
  auto old_state = snapshot(dir.path(), cpf);
  auto other_state = snapshot(dir.path(), other.vars.CPF);

  decl::Declaration new_d = old_d;
  new_d.vars.NOMECONTR = "NOME NOVO";
  new_d.IMP06.clear();
  new_d.IMP04.push_back(new_d.IMP04.front());
  new_d.IMP04.back().I7_2 = "BEM ACRESCENTADO";

  std::map<int, std::vector<std::string>> new_state;
  {
    ScratchDir probe;
    std::filesystem::copy(dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    Terminal t(probe.path());
    decl::Declaration copy = new_d;
    ASSERT_TRUE(decl::SALVATUDO(t.s, copy, {}, {}));
    new_state = snapshot(probe.path(), cpf);
  }
  ASSERT_NE(new_state, old_state);

  long steps = 0;
  for (long step = 1;; ++step) {
    ScratchDir run;
    std::filesystem::copy(dir.path(), run.path(), std::filesystem::copy_options::recursive);
    xbase::FaultEnv faulty(xbase::Env::posix());
    faulty.fail_at(step);
    std::string what;
    faulty.on_step = [&](long n, const std::string& w) {
      if (n == step) what = w;
    };
    {
      Terminal t(run.path());
      store::Session crashed(t.op, faulty);
      crashed.NUSU = t.s.NUSU;
      crashed.folders = t.s.folders;
      decl::Declaration copy = new_d;
      bool done = bool(decl::SALVATUDO(crashed, copy, {}, {}));
      if (done && faulty.steps() < step) {
        steps = step - 1;
        break;  // the save finished before reaching this step: every step was tried
      }
    }
    Terminal next(run.path());
    base::Status st = decl::recover_interrupted_save(next.s);
    ASSERT_TRUE(st) << "step " << step << ": " << st.message();
    auto got = snapshot(run.path(), cpf);
    EXPECT_TRUE(got == old_state || got == new_state) << "a mix after a crash at step " << step << " (" << what << ")";
    if (got != old_state && got != new_state)
      for (auto& [n, rows] : got)
        if (rows != new_state[n]) ADD_FAILURE() << "table " << n << ": " << rows.size() << " rows, new has " << new_state[n].size();
    EXPECT_EQ(snapshot(run.path(), other.vars.CPF), other_state) << "step " << step;
    ASSERT_LT(step, 5000);
  }
  EXPECT_GT(steps, 10);
}

// The order of a save's steps against a power cut, which no stopped process shows: the marker
// is flushed before the first table write, and every table file the save writes is flushed
// after its last write and before the marker goes.
TEST(InterruptedSave, TheMarkerIsOnTheDiskBeforeTheTablesAndTheTablesBeforeItGoes) {
  ScratchDir dir;
  decl::Declaration d = decl::make_demo_declaration(12, 2);
  Terminal t(dir.path());
  ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  d.vars.NOMECONTR = "NOME NOVO";
  d.IMP02.push_back(d.IMP02.front());
  d.IMP02.back().I1_2 = "FONTE NOVA";

  xbase::FaultEnv watched(xbase::Env::posix());
  std::vector<std::string> steps;
  watched.on_step = [&](long, const std::string& what) { steps.push_back(what); };
  store::Session s(t.op, watched);
  s.NUSU = t.s.NUSU;
  s.folders = t.s.folders;
  ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));

  auto is = [](const std::string& step, std::string_view verb, std::string_view file) {
    return step.starts_with(verb) && step.find(file) != std::string::npos;
  };
  const auto gone = std::find_if(steps.begin(), steps.end(), [&](const std::string& w) { return is(w, "remove ", "/TMP_SAV"); });
  const auto marker_flushed =
      std::find_if(steps.begin(), steps.end(), [&](const std::string& w) { return is(w, "sync ", "/TMP_SAV"); });
  ASSERT_NE(gone, steps.end());
  ASSERT_LT(marker_flushed, gone);
  std::map<std::string, long> last_write, last_sync;
  for (auto it = steps.begin(); it != gone; ++it) {
    const long at = long(it - steps.begin());
    for (std::string_view verb : {"write ", "truncate ", "sync "}) {
      if (!is(*it, verb, "/IMP")) continue;
      const std::string file = it->substr(verb.size());
      if (verb == "sync ") {
        last_sync[file] = at;
      } else {
        last_write[file] = at;
        EXPECT_GT(it, marker_flushed) << *it << " before the marker is on the disk";
      }
    }
  }
  EXPECT_GE(last_write.size(), 4u);  // the return, the register, the income and its index at least
  for (const auto& [file, at] : last_write) EXPECT_GT(last_sync[file], at) << file << " not flushed after its last write";
}

TEST(InterruptedSave, AKilledSaveIsCompletedByTheNextStart) {
  ScratchDir dir;
  decl::Declaration d = decl::make_demo_declaration(12, 1);
  {
    Terminal t(dir.path());
    ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  }
  auto old_state = snapshot(dir.path(), d.vars.CPF);
  d.IMP02.push_back(d.IMP02.front());
  d.IMP02.back().I1_2 = "FONTE NOVA";
  pid_t pid = ::fork();
  if (pid == 0) {
    Terminal t(dir.path());
    for (int i = 0;; ++i) {  // saves until killed
      d.vars.VALOREC = Decimal(i);
      decl::SALVATUDO(t.s, d, {}, {});
    }
  }
  ::usleep(300 * 1000);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Terminal next(dir.path());
  ASSERT_TRUE(decl::recover_interrupted_save(next.s));
  auto got = snapshot(dir.path(), d.vars.CPF);
  EXPECT_NE(got, old_state);
  EXPECT_EQ(got[2].size(), d.IMP02.size());
  EXPECT_EQ(got[9].size(), 1u);
  EXPECT_EQ(got[1].size(), 1u);
}

TEST(ConcurrentSaves, TwoTerminalsSavingTwoTaxpayersLoseNothing) {
  ScratchDir dir;
  {
    Terminal t(dir.path());  // the tables exist before both start
    decl::Declaration seed = decl::make_demo_declaration(13, 99);
    ASSERT_TRUE(decl::SALVATUDO(t.s, seed, {}, {}));
  }
  auto work = [&](const std::string& nusu, uint32_t first) {
    base::SystemClock clock;  // real waits: the other terminal holds tables for real
    base::ScriptedOperator op(clock);
    store::Session s(op, xbase::Env::posix());
    s.NUSU = nusu;
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = dir.path() + "/";
    for (uint32_t i = first; i < first + 15; ++i) {
      decl::Declaration d = decl::make_demo_declaration(13, i);
      if (!decl::SALVATUDO(s, d, {}, {})) ::_exit(1);
    }
    ::_exit(0);
  };
  pid_t a = ::fork();
  if (a == 0) work("01", 0);
  pid_t b = ::fork();
  if (b == 0) work("02", 100);
  int sa = 0, sb = 0;
  ::waitpid(a, &sa, 0);
  ::waitpid(b, &sb, 0);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  for (uint32_t i : {0u, 7u, 14u, 100u, 107u, 114u}) {
    decl::Declaration d = decl::make_demo_declaration(13, i);
    auto state = snapshot(dir.path(), d.vars.CPF);
    EXPECT_EQ(state[9].size(), 1u) << i;
    EXPECT_EQ(state[2].size(), d.IMP02.size()) << i;
    EXPECT_EQ(state[4].size(), d.IMP04.size()) << i;
  }
}

TEST_F(Folder, LoadingAnotherTaxpayerOverUnsavedWorkAsksFirst) {
  decl::Declaration a = decl::make_demo_declaration(3, 21), b = decl::make_demo_declaration(3, 22);
  save(a);
  save(b);
  decl::Declaration d;
  ASSERT_TRUE(decl::INIC_VAR(s, d, a.vars.CPF, {}, {}));  // marks a as open here; never saved nor left
  s.close_all();
  term.op.answer("N");
  EXPECT_EQ(decl::INIC_VAR(s, d, b.vars.CPF, {}, {}).code(), base::Code::CANCELLED);
  EXPECT_TRUE(term.op.showed("não foram salvas."_cp));
  auto state = decl::work_set_state(s);
  EXPECT_EQ(state->cpf, a.vars.CPF);  // the work set is kept
  term.op.answer("S");
  EXPECT_TRUE(decl::INIC_VAR(s, d, b.vars.CPF, {}, {}));
  EXPECT_EQ(decl::work_set_state(s)->cpf, b.vars.CPF);
  // after a closing save nothing is unsaved, and no question is asked
  ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  s.close_all();
  EXPECT_TRUE(decl::INIC_VAR(s, d, a.vars.CPF, {.mark_open = false}, {}));
}

TEST_F(Folder, LoadingWaitsForATableAnotherTerminalHolds) {
  decl::Declaration a = decl::make_demo_declaration(3, 30);
  save(a);
  s.close_all();
  for (int n : {4, 1}) {
    std::string path = dir / ("IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF");
    store::testing::OtherProcess holder([&](store::testing::OtherProcess::Child& c) {
      auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::EXCLUSIVE);
      c.ready(bool(t));
      c.until_released();
    });
    ASSERT_TRUE(holder.ready());
    decl::Declaration d;
    if (n == 4) {
      term.op.answer("N");  // "Aguarde ?" — no: the loading gives up
      EXPECT_EQ(decl::INIC_VAR(s, d, a.vars.CPF, {}, {}).code(), base::Code::CANCELLED);
      EXPECT_TRUE(term.op.showed("Outro terminal esta usando o arquivo IMP0419.DBF"));
    } else {
      s.wait_limit = std::chrono::seconds(3);  // IMP01 is waited for without a question
      EXPECT_EQ(decl::INIC_VAR(s, d, a.vars.CPF, {}, {}).code(), base::Code::CANCELLED);
      EXPECT_EQ(term.op.last_line(), "Aguardando outro Terminal carregar dados...");
      s.wait_limit.reset();
    }
    s.close_all();
    EXPECT_EQ(holder.release(), 0);
  }
  decl::Declaration d;
  EXPECT_TRUE(decl::INIC_VAR(s, d, a.vars.CPF, {}, {}));  // free again
}

TEST_F(Folder, SwitchingTheRuralLocationStoresOneAndLoadsTheOtherWithoutMixing) {
  decl::Declaration d = decl::make_demo_declaration(3, 5);
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  auto property = [](const char* name) {
    store::imp16::Record p;
    p.I2R_01 = name;
    return p;
  };
  d.IMP16 = {property("FAZENDA BR")};
  d.IMP15.assign(1, {});
  d.IMP15[0].I4R_04 = 111;
  save(d, false);

  ASSERT_TRUE(decl::MUDA_ATV(s, d, "N"));
  EXPECT_EQ(d.vars.ATV_BRASIL, "N");
  EXPECT_TRUE(d.IMP16.empty());
  EXPECT_TRUE(d.IMP15.empty());
  d.IMP16 = {property("ESTANCIA EX")};
  d.IMP15.assign(1, {});
  d.IMP15[0].I4R_04 = 222;

  ASSERT_TRUE(decl::MUDA_ATV(s, d, "S"));
  ASSERT_EQ(d.IMP16.size(), 1u);
  EXPECT_EQ(base::RTRIM(d.IMP16[0].I2R_01), "FAZENDA BR");
  ASSERT_EQ(d.IMP15.size(), 1u);
  EXPECT_EQ(d.IMP15[0].I4R_04, Decimal(111));
  ASSERT_TRUE(decl::MUDA_ATV(s, d, "N"));
  ASSERT_EQ(d.IMP16.size(), 1u);
  EXPECT_EQ(base::RTRIM(d.IMP16[0].I2R_01), "ESTANCIA EX");
  EXPECT_EQ(d.IMP15[0].I4R_04, Decimal(222));
  EXPECT_EQ(rows_of(dir.path(), 16, d.vars.CPF).lines.size(), 2u);

  EXPECT_FALSE(decl::MUDA_ATV(s, d, "X"));
  EXPECT_EQ(d.vars.ATV_BRASIL, "N");
}

// Three terminals on one declaration: the register's NUSUAT names the last to open it, and a
// terminal opening it is warned while any other still has it open, whichever of them closed
// first; a terminal whose program stopped no longer counts, and the mark clears with the last.
TEST(OpenMark, TheThirdTerminalIsWarnedWhileEitherOfTheOthersHasItOpen) {
  ScratchDir dir;
  auto d0 = decl::make_demo_declaration(31, 0);
  const std::string cpf = d0.vars.CPF;
  {
    Terminal t(dir.path());
    ASSERT_TRUE(decl::SALVATUDO(t.s, d0, {.final = true}, {}));
  }
  auto register_mark = [&] {
    auto reg = xbase::Table::open(xbase::Env::posix(), dir.path() + "/IMP0919.DBF", xbase::Share::SHARED, true);
    EXPECT_TRUE(reg);
    int f = (*reg)->field_index("CPF"), m = (*reg)->field_index("NUSUAT");
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
      if ((*reg)->text(f) == cpf) return std::string(base::RTRIM((*reg)->raw(m)));
    return std::string("(none)");
  };
  using List = std::vector<std::string>;
  // Terminals 01, 02 and 03 running (their marks held); 01 opens the declaration, then 02.
  struct ThreeTerminals {
    std::unique_ptr<Terminal> one, two, three;
    decl::Declaration a, b;
    ThreeTerminals(const std::string& dir, const std::string& cpf) {
      one = std::make_unique<Terminal>(dir, "01");
      two = std::make_unique<Terminal>(dir, "02");
      three = std::make_unique<Terminal>(dir, "03");
      for (Terminal* t : {one.get(), two.get(), three.get()}) EXPECT_TRUE(store::take_terminal_mark(t->s));
      EXPECT_TRUE(decl::INIC_VAR(one->s, a, cpf, {}, {}));
      EXPECT_EQ(decl::open_elsewhere(two->s, cpf), List{"01"});
      EXPECT_TRUE(decl::INIC_VAR(two->s, b, cpf, {}, {}));
    }
  };
  for (const bool first_closes_first : {true, false}) {
    SCOPED_TRACE(first_closes_first ? "01 closes first" : "02 closes first");
    ThreeTerminals t(dir.path(), cpf);
    EXPECT_EQ(register_mark(), "02");
    EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), (List{"01", "02"}));
    // One of the first two saves and closes: the other still has it open.
    Terminal& closing = first_closes_first ? *t.one : *t.two;
    ASSERT_TRUE(decl::SALVATUDO(closing.s, first_closes_first ? t.a : t.b, {.final = true}, {}));
    const std::string still = first_closes_first ? "02" : "01";
    EXPECT_EQ(register_mark(), still);
    EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), List{still});
    EXPECT_EQ(decl::open_elsewhere(closing.s, cpf), List{still});
    // An intermediate save keeps it open on the terminal that saves.
    Terminal& staying = first_closes_first ? *t.two : *t.one;
    ASSERT_TRUE(decl::SALVATUDO(staying.s, first_closes_first ? t.b : t.a, {.final = false}, {}));
    EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), List{still});
    // The last one leaves without saving: no one has it open any more.
    ASSERT_TRUE(decl::clear_open_mark(staying.s, cpf));
    EXPECT_EQ(register_mark(), "");
    EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), List{});
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/ABERTA" + cpf + ".TXT"));
  }
  // A terminal whose program stopped with the declaration open is stale: not warned about, and
  // the closing of the other one clears the mark.
  ThreeTerminals t(dir.path(), cpf);
  t.two.reset();  // terminal 02 stops: its mark goes
  EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), List{"01"});
  ASSERT_TRUE(decl::SALVATUDO(t.one->s, t.a, {.final = true}, {}));
  EXPECT_EQ(register_mark(), "");
  EXPECT_EQ(decl::open_elsewhere(t.three->s, cpf), List{});
}
