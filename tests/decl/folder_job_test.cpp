#include "decl/folder_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "store/abertura.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using base::Code;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

// Every declaration table's rows of `cpf` but IMP1319's, deleted ones still carrying the CPF
// marked "*".
std::map<int, std::vector<std::string>> snapshot(const std::string& folder, const std::string& cpf) {
  return decl::testing::taxpayer_rows(folder, cpf, true, 13);
}

std::vector<decl::Declaration> demo(uint64_t seed, int count) {
  std::vector<decl::Declaration> out;
  for (int i = 0; i < count; ++i) out.push_back(decl::make_demo_declaration(seed, uint32_t(i)));
  return out;
}

// Saves the declarations one by one, as the selection screen would.
void save_all(const std::string& dir, std::vector<decl::Declaration> ds) {
  Terminal t(dir);
  for (decl::Declaration& d : ds) ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
}

}  // namespace

// The job's loads and saves write what INIC_VAR and SALVATUDO write, taxpayer by taxpayer,
// and leave a work set from which an interrupted save is redone.
TEST(FolderJob, WritesWhatLoadingAndSavingOneByOneWrite) {
  ScratchDir one, job_dir;
  auto ds = demo(21, 5);
  ds[2].IMP04.clear();  // fewer rows than stored: the surplus rows go
  save_all(one.path(), demo(21, 5));
  std::filesystem::copy(one.path(), job_dir.path(), std::filesystem::copy_options::recursive);
  {
    Terminal t(one.path());
    for (decl::Declaration& d : ds) {
      decl::Declaration loaded;
      ASSERT_TRUE(decl::INIC_VAR(t.s, loaded, d.vars.CPF, {.mark_open = false}, {}));
      t.s.close_all();
      if (d.IMP04.empty()) loaded.IMP04.clear();
      ASSERT_TRUE(decl::SALVATUDO(t.s, loaded, {.final = true, .batch = true}, {}));
    }
  }
  Terminal t(job_dir.path());
  decl::FolderJob job(t.s);
  ASSERT_TRUE(job.open());
  auto rows = job.taxpayers();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), ds.size());
  EXPECT_TRUE(std::is_sorted(rows->begin(), rows->end(), [](auto& a, auto& b) { return a.cpf < b.cpf; }));
  for (const decl::Declaration& want : ds) {
    decl::Declaration d;
    ASSERT_TRUE(job.load(want.vars.CPF, d));
    if (want.IMP04.empty()) d.IMP04.clear();
    base::Status st = job.save(d, {.final = true, .batch = true});
    ASSERT_TRUE(st) << st.message();
  }
  auto one_cpf = job.taxpayers(ds[1].vars.CPF);
  ASSERT_TRUE(one_cpf);
  ASSERT_EQ(one_cpf->size(), 1u);
  EXPECT_EQ(one_cpf->front().cpf, ds[1].vars.CPF);
  job.close();
  for (const decl::Declaration& d : ds)
    EXPECT_EQ(snapshot(job_dir.path(), d.vars.CPF), snapshot(one.path(), d.vars.CPF)) << d.vars.CPF;
  EXPECT_TRUE(snapshot(job_dir.path(), ds[2].vars.CPF)[4].empty() ||
              snapshot(job_dir.path(), ds[2].vars.CPF)[4].front()[0] == '*');

  // The job's cleared save marker is no interrupted save.
  EXPECT_TRUE(decl::recover_interrupted_save(t.s));
  EXPECT_FALSE(std::filesystem::exists(job_dir.path() + "/TMP_SAV01.TXT"));
  EXPECT_EQ(snapshot(job_dir.path(), ds[0].vars.CPF), snapshot(one.path(), ds[0].vars.CPF));

  // The work set the job's last save left is that declaration, whole.
  decl::Declaration back;
  ASSERT_TRUE(decl::INIC_VAR(t.s, back, ds.back().vars.CPF, {.recovering = true}, {}));
  EXPECT_EQ(back.IMP02.size(), ds.back().IMP02.size());
  EXPECT_EQ(back.IMP04.size(), ds.back().IMP04.size());
  EXPECT_EQ(base::RTRIM(back.vars.NOMECONTR), base::RTRIM(ds.back().vars.NOMECONTR));
}

// While the job runs other terminals wait for its tables; a declaration opened on a terminal
// after the job listed it is left alone.
TEST(FolderJob, OtherTerminalsWaitAndAnOpenedDeclarationIsNotWrittenOver) {
  ScratchDir dir;
  auto ds = demo(22, 3);
  save_all(dir.path(), ds);
  Terminal t(dir.path());
  Terminal other(dir.path(), "02");
  other.s.wait_limit = std::chrono::seconds(0);
  decl::FolderJob job(t.s);
  ASSERT_TRUE(job.open());
  auto rows = job.taxpayers();
  ASSERT_TRUE(rows);

  decl::Declaration mine = ds[0];
  mine.vars.NOMECONTR = "OUTRO NOME";
  EXPECT_FALSE(decl::SALVATUDO(other.s, mine, {}, {}));  // the tables are the job's
  other.s.close_all();

  // Terminal 02 opens ds[1] meanwhile (its register record marked).
  ASSERT_TRUE(store::ABERTURA(other.s, 9));
  xbase::Table* reg = other.s.table(9);
  other.s.current = 9;
  ASSERT_TRUE(reg->seek(ds[1].vars.CPF));
  ASSERT_TRUE(reg->found());
  ASSERT_TRUE(store::REC_LOCK(other.s, 0));
  ASSERT_TRUE(reg->set_text(reg->field_index("NUSUAT"), "02"));
  ASSERT_TRUE(reg->unlock());
  other.s.close_all();
  auto before = snapshot(dir.path(), ds[1].vars.CPF);

  decl::Declaration d;
  ASSERT_TRUE(job.load(ds[1].vars.CPF, d));
  d.vars.NOMECONTR = "NOME DO JOB";
  base::Status st = job.save(d, {.final = true, .batch = true});
  EXPECT_EQ(st.code(), Code::LOCKED) << st.message();
  EXPECT_EQ(snapshot(dir.path(), ds[1].vars.CPF), before);
  // The job goes on with the others.
  ASSERT_TRUE(job.load(ds[2].vars.CPF, d));
  EXPECT_TRUE(job.save(d, {.final = true, .batch = true}));
  job.close();

  EXPECT_TRUE(decl::SALVATUDO(other.s, mine, {}, {}));  // free again
}

// A job's save interrupted at any of its write steps is completed by the next start, and the
// job stops at it rather than writing another taxpayer over its redo log.
TEST(FolderJob, AnInterruptedSaveStopsTheJobAndIsCompletedByTheNextStart) {
  ScratchDir dir;
  auto ds = demo(23, 2);
  save_all(dir.path(), ds);
  decl::Declaration changed = ds[0];
  changed.vars.NOMECONTR = "NOME NOVO";
  changed.IMP02.push_back(changed.IMP02.front());
  auto old_state = snapshot(dir.path(), changed.vars.CPF);
  auto other_state = snapshot(dir.path(), ds[1].vars.CPF);

  std::map<int, std::vector<std::string>> new_state;
  {
    ScratchDir probe;
    std::filesystem::copy(dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    Terminal t(probe.path());
    decl::FolderJob job(t.s);
    ASSERT_TRUE(job.open());
    decl::Declaration d = changed;
    ASSERT_TRUE(job.save(d, {.final = true, .batch = true}));
    job.close();
    new_state = snapshot(probe.path(), changed.vars.CPF);
  }
  ASSERT_NE(new_state, old_state);

  bool stopped_seen = false;
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    std::filesystem::copy(dir.path(), run.path(), std::filesystem::copy_options::recursive);
    {
      Terminal t(run.path());
      xbase::FaultEnv faulty(xbase::Env::posix());
      store::Session crashed(t.op, faulty);
      crashed.NUSU = t.s.NUSU;
      crashed.folders = t.s.folders;
      decl::FolderJob job(crashed);
      ASSERT_TRUE(job.open());
      faulty.reset_steps();
      faulty.fail_at(step);
      decl::Declaration d = changed;
      bool done = bool(job.save(d, {.final = true, .batch = true}));
      if (done) break;  // the save finished before reaching this step: every step was tried
      const std::string marker = run.path() + "/TMP_SAV01.TXT";
      if (std::filesystem::exists(marker) && store::testing::slurp(marker).starts_with("CPF=")) {
        decl::Declaration next;
        EXPECT_FALSE(job.load(ds[1].vars.CPF, next)) << "step " << step;
        stopped_seen = true;
      }
    }
    Terminal next(run.path());
    base::Status st = decl::recover_interrupted_save(next.s);
    ASSERT_TRUE(st) << "step " << step << ": " << st.message();
    auto got = snapshot(run.path(), changed.vars.CPF);
    EXPECT_TRUE(got == old_state || got == new_state) << "a mix after a crash at step " << step;
    EXPECT_EQ(snapshot(run.path(), ds[1].vars.CPF), other_state) << "step " << step;
    ASSERT_LT(step, 3000);
  }
  EXPECT_GT(step, 10);
  EXPECT_TRUE(stopped_seen);
}

// A job that only reads: the tables shared (another terminal reads them, a save waits), the
// declaration as INIC_VAR loads it, no work set written (not even over unsaved work), no save.
TEST(FolderJob, AReadingJobSharesTheTablesAndWritesNothing) {
  ScratchDir dir;
  auto ds = demo(24, 2);
  save_all(dir.path(), ds);
  Terminal t(dir.path());
  decl::Declaration expected;
  ASSERT_TRUE(decl::INIC_VAR(t.s, expected, ds[0].vars.CPF, {.mark_open = false}, {}));
  t.s.close_all();
  decl::Declaration open_here;
  ASSERT_TRUE(decl::INIC_VAR(t.s, open_here, ds[1].vars.CPF, {}, {}));  // open on this terminal: unsaved work
  t.s.close_all();
  const std::string state = store::testing::slurp(dir.path() + "/TMP_SET01.TXT");

  decl::FolderJob job(t.s, decl::FolderJob::READING);
  ASSERT_TRUE(job.open());
  Terminal other(dir.path(), "02");
  other.s.wait_limit = std::chrono::seconds(0);
  EXPECT_TRUE(store::ABERTURA(other.s, 1));  // shared: others read
  other.s.close_all();
  decl::Declaration mine = ds[0];
  EXPECT_FALSE(decl::SALVATUDO(other.s, mine, {}, {}));  // a save waits for the job
  other.s.close_all();

  decl::Declaration d;
  ASSERT_TRUE(job.load(ds[0].vars.CPF, d));
  EXPECT_EQ(d.IMP02.size(), expected.IMP02.size());
  EXPECT_EQ(d.IMP04.size(), expected.IMP04.size());
  EXPECT_EQ(d.vars.NOMECONTR, expected.vars.NOMECONTR);
  EXPECT_EQ(d.vars.IMPPGRE, expected.vars.IMPPGRE);
  EXPECT_EQ(job.save(d, {.final = true, .batch = true}).code(), Code::INVALID);
  job.close();
  EXPECT_EQ(store::testing::slurp(dir.path() + "/TMP_SET01.TXT"), state);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/TMP_SAV01.TXT"));
}

// A saving job writes each work copy over the last one in place; after a taxpayer with many
// rows, the next one's work set holds exactly its own rows, and each copy is cut to the length
// its header gives (another xBase engine counts the records from the file's size).
TEST(FolderJob, AShorterDeclarationAfterALongerOneLeavesItsOwnWorkSet) {
  ScratchDir dir;
  auto ds = demo(25, 2);
  for (int i = 0; i < 4; ++i)
    for (const auto& r : decl::make_demo_declaration(25, uint32_t(10 + i)).IMP02) ds[0].IMP02.push_back(r);
  ds[1].IMP02.resize(std::min<size_t>(ds[1].IMP02.size(), 1));
  save_all(dir.path(), ds);
  Terminal t(dir.path());
  decl::FolderJob job(t.s);
  ASSERT_TRUE(job.open());
  size_t stored = 0;
  for (const decl::Declaration& want : ds) {
    decl::Declaration d;
    ASSERT_TRUE(job.load(want.vars.CPF, d));
    stored = d.IMP02.size();
    ASSERT_TRUE(job.save(d, {.final = true, .batch = true}));
  }
  job.close();
  ASSERT_LT(stored, ds[0].IMP02.size());
  decl::Declaration back;
  ASSERT_TRUE(decl::INIC_VAR(t.s, back, ds[1].vars.CPF, {.recovering = true}, {}));
  EXPECT_EQ(back.IMP02.size(), stored);
  EXPECT_EQ(back.IMP04.size(), ds[1].IMP04.size());
  const std::string copy = dir.path() + "/TMP_0201.DBF";
  const std::string bytes = store::testing::slurp(copy);
  ASSERT_GE(bytes.size(), 12u);
  auto u = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
  };
  EXPECT_EQ(u(4, 4), stored);
  EXPECT_EQ(bytes.size(), u(8, 2) + u(4, 4) * u(10, 2) + 1) << "the old copy's tail is left after the end mark";
}
