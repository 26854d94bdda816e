// A test fixture running the real program in an 80 × 25 tmux window of a server of its own:
// the server and a scratch folder made before each test and removed after it, the program
// started on a data folder and terminal, keys, text and mouse clicks sent, the screen read and
// waited on. Several programs may run side by side, each in a window named by its session.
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

  // One program's window of the server, by its session name.
  class Window {
   public:
    Window(ProgramUnderTmux& t, std::string session) : t_(t), session_(std::move(session)) {}
    std::string screen() const { return run(t_.tmux() + " capture-pane -p -t " + session_); }
    void keys(const std::string& k) const {
      ASSERT_EQ(system((t_.tmux() + " send-keys -t " + session_ + " " + k).c_str()), 0) << k;
      if (t_.pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(t_.pause_ms_));
    }
    void text(const std::string& t) const { keys("-l '" + t + "'"); }
    // Whether `what` shows (or, with present false, no longer shows) within the deadline.
    bool wait_for(const std::string& what, bool present = true) const {
      return eventually([&] { return (screen().find(what) != std::string::npos) == present; });
    }
    // A left click on a cell (0-based row and column): press and release as SGR mouse reports.
    void click(int row, int col) const {
      const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
      keys("-l '\033[<0;" + at + "M\033[<0;" + at + "m'");
    }
    // The cell column of `text` on the first row once it shows there; -1 when it never does.
    int bar_column(const std::string& text) const {
      int col = -1;
      eventually([&] {
        const std::string s = screen();
        auto [row, c] = position(s.substr(0, s.find('\n')), text);
        col = c;
        return row == 0;
      });
      return col;
    }
    // False once the program has ended (the window shows what the start command echoes).
    bool running() const { return screen().find("kardo-ended") == std::string::npos; }

    // Steps through the program's own screens; each asserts, so callers wrap them in
    // ASSERT_NO_FATAL_FAILURE.
    // The main menu's bar, once the program is up.
    void main_menu() const { ASSERT_TRUE(wait_for("Declaração  Opções")) << screen(); }
    // From the main menu: Alt I, `cpf` typed in the taxpayer selection, Enter.
    void select_taxpayer(const std::string& cpf) const {
      keys("M-i");
      ASSERT_TRUE(wait_for("Seleção do Contribuinte")) << screen();
      text(cpf);
      keys("Enter");
    }
    // From the main menu: Alt I, then F2 for the register listed by CPF.
    void taxpayer_list() const {
      keys("M-i");
      ASSERT_TRUE(wait_for("F1=Nome F2=CPF")) << screen();
      keys("F2");
      ASSERT_TRUE(wait_for("Nome do Contribuinte")) << screen();
    }

   private:
    ProgramUnderTmux& t_;
    std::string session_;
  };

  // The program on `data` as terminal `terminal` in a new window `session`, told it runs on a
  // terminal of type `term`; the window stays a while after the program ends.
  Window open_window(const std::string& session, const std::filesystem::path& data, const std::string& terminal,
                     const std::string& term = "tmux-256color") {
    const std::string cmd = tmux() + " new-session -d -x 80 -y 25 -s " + session +
                            " \"env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + term + " DIR2019=" + data.string() + " " +
                            KARDO_PROGRAM + " " + terminal + "; echo kardo-ended; sleep 30\"";
    // The server started empty in SetUp may be exiting just as the session is asked for.
    int rc = system(cmd.c_str());
    for (int i = 0; i < 3 && rc != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rc = system(cmd.c_str());
    }
    EXPECT_EQ(rc, 0) << cmd;
    return Window(*this, session);
  }

  // The single program of most tests, in window "k".
  void start(const std::filesystem::path& data, const std::string& terminal) {
    open_window("k", data, terminal);
  }
  // A batch job of the program on `data`: "init", "demo --taxpayers 1" …; true when it succeeded.
  bool batch(const std::filesystem::path& data, const std::string& job) const {
    return system((std::string(KARDO_PROGRAM) + " --batch " + job + " --data " + data.string() + " >/dev/null 2>&1").c_str()) == 0;
  }
  // The standard output of `kardo --batch <job> --data <data> <args>`; its standard error
  // discarded, or with `with_errors` mixed in.
  std::string batch_output(const std::filesystem::path& data, const std::string& job, const std::string& args,
                           bool with_errors = false) const {
    return run(std::string(KARDO_PROGRAM) + " --batch " + job + " --data " + data.string() + " " + args +
               (with_errors ? " 2>&1" : " 2>/dev/null"));
  }
  Window window() { return Window(*this, "k"); }
  std::string screen() { return Window(*this, "k").screen(); }
  void keys(const std::string& k) { Window(*this, "k").keys(k); }
  void text(const std::string& t) { Window(*this, "k").text(t); }
  bool wait_for(const std::string& what) { return Window(*this, "k").wait_for(what); }

  std::string name_;
  int pause_ms_;
  std::string socket_;
  std::filesystem::path root_;
};

}  // namespace kardo::tmux
