// The real program under tmux: a letter typed in the letter editor (main menu 53), saved, the
// editor left, and the letter opened again from the folder's list with its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/program_tmux.h"

namespace {

class LettersTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  LettersTmux() : ReadyFolderTmux("letters", "08", 0) {}
  // Impressão › Edita Cartas.
  void open_editor() {
    keys("M-s");
    keys("Right");
    ASSERT_TRUE(wait_for("Edita Cartas")) << screen();
    keys("Down Down Down Enter");
    ASSERT_TRUE(wait_for(" F10 Menu ")) << screen();
  }
};

TEST_F(LettersTmux, TypedSavedAndOpenedAgain) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  ASSERT_NO_FATAL_FAILURE(open_editor());
  keys("M-a");
  keys("n");
  ASSERT_TRUE(wait_for("Nome da Carta:")) << screen();
  text("aviso");
  keys("Enter");
  ASSERT_TRUE(wait_for("Arquivo: aviso.txt")) << screen();
  text("Prezado cliente, seus documentos chegaram.");
  keys("M-a");
  keys("s");
  ASSERT_TRUE(wait_for("Gravação OK")) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("Sair do Editor ?")) << screen();
  keys("s");
  ASSERT_NO_FATAL_FAILURE(window().main_menu());

  // On disk, in the folder the program works in.
  std::string written;
  for (const auto& f : std::filesystem::recursive_directory_iterator(data_))
    if (f.path().filename() == "AVISO.TXT") {
      std::ifstream in(f.path(), std::ios::binary);
      written.assign(std::istreambuf_iterator<char>(in), {});
    }
  EXPECT_NE(written.find("Prezado cliente, seus documentos chegaram.\r\n"), std::string::npos) << written;

  ASSERT_NO_FATAL_FAILURE(open_editor());
  keys("M-a");
  keys("a");
  ASSERT_TRUE(wait_for("AVISO.TXT")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Prezado cliente, seus documentos chegaram.")) << screen();
  EXPECT_NE(screen().find("Arquivo: "), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("Sair do Editor ?")) << screen();
  keys("s");
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
}

}  // namespace
