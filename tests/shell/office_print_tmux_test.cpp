// The real program under tmux: the register chosen in what to print as a list for everybody,
// no printer; the questions of the run answered (by name, every status, any tax, the summary)
// and the list read in the viewer. No temporary index is left in the work folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/program_tmux.h"

namespace {

class OfficePrintTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  OfficePrintTmux() : ReadyFolderTmux("office-print", "08", 3) {}
};

TEST_F(OfficePrintTmux, RegisterSummaryShownWithoutAPrinter) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  // What to print: the register (12), as a list (sheet 2), for everybody (whom 3).
  keys("M-s");
  keys("1");
  ASSERT_TRUE(wait_for("IRenda modo Receita")) << screen();
  keys("Down Down Down Down Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(wait_for("Selecionado para imprimir: Cadastro")) << screen();
  keys("Enter");
  keys("M-s");
  keys("2");
  ASSERT_TRUE(wait_for("Em Etiquetas")) << screen();
  keys("Down Down Down Down Down Enter");  // past the declaration's and the DARF's sheets
  keys("M-s");
  keys("4");
  ASSERT_TRUE(wait_for("todas Pastas")) << screen();
  keys("Down Down Enter");
  // The printer: none; then print.
  ASSERT_NO_FATAL_FAILURE(print_selected_without_printer());
  ASSERT_TRUE(wait_for("(2) pelo nome")) << screen();
  text("2");
  keys("Enter");
  ASSERT_TRUE(wait_for("Todos os Estatus")) << screen();
  text("S");
  ASSERT_TRUE(wait_for("Independe o imposto")) << screen();
  text("1");
  keys("Enter");
  ASSERT_TRUE(wait_for("Cadastro resumido")) << screen();
  text("S");
  ASSERT_TRUE(wait_for("Texto a ser impresso")) << screen();
  ASSERT_TRUE(wait_for("RELACAO TOTAL/RESUMIDO DE PESSOAS NA PASTA")) << screen();
  EXPECT_NE(screen().find("Total de contribuintes....      3"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(window().wait_for("Texto a ser impresso", false)) << screen();
  EXPECT_FALSE(std::filesystem::exists(data_ / "IMPCAD08.CDX"));
}

}  // namespace
