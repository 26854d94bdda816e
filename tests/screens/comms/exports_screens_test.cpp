// The file exports' screens driven headless: a whole table into the work folder and every
// taxpayer's XML asset list through the folder dialog and "Total".
#include "screens/comms/exports_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comms/comms_fixture.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

namespace kardo::comms {
namespace {

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class ExportScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.DIRORIG = dir.path() + "/";
    s.folders.LOCTRAB = work.path() + "/";
    ASSERT_TRUE(store::take_terminal_mark(s));
    testing::RegisterRow r;
    r.cpf = "11144477735", r.name = "José da Conceição";
    testing::add_register_row(s, r);
    ASSERT_TRUE(store::ABERTURA(s, 4));
    xbase::Table& t = *s.table(4);
    store::imp04::Record a;
    a.CPF = "11144477735", a.I7_1 = 1, a.I7_5 = 11, a.I7_2 = base::PADR("CASA", 512), a.I7_4 = 100;
    ASSERT_TRUE(t.begin_append() && store::write_record(t, a) && t.commit());
    s.close_slot(4);
  }
  bool boxed(std::string_view utf8) const {
    for (const auto& b : h.boxes())
      for (const auto& l : b.lines)
        if (u8(l).find(utf8) != std::string::npos) return true;
    return false;
  }

  testing::ScratchDir dir, work;
  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::FixedClock clock{base::Date(2019, 3, 11), 10, 0, 0};
  ui::Ui ui{terminal, clock};
  ui::ScreenOperator op{ui};
  store::Session s{op, xbase::Env::posix()};
};

TEST_F(ExportScreens, WholeTableAndEveryAssetList) {
  h.keys("Enter");
  exports_command(ui, s, 4, 1);
  EXPECT_TRUE(boxed("Criado arquivo Cadastro.txt na pasta"));
  EXPECT_TRUE(std::filesystem::exists(work / "Cadastro.txt"));

  h.keys("Enter Enter");  // origin and destination as offered
  h.keys("Right Enter");  // Total
  h.keys("S");            // "Exporta os   1 contribuintes na pasta:"
  // The count's box is answered when it waits: keys typed ahead are read by the Esc poll
  // between taxpayers.
  int answered = 0;
  h.when_idle([&answered](term::HeadlessBackend& b) {
    if (answered++ == 0) b.keys("Enter");
  });
  exports_command(ui, s, 1, 3);
  EXPECT_TRUE(boxed("Exporta os   1 contribuintes na pasta:"));
  EXPECT_TRUE(boxed("Criados 1 arquivos na pasta"));
  EXPECT_TRUE(std::filesystem::exists(work / "Bens11144477735JoseConceicao.xml"));
}

}  // namespace
}  // namespace kardo::comms
