// Import menu, "Kardo" + last year, headless: F1 over last year's folder list, the checks with
// "Continua procurando?", the choice of taxpayers, the two run questions and the counter box.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/xtext.h"
#include "import/irm_fixture.h"
#include "import/last_year_fixture.h"
#include "menu_fixture.h"
#include "screens/import/menu_convert.h"
#include "store/abertura.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;
using testing_util::u8;

class ConvertMenuTest : public testing_util::HeadlessMenuTest {
 protected:
  ConvertMenuTest() : HeadlessMenuTest("convert-menu", base::Date(2019, 3, 10), "dados") {}
  void SetUp() override {
    HeadlessMenuTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(dir_ / "instal18");
    origin_ = (dir_ / "IR2018").string();
    import::testing::LastYearTables t;
    t.taxpayer("12345678909", "Ana Souza");
    t.asset("12345678909", 1, 11, "Casa", "1000", "1000");
    t.taxpayer("98765432100", "Bruno Lima");
    t.write(origin_);
    s_->config.DIRINST = base::PADR((dir_ / "instal18").string(), 80);
    s_->config.ROTAANTER = base::PADR("", 80);
  }
  // Last year's folder list in the installation: one relative row and the origin.
  void write_folder_list() {
    auto t = xbase::Table::create(xbase::Env::posix(), (dir_ / "instal18" / ("DIRET" + s_->NUSU + ".DBF")).string(),
                                  {{"DIRETOR", 'C', 80, 0}, {"SELEC", 'C', 1, 0}});
    ASSERT_TRUE(t);
    for (const std::string& f : {origin_, std::string("outra")}) {
      (*t)->begin_append();
      (*t)->set_text(0, f);
      ASSERT_TRUE((*t)->commit());
    }
    (*t)->close();
  }
  size_t registered() {
    store::close_all_but_mark(*s_);
    auto reg = xbase::Table::open(xbase::Env::posix(), data_ + "/IMP0919.DBF", xbase::Share::SHARED, true);
    return reg ? (*reg)->record_count() : 0;
  }
  std::string origin_;
};

TEST_F(ConvertMenuTest, LastYearFolderList) {
  write_folder_list();
  import::LastYearFolders l = import::last_year_folders(s_->env, (dir_ / "instal18").string(), s_->NUSU);
  EXPECT_TRUE(l.found);
  EXPECT_TRUE(l.readable);
  EXPECT_EQ(l.folders, (std::vector<std::string>{origin_, (dir_ / "instal18" / "outra").string()}));
  EXPECT_FALSE(import::last_year_folders(s_->env, (dir_ / "nada").string(), s_->NUSU).found);
}

// F1 picks the origin from last year's list; the first taxpayer marked; "N" and "S" to the
// questions; the counter box and the summary; the taxpayer registered here, the folder kept.
TEST_F(ConvertMenuTest, ConvertsTheTaxpayerMarked) {
  write_folder_list();
  script({"Left", "Enter", "F1", "Enter", "Enter", "Enter", "Enter", "S", "Esc", "N", "S", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("bem vendido"));
  EXPECT_TRUE(showed("lançando com R$ 0,01"));
  EXPECT_TRUE(showed("Convertidos: 1")) << last_box();
  EXPECT_EQ(std::string(base::RTRIM(s_->config.ROTAANTER)), origin_);
  EXPECT_EQ(registered(), 1u);
}

// No folder list last year: the notice on F1. A missing table: named, and "N" to "Continua
// procurando?" ends; nothing marked: the notice.
TEST_F(ConvertMenuTest, NoticesAndRefusals) {
  fs::remove(origin_ + "/IMP0418.DBF");
  s_->config.ROTAANTER = base::PADR(origin_, 80);
  script({"Left", "Enter", "F1", "Enter", "Enter", "Enter", "Enter", "Enter", "N", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Não encontrado o arquivo com as pastas do ano anterior"));
  EXPECT_TRUE(showed("Não encontrado o Arquivo IMP0418.DBF"));
  EXPECT_TRUE(showed("Continua procurando?"));
  EXPECT_EQ(registered(), 0u);

  import::testing::LastYearTables t;
  t.taxpayer("12345678909", "Ana Souza");
  t.write(origin_);
  script({"Left", "Enter", "Enter", "Enter", "Enter", "Esc", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Nenhum contribuinte foi marcado para a conversão."));
  EXPECT_EQ(registered(), 0u);
}

// Quorvo - VQZ2: "N" to the first question ends at once; then the dialog of the two folders
// under its own title, a missing IRM table named and "Continua procurando?", the replace
// question, and the client converted.
TEST_F(ConvertMenuTest, CashBookProgram) {
  const std::string vqz = (dir_ / "vqz").string();
  import::testing::IrmTables t;
  t.full("12345678909", "Ana Caixa");
  t.write(vqz);
  s_->config.ROTAANTER = base::PADR(vqz, 80);
  script({"Left", "Down", "Enter", "N", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Continua a importação do VQZ2?"));
  EXPECT_TRUE(showed("importe antes os dados do Kardo18"));
  EXPECT_FALSE(showed("Marque"));
  EXPECT_EQ(registered(), 0u);

  fs::rename(vqz + "/IRM3.DBF", vqz + "/irm3.old");
  bool titled = false, labelled = false;
  auto left = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
      "Left", "Down", "Enter", "S", "Enter", "Enter", "Enter", "S", "Enter", "Enter", "S", "Esc", "S", "Enter", "Esc"});
  h_.when_idle([&, left](term::HeadlessBackend& h) {
    for (int r = 0; r < 25; ++r) {
      const std::string row = h.shown().row_text(r);
      titled |= row.find("Importação buscando dados do Quorvo 2"_cp) != std::string::npos;
      labelled |= row.find("Drive e a pasta  VQZ       ") != std::string::npos;
    }
    if (left->empty()) return;
    h.keys(left->front());
    left->erase(left->begin());
    // The missing table is put back once its notice was shown.
    if (fs::exists(vqz + "/irm3.old"))
      for (const auto& b : h.boxes())
        if (!b.lines.empty() && u8(b.lines[0]) == "Não encontrado o Arquivo IRM3.DBF") {
          fs::rename(vqz + "/irm3.old", vqz + "/IRM3.DBF");
          break;
        }
  });
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(titled);
  EXPECT_TRUE(labelled);
  EXPECT_TRUE(showed("Não encontrado o Arquivo IRM3.DBF"));
  EXPECT_TRUE(showed("Continua procurando?"));
  EXPECT_TRUE(showed("Encontrando Livro Caixa já convertido anteriormente?"));
  EXPECT_TRUE(showed("Convertidos: 1")) << last_box();
  EXPECT_EQ(registered(), 1u);
  auto list = xbase::Table::open(xbase::Env::posix(), data_ + "/LISNOME.DBF", xbase::Share::SHARED, true);
  ASSERT_TRUE(list);
  ASSERT_EQ((*list)->record_count(), 1u);
  (*list)->go_top();
  EXPECT_EQ((*list)->text((*list)->field_index("ORIGEM")), "VQZ2/IR 2019");  // the field holds 12
}

}  // namespace
}  // namespace kardo::shell
