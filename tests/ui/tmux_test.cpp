// The real terminal path: ui_demo runs under tmux with the ncurses backend in an 80 × 25
// UTF-8 terminal; keys go in with send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "term/tmux_util.h"

namespace {

using kardo::tmux::eventually;
using kardo::tmux::run;

bool have_tmux() { return system("command -v tmux >/dev/null 2>&1") == 0; }

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed; the terminal test needs it";
    static int sessions = 0;
    socket_ = "kardo-ui-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    // Keys such as Ctrl+Enter reach the program in their extended form (set before the
    // program starts, so its request for them is honoured).
    std::string cmd = tmux() + " -f /dev/null start-server \\; set -g extended-keys always \\; "
                      "new-session -d -x 80 -y 25 -s demo "
                      "\"env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color " UI_DEMO "\"";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    ASSERT_TRUE(wait_for("1 Calculadora")) << screen();
  }
  void TearDown() override {
    if (!socket_.empty()) system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string screen(bool colours = false) {
    return run(tmux() + " capture-pane -p " + (colours ? "-e " : "") + "-t demo");
  }
  void keys(const std::string& k) { ASSERT_EQ(system((tmux() + " send-keys -t demo " + k).c_str()), 0) << k; }
  // Whether `text` shows (or, with present false, no longer shows) within the deadline.
  bool wait_for(const std::string& text, bool colours = false, bool present = true) {
    return eventually([&] { return (screen(colours).find(text) != std::string::npos) == present; });
  }
  // Whether `text` shows at a row and column (0-based, in characters) within the deadline.
  bool wait_at(const std::string& text, int row, int col) {
    return eventually([&] { return kardo::tmux::position(screen(), text) == std::make_pair(row, col); });
  }
  // Row and column of `text` once it shows; -1, -1 when it never does.
  std::pair<int, int> find(const std::string& text) {
    std::pair<int, int> at{-1, -1};
    eventually([&] { return (at = kardo::tmux::position(screen(), text)).first >= 0; });
    return at;
  }
  // A left click as an xterm-compatible terminal reports it (SGR encoding, 1-based); a double
  // click goes in one write, so a slow machine cannot part its two clicks.
  void click(int row, int col, int times = 1) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1), one = "\033[<0;" + at + "M\033[<0;" + at + "m";
    std::string all;
    for (int i = 0; i < times; ++i) all += one;
    keys("-l '" + all + "'");
  }
  bool exited() {
    return eventually([&] {
      return run(tmux() + " has-session -t demo 2>&1").find("can't find") != std::string::npos ||
             run(tmux() + " list-sessions 2>&1").find("demo") == std::string::npos;
    });
  }
  std::string socket_;
};

TEST_F(Tmux, WindowsBoxesAndTheCalculatorInARealTerminal) {
  // The menu window's frame in UTF-8; the bar in the chosen-item colour 79, white on red.
  EXPECT_TRUE(wait_for("┌──────")) << screen();
  EXPECT_TRUE(wait_for("\033[41m1 Calculadora", true)) << screen(true);

  // The calculator: 5 + 3 =, then Ctrl+Enter as Ctrl+J (its alternative in any terminal).
  keys("1");
  ASSERT_TRUE(wait_for("^Enter")) << screen();
  keys("5 + 3 =");
  ASSERT_TRUE(wait_for("             8")) << screen();
  keys("C-j");
  ASSERT_TRUE(wait_for("Resultado: 8.00")) << screen();
  EXPECT_TRUE(wait_for("^Enter", false, false)) << "the calculator's window stays";

  // The calculator's text colour 30 (yellow on blue, PC colour 14 on 1) reaches the terminal
  // as bright yellow on blue, its frame colour 31 as bright white.
  keys("1");
  ASSERT_TRUE(wait_for("^Enter")) << screen();
  EXPECT_TRUE(wait_for("\033[93m Mr  Mc", true)) << screen(true);
  EXPECT_TRUE(wait_for("\033[97m\033[44m", true)) << screen(true);
  keys("7");
  keys("C-Enter");  // Ctrl+Enter itself, in the terminal's extended report (alone: tmux drops it in a list)
  ASSERT_TRUE(wait_for("Resultado: 7.00")) << screen();

  // A message box answered No from the keyboard.
  keys("2");
  ASSERT_TRUE(wait_for("Deseja continuar?")) << screen();
  EXPECT_TRUE(wait_for("[   Não    ]")) << screen();
  keys("n");
  ASSERT_TRUE(wait_for("Resultado: N")) << screen();

  // A form: the CPF field takes its picture, a full field goes on to the next one, and the
  // amount, left by a key, ends the form.
  keys("3");
  ASSERT_TRUE(wait_for("CPF:")) << screen();
  EXPECT_TRUE(wait_for("Digite o CPF e o valor")) << "the status line over the last row";
  keys("1 1 1 4 4 4 7 7 7 3 5 1 2 3 4 , 5 6 Enter");
  ASSERT_TRUE(wait_for("Resultado: 11144477735 1234.56")) << screen();
  EXPECT_TRUE(wait_for("111.444.777-35")) << screen();
  EXPECT_TRUE(wait_for("1.234,56")) << screen();

  // The mouse: a double click chooses a menu item, a click presses a box's button.
  auto [item_row, item_col] = find("2 Mensagem");
  ASSERT_GE(item_row, 0) << screen();
  click(item_row, item_col, 2);
  ASSERT_TRUE(wait_for("Deseja continuar?")) << screen();
  auto [button_row, button_col] = find("[   Não    ]");
  ASSERT_GE(button_row, 0) << screen();
  click(button_row, button_col + 4);
  ASSERT_TRUE(wait_for("Resultado: N\n")) << screen();  // the form's result replaced

  keys("5");
  EXPECT_TRUE(exited()) << screen();
}

TEST_F(Tmux, TheTerminalsSize) {
  // Larger: the grid at the top left, the status line under it. The program learns of the
  // new size on its own time (it may draw the form before it): the layout is waited for.
  ASSERT_EQ(system((tmux() + " resize-window -t demo -x 100 -y 30").c_str()), 0);
  keys("3");
  ASSERT_TRUE(wait_for("CPF:")) << screen();
  EXPECT_TRUE(wait_at("Digite o CPF e o valor", 25, 0)) << screen();
  EXPECT_TRUE(wait_at("1 Calculadora", 2, 3)) << screen();
  keys("Escape");
  // The form is left before the next resize: a resize arriving while the terminal still
  // waits to tell a lone Escape from a key sequence is not seen.
  ASSERT_TRUE(wait_for("Resultado:")) << screen();
  // Smaller: a request to enlarge it, until it is large enough again.
  ASSERT_EQ(system((tmux() + " resize-window -t demo -x 60 -y 20").c_str()), 0);
  ASSERT_TRUE(wait_for("Aumente-a para 80 colunas e 25 linhas")) << screen();
  ASSERT_EQ(system((tmux() + " resize-window -t demo -x 80 -y 25").c_str()), 0);
  ASSERT_TRUE(wait_for("1 Calculadora")) << screen();
  keys("Escape");
  EXPECT_TRUE(exited());
}

}  // namespace
