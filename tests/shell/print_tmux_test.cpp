// The real program under tmux: the declaration chosen in what to print, only its first page,
// no printer; printing the demo folder's first taxpayer shows the page in the viewer, which
// closes back to the main menu.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_tmux.h"

namespace {

class PrintTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  PrintTmux() : ReadyFolderTmux("print", "07", 1) {}
};

TEST_F(PrintTmux, FirstPageShownWithoutAPrinter) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  // What to print: the declaration.
  keys("M-s");
  keys("1");
  ASSERT_TRUE(wait_for("IRenda modo Receita")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Selecionado para imprimir: IRenda modo Receita")) << screen();
  keys("Enter");
  // Which pages: "Rendimentos" (page 1).
  keys("M-s");
  keys("3");
  ASSERT_TRUE(wait_for("Rendimentos P.Fisica")) << screen();
  keys("Down Down Down Down Enter");
  // The printer: none; then print.
  ASSERT_NO_FATAL_FAILURE(print_selected_without_printer());
  ASSERT_TRUE(wait_for("Seleção do Contribuinte")) << screen();
  text("00000000191");
  keys("Enter");
  ASSERT_TRUE(wait_for("Texto a ser impresso")) << screen();
  ASSERT_TRUE(wait_for("Página 1 de ")) << screen();
  EXPECT_NE(screen().find("000.000.001-91"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(window().wait_for("Texto a ser impresso", false)) << screen();
  EXPECT_NE(screen().find("Declaração  Opções"), std::string::npos) << screen();
}

}  // namespace
