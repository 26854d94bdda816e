// The real program under tmux, main menu › Backup: a copy of the data folder (three demo
// taxpayers) into a new folder typed in the dialog, then that copy restored into another empty
// folder; an independent reader counts the register's live rows in both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "term/tmux_fixture.h"

namespace {

namespace fs = std::filesystem;
using kardo::tmux::eventually;
using kardo::tmux::run;

class BackupTmux : public kardo::tmux::ProgramUnderTmux {
 protected:
  BackupTmux() : ProgramUnderTmux("backup") {}
  void SetUp() override {
    ProgramUnderTmux::SetUp();
    if (stopped()) return;
    fs::create_directories(root_ / "dados");
    ASSERT_TRUE(batch(root_ / "dados", "init"));
    ASSERT_TRUE(batch(root_ / "dados", "demo --taxpayers 3"));
  }
  // The live rows of a register, read without the program.
  std::string live_rows(const fs::path& folder) {
    const std::string reader =
        "python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();n,h,l=struct.unpack('<IHH',d[4:12]);"
        "print(sum(1 for i in range(n) if d[h+i*l:h+i*l+1]==b' '))\" ";
    return run(reader + (folder / "IMP0919.DBF").string());
  }
};

TEST_F(BackupTmux, CopiesTheFolderAndRestoresItIntoAnEmptyOne) {
  start(root_ / "dados", "06");
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  // Backup › Fazer a cópia › Do Trel › Só uma pasta.
  keys("M-b");
  keys("Enter");
  keys("Enter");
  keys("Enter");
  ASSERT_TRUE(wait_for("Essa opção faz uma cópia direta")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Pasta de destino:")) << screen();
  keys("Enter");
  text((root_ / "copia").string());
  keys("Enter");
  ASSERT_TRUE(wait_for("Cria a nova pasta?")) << screen();
  keys("S");
  ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "copia" / "IMP0919.DBF"); })) << screen();
  EXPECT_EQ(live_rows(root_ / "copia"), "3\n");

  // Backup › Recuperar a cópia › Do Trel: the warning, then the copy as origin (the dialog
  // offers it) and a new folder as destination.
  fs::create_directories(root_ / "volta");
  keys("M-b");
  keys("Down Down Down");
  keys("Enter");
  keys("Enter");
  ASSERT_TRUE(wait_for("Recuperar uma cópia significa")) << screen();
  keys("S");
  ASSERT_TRUE(wait_for("Recupera o Backup")) << screen();
  keys("Enter");
  text((root_ / "volta").string());
  keys("Enter");
  ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "volta" / "IMP0919.DBF"); })) << screen();
  EXPECT_EQ(live_rows(root_ / "volta"), "3\n");
}

}  // namespace
