// The real program under tmux, main menu › Importação: "Kardo18" over a last-year folder built
// here, and "Receita 2018 ou 2019" over a declaration file written here; the folders typed, one
// taxpayer marked, the questions answered, the counts shown; the taxpayer then read back from
// this year's register by an independent reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "import/fixture.h"
#include "import/last_year_fixture.h"
#include "term/tmux_fixture.h"

namespace {

namespace fs = std::filesystem;
using kardo::tmux::eventually;
using kardo::tmux::run;

class ImportTmux : public kardo::tmux::ProgramUnderTmux {
 protected:
  ImportTmux() : ProgramUnderTmux("import") {}
  void SetUp() override {
    ProgramUnderTmux::SetUp();
    if (stopped()) return;
    fs::create_directories(root_ / "dados");
    fs::create_directories(root_ / "instal18");
    kardo::import::testing::LastYearTables t;
    t.taxpayer("12345678909", "ANA SOUZA");
    t.asset("12345678909", 1, 41, "Poupanca", "100", "200");
    t.taxpayer("98765432100", "BRUNO LIMA");
    t.write((root_ / "IR2018").string());
    fs::create_directories(root_ / "origem");
    kardo::import::testing::DecFile dec;
    dec.identification("12345678909", "Ana Souza");
    dec.write((root_ / "origem" / "12345678909.DEC").string());
    ASSERT_TRUE(batch(root_ / "dados", "init"));
  }
  void start() { ProgramUnderTmux::start(root_ / "dados", "06"); }

  // An independent reader of this year's register: the live rows of `cpf`, and all rows.
  std::string registered(const std::string& cpf) {
    const std::string reader =
        "python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();n,h,l=struct.unpack('<IHH',d[4:12]);"
        "print(sum(1 for i in range(n) if d[h+i*l:h+i*l+1]==b' ' and d[h+i*l+1:h+i*l+12]==sys.argv[2].encode()),n)\" ";
    return run(reader + (root_ / "dados" / "IMP0919.DBF").string() + " " + cpf);
  }

};

TEST_F(ImportTmux, ConvertsOneTaxpayerFromTheMenu) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  keys("M-d");
  keys("i");
  ASSERT_TRUE(wait_for("Buscar de programas da Trel")) << screen();
  keys("Left");
  keys("Enter");
  ASSERT_TRUE(wait_for("Use a Tecla F1")) << screen();
  text((root_ / "IR2018").string());
  keys("Enter Enter");
  text((root_ / "instal18").string());
  keys("Enter");
  ASSERT_TRUE(wait_for("ANA SOUZA")) << screen();
  keys("S");
  keys("Escape");
  ASSERT_TRUE(wait_for("bem vendido")) << screen();
  keys("N");
  ASSERT_TRUE(wait_for("P. Física")) << screen();
  keys("N");
  ASSERT_TRUE(wait_for("Convertidos: 1")) << screen();
  keys("Enter");
  keys("Escape");

  EXPECT_EQ(registered("12345678909"), "1 1\n");
}

TEST_F(ImportTmux, ImportsTheOfficialFileFromTheMenu) {
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  keys("M-d");
  keys("i");
  ASSERT_TRUE(wait_for("Receita 2018 ou 2019")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Pasta de origem:")) << screen();
  text((root_ / "origem").string());
  keys("Enter Enter");
  ASSERT_TRUE(wait_for("12345678909.DEC")) << screen();
  keys("S");
  keys("Escape");
  ASSERT_TRUE(wait_for("cadastro incompleto?")) << screen();
  keys("S");
  ASSERT_TRUE(wait_for("Importados: 1")) << screen();
  keys("Enter");
  keys("Escape");
  EXPECT_EQ(registered("12345678909"), "1 1\n");
}

}  // namespace
