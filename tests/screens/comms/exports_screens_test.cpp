// The file exports' screens driven headless: a whole table into the work folder and every
// taxpayer's XML asset list through the folder dialog and "Total".
#include "screens/comms/exports_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comms/comms_fixture.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "support/screen_session.h"

namespace kardo::comms {
namespace {

class ExportScreens : public testing_support::ScreenSession {
 protected:
  ExportScreens() : ScreenSession(base::Date(2019, 3, 11)) {}
  void SetUp() override {
    use_scratch_folder();
    s.folders.LOCTRAB = work.path() + "/";  // the work folder apart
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
  testing::ScratchDir work;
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
