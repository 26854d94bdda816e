// The folder-wide jobs of the real program killed by SIGKILL midway, on a folder of 300 demo
// taxpayers, at several moments of the job: after the next start (any batch command) every
// taxpayer is whole as before or whole as after, no live row lacks its CPF, every index equals
// its table, and the job run again leaves the tables of a run that was never killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "decl/decl_test_util.h"
#include "shell/shell_test_util.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using Rows = std::map<int, std::vector<std::string>>;
using State = std::map<std::string, Rows>;

const std::string kProgram = KARDO_PROGRAM;

void copy_folder(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `kardo --batch COMMAND --data DIR --terminal 01 ARGS…` run to its end; its exit status.
int run(const std::string& dir, std::vector<std::string> args, std::string* output = nullptr) {
  args.insert(args.begin(), {kProgram, "--batch"});
  args.insert(args.begin() + 3, {"--data", dir, "--terminal", "01", "--wait", "5"});
  std::string out;
  int rc = testing_util::run_program(args, &out);
  if (output) *output = out;
  return rc;
}

// The same started in another process and killed `delay` after `begun()` first holds (or after
// 20 seconds).
void run_killed(const std::string& dir, std::vector<std::string> args, const std::function<bool()>& begun,
                std::chrono::milliseconds delay) {
  args.insert(args.begin(), {kProgram, "--batch"});
  args.insert(args.begin() + 3, {"--data", dir, "--terminal", "01"});
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && !begun()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A data folder with 300 demo taxpayers, made once.
struct Office {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  Office() {
    EXPECT_EQ(run(dir.path(), {"init"}), 0);
    EXPECT_EQ(run(dir.path(), {"demo", "--taxpayers", "300"}), 0);
    for (const auto& [cpf, rows] : decl::testing::folder_rows(dir.path(), false))
      if (rows.count(9)) cpfs.push_back(cpf);
    EXPECT_EQ(cpfs.size(), 300u);
  }
};
const Office& office() {
  static Office o;
  return o;
}

// Kills `job` on copies of `base` at each delay after `begun(folder)`, then checks the folder
// after the next start and after the job runs again.
void kill_job(const std::string& base, const std::vector<std::string>& job,
              const std::function<bool(const std::string&)>& begun, bool deleted) {
  const State before = decl::testing::folder_rows(base, deleted);
  State after;
  {
    ScratchDir probe;
    copy_folder(base, probe.path());
    std::string out;
    ASSERT_EQ(run(probe.path(), job, &out), 0) << out;
    after = decl::testing::folder_rows(probe.path(), deleted);
  }
  ASSERT_NE(before, after);
  const std::string bystander = office().cpfs.back();
  for (int delay : {0, 30, 120, 400}) {
    ScratchDir dir;
    copy_folder(base, dir.path());
    run_killed(dir.path(), job, [&] { return begun(dir.path()); }, std::chrono::milliseconds(delay));
    std::string out;
    EXPECT_EQ(run(dir.path(), {"summary", "--cpf", bystander}, &out), 0) << out;
    const State now = decl::testing::folder_rows(dir.path(), deleted);
    for (const std::string& cpf : decl::testing::mixed_taxpayers(before, after, now))
      ADD_FAILURE() << "CPF " << cpf << " mixed, killed after " << delay << " ms";
    int done = 0;
    for (const auto& [cpf, rows] : now) done += !before.count(cpf) || before.at(cpf) != rows;
    for (const auto& faults : {decl::testing::rows_without_cpf(dir.path()), decl::testing::stale_indexes(dir.path())})
      for (const std::string& fault : faults) ADD_FAILURE() << delay << " ms: " << fault;
    run(dir.path(), job, &out);
    EXPECT_EQ(decl::testing::folder_rows(dir.path(), deleted), after) << "the job run again after a kill at " << delay << " ms";
    std::cout << "killed after " << delay << " ms: " << done << " taxpayers done\n";
    if (::testing::Test::HasFailure()) break;
  }
}

std::vector<std::string> cpf_options(size_t from, size_t count) {
  std::vector<std::string> out;
  for (size_t i = from; i < from + count; ++i) out.insert(out.end(), {"--cpf", office().cpfs[i]});
  return out;
}

// Whether the deletion journal has an entry in this state (P deleting, R recovering).
bool journal_has(const std::string& dir, char state) {
  const std::string text = text_of(dir + "/EXCLUI19.TXT");
  return text.starts_with(std::string(1, state) + " ") || text.find("\n" + std::string(1, state) + " ") != std::string::npos;
}

}  // namespace

TEST(BatchKill, Delete) {
  std::vector<std::string> job = {"delete"};
  for (const std::string& a : cpf_options(10, 40)) job.push_back(a);
  kill_job(office().dir.path(), job, [](const std::string& dir) { return journal_has(dir, 'P'); }, true);
}

TEST(BatchKill, Recover) {
  ScratchDir base;
  copy_folder(office().dir.path(), base.path());
  std::vector<std::string> deletion = {"delete"}, job = {"recover"};
  for (const std::string& a : cpf_options(10, 40)) deletion.push_back(a), job.push_back(a);
  std::string out;
  ASSERT_EQ(run(base.path(), deletion, &out), 0) << out;
  kill_job(base.path(), job, [](const std::string& dir) { return journal_has(dir, 'R'); }, true);
}

// The folder check over taxpayers whose list holds stale findings of their own.
TEST(BatchKill, FolderCheck) {
  ScratchDir base;
  copy_folder(office().dir.path(), base.path());
  {
    store::testing::Terminal t(base.path());
    ASSERT_TRUE(store::ABERTURA(t.s, 11, true));
    for (size_t i = 0; i < office().cpfs.size(); i += 7)
      for (int k = 0; k < 4; ++k) {
        store::imp11::Record r;
        r.CPF = office().cpfs[i];
        r.OBSERV = "ACHADO ANTIGO";
        r.CODERR = base::Decimal(99);
        ASSERT_TRUE(t.s.table(11)->append_blank());
        ASSERT_TRUE(store::write_record(*t.s.table(11), r));
        ASSERT_TRUE(t.s.table(11)->commit());
      }
    t.s.close_all();
  }
  kill_job(base.path(), {"check"},
           [](const std::string& dir) { return text_of(dir + "/TMP_SAV01.TXT").starts_with("CPF="); }, false);
}

}  // namespace kardo::shell
