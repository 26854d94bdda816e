// What the tests of the real program under tmux share beyond the fixture: a data folder made
// ready by the batch jobs before each test, and reading figures off a captured screen in the
// form the batch lines write them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>

#include "term/tmux_fixture.h"

namespace kardo::tmux {

// The scratch folder as the data folder: `kardo --batch init`, then with `demo_taxpayers` > 0
// that many demo taxpayers; start() runs the program on it as terminal `terminal`.
class ReadyFolderTmux : public ProgramUnderTmux {
 protected:
  ReadyFolderTmux(std::string name, std::string terminal, int demo_taxpayers, int pause_ms = 150)
      : ProgramUnderTmux(std::move(name), pause_ms), terminal_(std::move(terminal)), demo_(demo_taxpayers) {}
  void SetUp() override {
    ProgramUnderTmux::SetUp();
    if (stopped()) return;
    data_ = root_;
    ASSERT_TRUE(batch(data_, "init"));
    if (demo_ > 0) {
      ASSERT_TRUE(batch(data_, "demo --taxpayers " + std::to_string(demo_)));
    }
  }
  void start() { ProgramUnderTmux::start(data_, terminal_); }
  // From the print menu: "Sem Impressora" chosen as the printer, then the selected items
  // printed (the run's first question follows).
  void print_selected_without_printer() {
    keys("M-s");
    keys("5");
    keys("Enter");
    ASSERT_TRUE(wait_for("Seleção da impressora")) << screen();
    keys("Down Enter");
    ASSERT_TRUE(window().wait_for("Seleção da impressora", false)) << screen();
    keys("M-s");
    keys("Right");
    ASSERT_TRUE(wait_for("Imprime os itens selecionados")) << screen();
    keys("Enter");
  }

  std::string terminal_;
  int demo_;
  std::filesystem::path data_;
};

// "1.234,56" → "1234.56", as the batch lines write amounts.
inline std::string batch_form(const std::string& shown) {
  std::string out;
  for (char ch : shown)
    if (ch != '.') out += ch == ',' ? '.' : ch;
  return out;
}

// The rest of the screen row from `label` on ("03-Mar│…"); "" when the label is not shown.
inline std::string row_of(const std::string& screen, const std::string& label) {
  const size_t at = screen.find(label);
  if (at == std::string::npos) return {};
  const size_t end = screen.find('\n', at);
  return screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The last amount ("1.234,56") of a screen row; "" when it has none.
inline std::string last_amount(const std::string& row) {
  std::string last;
  static const std::regex amount("[0-9.]+,[0-9]{2}");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), amount); it != std::sregex_iterator(); ++it)
    last = it->str();
  return last;
}

// The amount a numbered line of the computation form shows ("01 Rend. PJ Titular  60.000,00"):
// the figure after the line's label and before the next label, in the batch's form
// ("60000.00", "0.00" when blank); "" when the line is not on the screen.
inline std::string shown_line(const std::string& screen, int line) {
  char number[4];
  std::snprintf(number, sizeof number, "%02d", line);
  std::smatch m;
  if (!std::regex_search(screen, m, std::regex(std::string("(│| )") + number + " [A-Z]"))) return "";
  std::string rest = screen.substr(size_t(m.position(0) + m.length(0)));
  rest = rest.substr(0, rest.find('\n'));
  std::smatch next;
  if (std::regex_search(rest, next, std::regex("  [0-3][0-9] [A-Z]|│"))) rest = rest.substr(0, size_t(next.position(0)));
  std::smatch figure;
  if (!std::regex_search(rest, figure, std::regex("[0-9]{1,3}(\\.[0-9]{3})*,[0-9]{2}"))) return "0.00";
  return batch_form(figure[0]);
}

}  // namespace kardo::tmux
