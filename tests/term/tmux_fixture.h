// A test fixture running the real program in an 80 × 25 tmux window of a server of its own:
// the server and a scratch folder made before each test and removed after it, the program
// started on a data folder and terminal, keys and text sent, the screen read and waited on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "term/tmux_util.h"

namespace kardo::tmux {

class ProgramUnderTmux : public ::testing::Test {
 protected:
  // `name` tells the test's server and scratch folder apart from other tests running at once;
  // `pause_ms` is left after each key sent.
  explicit ProgramUnderTmux(std::string name, int pause_ms = 150) : name_(std::move(name)), pause_ms_(pause_ms) {}

  // Derived fixtures call this first and stop when it skipped or failed.
  void SetUp() override {
    if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "kardo-" + name_ + "-test-" + std::to_string(getpid());
    root_ = std::filesystem::temp_directory_path() / socket_;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ASSERT_EQ(system((tmux() + " -f /dev/null start-server").c_str()), 0);
  }
  void TearDown() override {
    if (!socket_.empty()) system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  bool stopped() const { return IsSkipped() || HasFatalFailure(); }

  std::string tmux() const { return "tmux -L " + socket_; }
  // The program on `data` as terminal `terminal`; the window stays a while after it ends.
  void start(const std::filesystem::path& data, const std::string& terminal) {
    const std::string cmd = tmux() + " new-session -d -x 80 -y 25 -s k \"env LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                            "TERM=tmux-256color DIR2019=" + data.string() + " " + KARDO_PROGRAM + " " + terminal +
                            "; echo kardo-ended; sleep 30\"";
    // The server started empty in SetUp may be exiting just as the session is asked for.
    int rc = system(cmd.c_str());
    for (int i = 0; i < 3 && rc != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rc = system(cmd.c_str());
    }
    ASSERT_EQ(rc, 0) << cmd;
  }
  // A batch job of the program on `data`: "init", "demo --taxpayers 1" …; true when it succeeded.
  bool batch(const std::filesystem::path& data, const std::string& job) const {
    return system((std::string(KARDO_PROGRAM) + " --batch " + job + " --data " + data.string() + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string screen() { return run(tmux() + " capture-pane -p -t k"); }
  void keys(const std::string& k) {
    ASSERT_EQ(system((tmux() + " send-keys -t k " + k).c_str()), 0) << k;
    if (pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
  }
  void text(const std::string& t) { keys("-l '" + t + "'"); }
  bool wait_for(const std::string& what) {
    return eventually([&] { return screen().find(what) != std::string::npos; });
  }

  std::string name_;
  int pause_ms_;
  std::string socket_;
  std::filesystem::path root_;
};

}  // namespace kardo::tmux
