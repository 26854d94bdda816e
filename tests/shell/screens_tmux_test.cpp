// The real program under tmux: a form entered after a grid shows its own bottom row, not the
// grid's key hints; the simplified computation's last line inside its frame, the clock beside it.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_tmux.h"

namespace {

class ScreensTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  ScreensTmux() : ReadyFolderTmux("screens", "06", 1) {}
  std::string last_row() {
    const std::string s = screen();
    const size_t end = s.find_last_not_of('\n');
    const size_t start = s.rfind('\n', end);
    return s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }
};

TEST_F(ScreensTmux, ComputationAfterAGridShowsItsOwnBottomRow) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  ASSERT_NO_FATAL_FAILURE(window().select_taxpayer("00000000191"));  // the demo folder's first taxpayer
  ASSERT_TRUE(wait_for("p.Jur")) << screen();
  keys("M-F7");  // the payments grid
  ASSERT_TRUE(wait_for("Del-Exclui")) << screen();
  keys("F7");  // the demo taxpayer is on the simplified model: its 23rd line is the last row
  ASSERT_TRUE(wait_for("Declaração Simplificada")) << screen();
  ASSERT_TRUE(wait_for("bytes")) << screen();  // the clock, in the right-hand box
  const std::string bottom = last_row();
  EXPECT_TRUE(bottom.starts_with("│23 Imposto a RESTITUIR")) << screen();
  EXPECT_TRUE(bottom.ends_with("bytes │")) << screen();
  EXPECT_EQ(screen().find("Del-Exclui"), std::string::npos) << screen();
  keys("M-t");  // save and leave
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
}

}  // namespace
