// Main menu 17 headless: the import menu, the folders dialog, the selection of files and the
// import with its questions and counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "import/fixture.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "shell/menu_import.h"
#include "shell_test_util.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;

std::string u8(std::string_view cp) { return base::cp850_to_utf8(cp); }

class ImportMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kardo-import-menu-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "origem");
    std::ostringstream out, err;
    ASSERT_EQ(run_batch({"init", "--data", dir_.string()}, testing_util::env_of({}), out, err), 0) << err.str();
    clock_ = std::make_unique<base::FixedClock>(base::Date(2019, 6, 10), 10, 0, 0);
    ui_ = std::make_unique<ui::Ui>(terminal_, *clock_);
    op_ = std::make_unique<ui::ScreenOperator>(*ui_);
    s_ = std::make_unique<store::Session>(*op_, xbase::Env::posix());
    s_->folders.ARQDEF = s_->folders.LOCARQ = s_->folders.LOCTRAB = dir_.string() + "/";
    s_->home = "/home/escritorio";
    ASSERT_TRUE(store::take_terminal_mark(*s_));
    ASSERT_TRUE(store::CONFIGURA(*s_));
    ASSERT_TRUE(store::load_define(*s_));
    app_ = std::make_unique<App>(App{*ui_, *s_, false, 0, 1, true, 1, false, {}, open_declaration});
  }
  void TearDown() override {
    app_.reset();
    s_.reset();
    fs::remove_all(dir_);
  }
  // One step each time the screen waits, so the polls for Esc of a running import see none:
  // key names, or "capture:" and key names to keep the screen as shown first.
  void script(std::vector<std::string> keys) {
    auto left = std::make_shared<std::vector<std::string>>(std::move(keys));
    h_.when_idle([this, left](term::HeadlessBackend& h) {
      if (left->empty()) return;
      std::string step = left->front();
      left->erase(left->begin());
      if (step.starts_with("capture:")) {
        captured_.clear();
        for (int r = 0; r < 25; ++r) captured_ += u8(h.shown().row_text(r)) + "\n";
        step = step.substr(8);
      }
      h.keys(step);
    });
  }
  // The lines of the first box whose first line begins with `start`.
  std::vector<std::string> box_starting(std::string_view start) const {
    for (const auto& b : h_.boxes())
      if (!b.lines.empty() && u8(b.lines[0]).starts_with(start)) {
        std::vector<std::string> out;
        for (const auto& l : b.lines) out.push_back(u8(l));
        return out;
      }
    return {};
  }
  std::string captured_;
  bool showed(std::string_view utf8) const {
    for (const auto& b : h_.boxes())
      for (const auto& l : b.lines)
        if (u8(l).find(utf8) != std::string::npos) return true;
    return false;
  }
  fs::path dir_;
  term::HeadlessBackend h_;
  term::Terminal terminal_{h_};
  std::unique_ptr<base::FixedClock> clock_;
  std::unique_ptr<ui::Ui> ui_;
  std::unique_ptr<ui::ScreenOperator> op_;
  std::unique_ptr<store::Session> s_;
  std::unique_ptr<App> app_;
};

TEST_F(ImportMenuTest, MenuTextsAndProposedOrigins) {
  auto bar = import_menu();
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[1].items[0].text, "&Receita 2018 ou 2019");
  EXPECT_EQ(bar[1].items[4].text, "&Rascunho da Receita  2019");
  EXPECT_EQ(u8(bar[1].items[6].text), "Carne Leão 2018");
  s_->config.DIRPROV = base::PADR("", 80);
  s_->config.ROTAREANT = base::PADR("/dados/anterior", 80);
  EXPECT_EQ(proposed_origin(*s_, 1), "/dados/anterior");
  EXPECT_EQ(proposed_origin(*s_, 5), "/home/escritorio/ProgramasRFB/IRPF2018/gravadas");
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
  EXPECT_TRUE(showed("Importados: 1")) << (h_.boxes().empty() ? "" : u8(h_.boxes().back().lines[0]));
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
