// Main menu 17 headless: the import menu, the folders dialog, the selection of files and the
// import with its questions and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "base/xtext.h"
#include "import/fixture.h"
#include "menu_fixture.h"
#include "screens/import/menu_import.h"
#include "store/abertura.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;
using testing_util::u8;

class ImportMenuTest : public testing_util::HeadlessMenuTest {
 protected:
  ImportMenuTest() : HeadlessMenuTest("import-menu", base::Date(2019, 6, 10)) {}
  // A folder of the terminal's list, other than the current one, with `cpf` registered in it
  // (imported by the batch of another terminal).
  std::string other_folder_with(const std::string& cpf) {
    const std::string other = (dir_ / "outra").string(), from = (dir_ / "registro").string();
    fs::create_directories(other);
    fs::create_directories(from);
    import::testing::DecFile f;
    f.identification(cpf, "Ana Souza");
    f.write(from + "/R.DEC");
    std::ostringstream out, err;
    EXPECT_EQ(run_batch({"import", "dec", "--data", dir_.string(), "--from", from, "--folder", other,
                         "--create-incomplete", "yes"},
                        testing_util::env_of({{"TERMINAL", "05"}}), out, err),
              0)
        << out.str() << err.str();
    EXPECT_TRUE(store::ABERTURA(*s_, 50));
    xbase::Table& list = *s_->table(50);
    EXPECT_TRUE(list.append_blank());
    EXPECT_TRUE(list.set_text(list.field_index("DIRETOR"), other));
    EXPECT_TRUE(list.commit());
    s_->close_slot(50);
    return other;
  }
};

TEST_F(ImportMenuTest, MenuTextsAndProposedOrigins) {
  auto bar = import::import_menu();
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[1].items[0].text, "&Receita 2018 ou 2019");
  EXPECT_EQ(bar[1].items[4].text, "&Rascunho da Receita  2019");
  EXPECT_EQ(u8(bar[1].items[6].text), "Carne Leão 2018");
  s_->config.DIRPROV = base::PADR("", 80);
  s_->config.ROTAREANT = base::PADR("/dados/anterior", 80);
  EXPECT_EQ(import::proposed_origin(*s_, 1), "/dados/anterior");
  EXPECT_EQ(import::proposed_origin(*s_, 5), "/home/escritorio/ProgramasRFB/IRPF2018/gravadas");
}

// Receita 2018 ou 2019: the origin proposed is accepted, the one file marked, the taxpayer
// created after the question, the counts shown; the origin is kept in ROTAREANT.
TEST_F(ImportMenuTest, ImportsTheFileMarked) {
  import::testing::DecFile f;
  f.identification("12345678909", "Ana Souza");
  f.write((dir_ / "origem" / "12345678909.DEC").string());
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  // Enter on the first item of "Buscar de programas da Receita"; Enter through both folders;
  // S marks the file, Esc ends the selection; S creates the taxpayer; Enter closes the counts;
  // Esc leaves the menu.
  script({"Enter", "Enter", "Enter", "S", "Esc", "S", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Importados: 1")) << last_box();
  EXPECT_TRUE(showed("cadastro incompleto"));
  EXPECT_EQ(std::string(base::RTRIM(s_->config.ROTAREANT)), (dir_ / "origem").string());
  store::close_all_but_mark(*s_);
  auto reg = xbase::Table::open(xbase::Env::posix(), (dir_ / "IMP0919.DBF").string(), xbase::Share::SHARED, true);
  ASSERT_TRUE(reg);
  EXPECT_EQ((*reg)->record_count(), 1u);
}

TEST_F(ImportMenuTest, NothingMarkedAndMissingOrigin) {
  import::testing::DecFile f;
  f.identification("12345678909", "Ana Souza");
  f.write((dir_ / "origem" / "A.DEC").string());
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  script({"Enter", "Enter", "Enter", "Esc", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Nenhum contribuinte foi marcado"));

  s_->config.ROTAREANT = base::PADR((dir_ / "nao-existe").string(), 80);
  script({"Enter", "Enter", "Enter", "Enter", "N", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(showed("Drive e/ou Pasta de Origem inexistente !!"));
}

// Nro. Recibo: a taxpayer registered only in another folder of the list gets the receipts in
// that folder (the closing box says where), the current folder stays current and unchanged;
// one in no folder is counted and named in the closing box, with no box of its own.
TEST_F(ImportMenuTest, ReceiptsIntoTheFolderTheTaxpayerIsIn) {
  const std::string other = other_folder_with("11144477735");
  import::testing::DecFile there, nowhere;
  there.header.put(165, "1234567890");
  there.identification("11144477735", "Ana Souza");
  there.write((dir_ / "origem" / "A.DEC").string());
  nowhere.identification("52998224725", "Bruno Lima");
  nowhere.write((dir_ / "origem" / "B.DEC").string());
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  const std::string current = s_->folders.LOCARQ, stored_current = s_->config.ROTADOANO;
  // The third item; both folders as proposed; both files marked; the counts.
  script({"Down Down Enter", "Enter", "Enter", "S", "S", "Esc", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(box_starting("O contribuinte ").empty());
  EXPECT_EQ(box_starting("Importados: "),
            (std::vector<std::string>{"Importados: 1", "Não importados: 1", "Com erro: 0",
                                      "Não localizados em nenhuma das pastas: 1",
                                      "  529.982.247-25 Bruno Lima: não será possível gravar o número do recibo",
                                      "A.DEC: importado na pasta " + other + "/"}));
  EXPECT_EQ(s_->folders.LOCARQ, current);
  EXPECT_EQ(s_->config.ROTADOANO, stored_current);
  store::close_all_but_mark(*s_);
  auto registered = [](const std::string& folder) {
    std::map<std::string, std::string> out;  // CPF → RECIBOATU
    auto reg = xbase::Table::open(xbase::Env::posix(), folder + "/IMP0919.DBF", xbase::Share::SHARED, true);
    if (reg)
      for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
        out[std::string((*reg)->text((*reg)->field_index("CPF")))] =
            std::string(base::ALLTRIM((*reg)->text((*reg)->field_index("RECIBOATU"))));
    return out;
  };
  EXPECT_EQ(registered(other), (std::map<std::string, std::string>{{"11144477735", "123456789091"}}));
  EXPECT_TRUE(registered(dir_.string()).empty());
}

// Carne Leão: the exports of taxpayers in no folder are passed over without stopping the run,
// all of them counted and named in the closing box.
TEST_F(ImportMenuTest, CarneLeaoOfTaxpayersInNoFolder) {
  const std::pair<const char*, const char*> taxpayers[] = {{"52998224725", "Bruno Lima"}, {"11144477735", "Ana Souza"}};
  for (const auto& [cpf, name] : taxpayers) {
    import::testing::DecFile f;
    f.t9 = false;
    f.header = import::testing::Line("01CLEAO2");
    f.header.put(11, "2019").put(21, cpf).text_at(32, name);
    for (int m = 1; m <= 12; ++m) f.add("02");
    f.write((dir_ / "origem" / (std::string(cpf) + "-CARNELEAO-2018-EXPORTA-IRPF2019.DEC")).string());
  }
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  script({"Down Down Down Down Down Down Enter", "Enter", "Enter", "S S", "Esc", "Enter", "Esc"});
  MENUSELECT(*app_, 17);
  EXPECT_TRUE(box_starting("O contribuinte ").empty());
  std::vector<std::string> closing = box_starting("Importados: ");
  ASSERT_EQ(closing.size(), 6u) << last_box();
  EXPECT_EQ(closing[1], "Não importados: 2");
  EXPECT_EQ(closing[3], "Não localizados em nenhuma das pastas: 2");
  std::sort(closing.begin() + 4, closing.end());
  EXPECT_EQ(closing[4], "  111.444.777-35 Ana Souza: não será possível gravar o livro caixa");
  EXPECT_EQ(closing[5], "  529.982.247-25 Bruno Lima: não será possível gravar o livro caixa");
}

// The closing box lists every file not imported with its whole reason, however long and
// however many: the box wraps the long ones and scrolls.
TEST_F(ImportMenuTest, ClosingBoxShowsEveryReasonWhole) {
  const std::string reason = ": line 2: the file ends without its record T9 (cut short)";
  std::vector<std::string> files;
  for (int n = 1; n <= 9; ++n) {
    import::testing::DecFile f;
    f.identification("12345678909", "Ana Souza");
    f.t9 = false;
    files.push_back("12345678909-IRPF-A-2019-2018-ORIGI" + std::to_string(n) + ".DEC");
    f.write((dir_ / "origem" / files.back()).string());
  }
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  script({"Enter", "Enter", "Enter", "S S S S S S S S S", "Esc", "capture:Enter", "Esc"});
  MENUSELECT(*app_, 17);
  std::vector<std::string> closing = box_starting("Importados: ");
  ASSERT_EQ(closing.size(), 3u + files.size());
  EXPECT_EQ(closing[2], "Com erro: 9");
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(closing[3 + i], files[i] + reason);
  // The first reason is on the screen to its end, wrapped at a blank.
  EXPECT_NE(captured_.find(files[0] + ": line 2: the file ends"), std::string::npos) << captured_;
  EXPECT_NE(captured_.find("record T9 (cut short)"), std::string::npos) << captured_;
}

}  // namespace
}  // namespace kardo::shell
