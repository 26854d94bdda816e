// Helpers of the shell's tests: an environment given as a map, a demo data folder with one batch
// command run over it, and a program run with an argument vector.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/batch.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell::testing_util {

inline Getenv env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& n) -> std::optional<std::string> {
    auto it = vars.find(n);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The CPFs of a folder's register, in record order.
inline std::vector<std::string> registered_cpfs(const std::string& dir) {
  std::vector<std::string> out;
  auto t = xbase::Table::open(xbase::Env::posix(), dir + "/IMP0919.DBF", xbase::Share::SHARED, true);
  if (!t) return out;
  const int cpf = (*t)->field_index("CPF");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) out.push_back((*t)->text(cpf));
  return out;
}

// A data folder made by `init` and `demo --taxpayers n`, and one batch command run over it:
// `run({"sub", args…})` runs `command sub --data DIR args…`.
struct DemoOffice {
  store::testing::ScratchDir data;
  std::vector<std::string> cpfs;
  std::string command;
  DemoOffice(std::string batch_command, int taxpayers) : command(std::move(batch_command)) {
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
    EXPECT_EQ(run_batch({"demo", "--data", data.path(), "--taxpayers", std::to_string(taxpayers)}, env_of({}), o, e),
              BATCH_OK)
        << e.str();
    cpfs = registered_cpfs(data.path());
  }
  int run(std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
    args.insert(args.begin(), command);
    args.insert(args.begin() + std::min<std::ptrdiff_t>(2, std::ssize(args)), {"--data", data.path()});
    std::ostringstream o, e;
    const int rc = run_batch(args, env_of({}), o, e);
    *out = o.str();
    if (err) *err = e.str();
    return rc;
  }
};

// Runs a program with an argument vector; its standard output and error, and its exit status.
inline int run_program(const std::vector<std::string>& argv, std::string* output) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) output->append(buf, size_t(n));
  ::close(out[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace kardo::shell::testing_util
