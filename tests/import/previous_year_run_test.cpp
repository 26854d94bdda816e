// `kardo --batch import convert` on a data folder: the run's output and counts, a taxpayer
// already there left untouched, line keys as converted, last year's folder byte for byte
// unchanged; a fault at every write step and a SIGKILL leave each taxpayer whole or absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/workset.h"
#include "import/irm_fixture.h"
#include "import/last_year_fixture.h"
#include "import/previous_year.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using import::testing::LastYearTables;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

const char* kA = "12345678909";
const char* kB = "98765432100";
const char* kC = "11144477735";

// Every file of a folder (names and bytes).
std::map<std::string, std::string> files_of(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out[e.path().filename().string()] = store::testing::slurp(e.path().string());
  return out;
}

LastYearTables three_clients() {
  LastYearTables t;
  t.full(kA, "Ana Full");
  t.taxpayer(kB, "Bruno");
  t.asset(kB, 1, 11, "Apartamento", "100000", "100000");
  t.taxpayer(kC, "Carla");
  t.asset(kC, 1, 41, "Conta", "10", "20");
  return t;
}

struct Office {
  ScratchDir dir;
  std::string data, origin, install;
  Office() {
    data = dir.path() + "/dados";
    origin = dir.path() + "/IR2018";
    install = dir.path() + "/instal18";
    std::filesystem::create_directories(install);
    three_clients().write(origin);
    std::ostringstream o, e;
    EXPECT_EQ(shell::run_batch({"init", "--data", data}, shell::testing_util::env_of({}), o, e), shell::BATCH_OK) << e.str();
  }
  int run(std::vector<std::string> extra, std::string* out, std::string* err = nullptr) {
    std::vector<std::string> args = {"import", "convert", "--data", data, "--from", origin, "--install", install};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream o, e;
    int rc = shell::run_batch(args, shell::testing_util::env_of({}), o, e);
    *out = o.str();
    if (err) *err = e.str();
    return rc;
  }
};

}  // namespace

TEST(ConvertBatch, ConvertsCountsAndLeavesLastYearUntouched) {
  Office o;
  const auto before = files_of(o.origin);
  std::string out, err;
  ASSERT_EQ(o.run({"--cpf", kC}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out, std::string(kC) + "\tconverted\nto-convert\t1\tconverted\t1\texisting\t0\tnot-converted\t0\tleft\t0\n");
  const auto carla = decl::testing::taxpayer_rows(o.data, kC, false);
  ASSERT_EQ(o.run({"--sold-assets", "N"}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out, std::string(kA) + "\tconverted\n" + kB + "\tconverted\n" + kC +
                     "\texisting\nto-convert\t3\tconverted\t2\texisting\t1\tnot-converted\t0\tleft\t0\n");
  EXPECT_NE(err.find("completou 25 anos"), std::string::npos) << err;  // the age check's message
  EXPECT_NE(err.find("sem dependente: Filho Velho"), std::string::npos) << err;  // the payment's note
  EXPECT_EQ(decl::testing::taxpayer_rows(o.data, kC, false), carla);                            // the existing one untouched
  EXPECT_EQ(files_of(o.origin), before);                            // nothing written or created there

  // As converted: line keys 1, 11, … and the 0.01 balance, read back from the saved table.
  std::vector<std::string> lines;
  {
    auto t = xbase::Table::open(xbase::Env::posix(), o.data + "/IMP0419.DBF", xbase::Share::SHARED, true);
    ASSERT_TRUE(t);
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) {
      store::imp04::Record r;
      ASSERT_TRUE(store::read_record(**t, r));
      if (base::RTRIM(r.CPF) == kA)
        lines.push_back(r.I7_0.text(0) + " " + r.I7_1.text(0) + " " + r.I7_3.text(2) + " " + r.I7_4.text(2));
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"1 1 200000.00 200000.00", "11 2 2500.00 0.01"}));

  ASSERT_EQ(o.run({"--cpf", "00000000191"}, &out, &err), shell::BATCH_SOME_FAILED) << err;
  EXPECT_EQ(out, "00000000191\tnot-converted\tnot in last year's register\n"
                 "to-convert\t1\tconverted\t0\texisting\t0\tnot-converted\t1\tleft\t0\n");
}

TEST(ConvertBatch, RefusalsWriteNothing) {
  Office o;
  std::string out, err;
  EXPECT_EQ(o.run({"--install", o.dir.path() + "/nada"}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Pasta não existente"), std::string::npos) << err;
  std::filesystem::remove(o.origin + "/IMP0218.DBF");
  EXPECT_EQ(o.run({}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Não encontrado o Arquivo IMP0218.DBF"), std::string::npos) << err;
  EXPECT_EQ(o.run({"--source", "vqz2"}, &out, &err), shell::BATCH_CANNOT_RUN);  // no cash-book tables there
  EXPECT_NE(err.find("Não encontrado o Arquivo IRM1.DBF"), std::string::npos) << err;
  EXPECT_TRUE(decl::testing::taxpayer_rows(o.data, kA, false).empty());
}

// A damaged table of last year's folder is said to be last year's and only read; re-indexing,
// which would write there, is never offered.
TEST(ConvertBatch, DamagedLastYearTableToldAsLastYears) {
  Office o;
  std::filesystem::resize_file(o.origin + "/IMP0918.DBF", 40);
  std::string out, err;
  EXPECT_EQ(o.run({}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("A tabela IMP0918.DBF do ano anterior está danificada."), std::string::npos) << err;
  EXPECT_NE(err.find("apenas lidas"), std::string::npos) << err;
  EXPECT_EQ(err.find("Reindexar"), std::string::npos) << err;
  EXPECT_TRUE(decl::testing::taxpayer_rows(o.data, kA, false).empty());
}

// Last year's tables are read through an environment that counts write steps: none.
TEST(ConvertRun, LastYearFolderNeverWritten) {
  ScratchDir dest, origin;
  three_clients().write(origin.path());
  xbase::FaultEnv counting(xbase::Env::posix());
  std::vector<std::string> writes;
  counting.on_step = [&](long, const std::string& what) { writes.push_back(what); };
  auto from = import::LastYearFolder::open(counting, origin.path());
  ASSERT_TRUE(from);
  Terminal t(dest.path());
  int converted = 0;
  ASSERT_TRUE(import::CONVIRTREL(t.s, **from, *(*from)->listing(), {}, [&](const import::Conversion& c) {
    converted += c.kind == import::Conversion::CONVERTED;
  }));
  EXPECT_EQ(converted, 3);
  EXPECT_TRUE(writes.empty()) << writes.front();
}

namespace {

// The converted state of each taxpayer, from a run that completed.
struct Finished {
  ScratchDir origin, empty;  // last year's folder; this year's with its tables and no one in them
  std::map<std::string, std::map<int, std::vector<std::string>>> whole;
  Finished(int extra_assets = 0) {
    LastYearTables t = three_clients();
    for (int i = 0; i < extra_assets; ++i) t.asset(kB, i + 2, 21, "Bem " + std::to_string(i), "10", "10");
    t.write(origin.path());
    {
      Terminal e(empty.path());
      auto from = import::LastYearFolder::open(xbase::Env::posix(), origin.path());
      EXPECT_TRUE(from && import::CONVIRTREL(e.s, **from, {}, {}, [](const import::Conversion&) {}));
      e.s.close_all();
    }
    ScratchDir probe;
    copy_empty(probe.path());
    Terminal p(probe.path());
    EXPECT_TRUE(convert(p.s));
    p.s.close_all();
    for (const char* cpf : {kA, kB, kC}) whole[cpf] = decl::testing::taxpayer_rows(probe.path(), cpf, false);
  }
  void copy_empty(const std::string& to) {
    std::filesystem::copy(empty.path(), to, std::filesystem::copy_options::recursive |
                                                std::filesystem::copy_options::overwrite_existing);
  }
  base::Status convert(store::Session& s) {
    auto from = import::LastYearFolder::open(xbase::Env::posix(), origin.path());
    if (!from) return from.status();
    base::Status result;
    base::Status st = import::CONVIRTREL(s, **from, *(*from)->listing(), {}, [&](const import::Conversion& c) {
      if (c.kind != import::Conversion::CONVERTED) result = base::Status(base::Code::IO, c.why);
    });
    return st ? result : st;
  }
  void expect_whole_or_absent(const std::string& folder, const std::string& when) {
    for (const char* cpf : {kA, kB, kC}) {
      auto got = decl::testing::taxpayer_rows(folder, cpf, false);
      EXPECT_TRUE(got.empty() || got == whole[cpf]) << cpf << " is part converted " << when;
    }
  }
};

}  // namespace

namespace {

// `convert` run on fresh copies of a folder (`copy`) with a write fault at step 1, 2, 3 … until
// a run completes; after each, the interrupted save completed as the next start does, and
// `check` looks at the folder.
void fault_at_every_write_step(const std::function<void(const std::string&)>& copy,
                               const std::function<base::Status(store::Session&)>& convert,
                               const std::function<void(const std::string& folder, long step)>& check) {
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    copy(run.path());
    const bool done = store::testing::run_stopping_at(run.path(), step, [&](store::Session& s) { return bool(convert(s)); });
    Terminal next(run.path());
    base::Status st = decl::recover_interrupted_save(next.s);
    ASSERT_TRUE(st) << "step " << step << ": " << st.message();
    next.s.close_all();
    check(run.path(), step);
    if (done) break;
    ASSERT_LT(step, 5000);
  }
  EXPECT_GT(step, 10);
}

}  // namespace

TEST(ConvertKill, FaultAtEveryWriteStep) {
  Finished f;
  fault_at_every_write_step([&](const std::string& to) { f.copy_empty(to); },
                            [&](store::Session& s) { return f.convert(s); },
                            [&](const std::string& folder, long step) {
                              f.expect_whole_or_absent(folder, "after a fault at step " + std::to_string(step));
                            });
}

TEST(ConvertKill, SigkillDuringTheRun) {
  Finished f(900);
  ScratchDir run;
  f.copy_empty(run.path());
  pid_t child = ::fork();
  if (child == 0) {
    Terminal t(run.path());
    f.convert(t.s);
    ::_exit(0);
  }
  decl::testing::kill_once_saving(child, run.path());
  Terminal next(run.path());
  ASSERT_TRUE(decl::recover_interrupted_save(next.s));
  next.s.close_all();
  f.expect_whole_or_absent(run.path(), "after SIGKILL");
}

// --- the cash-book program's clients ---

namespace {

using import::testing::IrmTables;

IrmTables two_cash_book_clients(const char* salary = "50000") {
  IrmTables t;
  t.full(kA, "Ana Caixa");
  t.rows[2][0]["I1_413"] = salary;
  t.add(9, {{"CPF", kB}, {"NOMECONTR", "Bruno Caixa"}, {"UF", "SP"}});
  t.add(6, {{"CPF", kB}, {"I6_3", "26"}, {"I6_1", "Previdencia"}, {"I6_401", "90"}});
  return t;
}

// Rows of the tables a cash-book conversion writes: income, payments and the rural ones.
std::map<int, std::vector<std::string>> cash_book_rows(const std::string& folder, const std::string& cpf) {
  auto all = decl::testing::taxpayer_rows(folder, cpf, false);
  std::map<int, std::vector<std::string>> out;
  for (int n : {2, 6, 7, 8, 10, 15, 16, 19}) out[n] = all[n];
  return out;
}

base::Status convert_cash_books(store::Session& s, const std::string& origin, bool replace) {
  auto from = import::IrmFolder::open(xbase::Env::posix(), origin);
  if (!from) return from.status();
  import::ConversionSettings settings;
  settings.answers.replace_cashbooks = replace;
  base::Status result;
  base::Status st = import::CONVIRTREL(s, **from, *(*from)->listing(), settings, [&](const import::Conversion& c) {
    if (c.kind != import::Conversion::CONVERTED) result = base::Status(base::Code::IO, c.why);
  });
  return st ? result : st;
}

}  // namespace

// `--source vqz2`: both clients converted, the source folder byte for byte unchanged; a
// second run passes them over; with --replace-cashbooks S the cash-book part is converted
// again: the new values in place of the old (no line twice, even run twice), payments kept.
TEST(ConvertBatch, CashBookProgramEndToEnd) {
  ScratchDir dir;
  const std::string data = dir.path() + "/dados", first = dir.path() + "/vqz", second = dir.path() + "/vqz2";
  two_cash_book_clients().write(first);
  two_cash_book_clients("60000").write(second);
  std::ostringstream o, e;
  ASSERT_EQ(shell::run_batch({"init", "--data", data}, shell::testing_util::env_of({}), o, e), shell::BATCH_OK) << e.str();
  auto run = [&](const std::string& from, std::vector<std::string> extra, std::string* err = nullptr) {
    std::vector<std::string> args = {"import", "convert", "--data", data, "--from", from, "--source", "vqz2"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, error;
    int rc = shell::run_batch(args, shell::testing_util::env_of({}), out, error);
    if (err) *err = error.str();
    return std::to_string(rc) + "\n" + out.str();
  };
  const auto source = files_of(first);
  std::string err;
  EXPECT_EQ(run(first, {}, &err), std::string("0\n") + kA + "\tconverted\n" + kB +
                                      "\tconverted\nto-convert\t2\tconverted\t2\texisting\t0\tnot-converted\t0\tleft\t0\n")
      << err;
  EXPECT_EQ(files_of(first), source);
  const auto converted = decl::testing::taxpayer_rows(data, kA, false);
  ASSERT_EQ(converted.at(2).size(), 4u);
  ASSERT_EQ(converted.at(6).size(), 2u);
  ASSERT_EQ(converted.at(19).size(), 1u);

  EXPECT_EQ(run(first, {"--replace-cashbooks", "N"}),
            std::string("0\n") + kA + "\texisting\n" + kB +
                "\texisting\nto-convert\t2\tconverted\t0\texisting\t2\tnot-converted\t0\tleft\t0\n");
  EXPECT_EQ(decl::testing::taxpayer_rows(data, kA, false), converted);

  EXPECT_EQ(run(second, {"--replace-cashbooks", "S", "--cpf", kA}, &err),
            std::string("0\n") + kA + "\tconverted\nto-convert\t1\tconverted\t1\texisting\t0\tnot-converted\t0\tleft\t0\n")
      << err;
  const auto again = cash_book_rows(data, kA);
  EXPECT_EQ(again.at(2).size(), 4u);
  EXPECT_EQ(again.at(6), converted.at(6));  // payments are no part of the cash book
  EXPECT_EQ(again.at(19).size(), 1u);
  {
    auto t = xbase::Table::open(xbase::Env::posix(), data + "/IMP0219.DBF", xbase::Share::SHARED, true);
    ASSERT_TRUE(t);
    std::vector<std::string> salary;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) {
      store::imp02::Record r;
      ASSERT_TRUE(store::read_record(**t, r));
      if (base::RTRIM(r.CPF) == kA && base::RTRIM(r.I1_1) == "J") salary.push_back(r.I1_4.text(2));
    }
    EXPECT_EQ(salary, std::vector<std::string>{"60000.00"});
  }
  run(second, {"--replace-cashbooks", "S", "--cpf", kA});
  EXPECT_EQ(cash_book_rows(data, kA), again);

  std::filesystem::remove(first + "/IRM3.DBF");
  EXPECT_EQ(run(first, {}, &err), "2\n");
  EXPECT_NE(err.find("Não encontrado o Arquivo IRM3.DBF"), std::string::npos) << err;
}

// A fault at every write step of a cash book converted again leaves the declaration as it
// was or as converted, never in between.
TEST(ConvertKill, CashBookConvertedAgainAtEveryWriteStep) {
  ScratchDir first, second, base_dir, probe;
  two_cash_book_clients().write(first.path());
  two_cash_book_clients("60000").write(second.path());
  {
    Terminal b(base_dir.path());
    ASSERT_TRUE(convert_cash_books(b.s, first.path(), false));
    b.s.close_all();
  }
  auto copy = [&](const std::string& to) {
    std::filesystem::copy(base_dir.path(), to, std::filesystem::copy_options::recursive |
                                                   std::filesystem::copy_options::overwrite_existing);
  };
  const auto before = decl::testing::taxpayer_rows(base_dir.path(), kA, false);
  copy(probe.path());
  {
    Terminal p(probe.path());
    ASSERT_TRUE(convert_cash_books(p.s, second.path(), true));
    p.s.close_all();
  }
  const auto after = decl::testing::taxpayer_rows(probe.path(), kA, false);
  ASSERT_NE(before, after);
  fault_at_every_write_step(copy, [&](store::Session& s) { return convert_cash_books(s, second.path(), true); },
                            [&](const std::string& folder, long step) {
                              const auto got = decl::testing::taxpayer_rows(folder, kA, false);
                              EXPECT_TRUE(got == before || got == after) << "part converted after a fault at step " << step;
                            });
}
