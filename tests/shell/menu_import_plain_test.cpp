// The income-statement screens headless: the single statement screen, the group grid, the
// transfer with its questions and box, and the carnê-leão import with its counter.
#include "screens/import/menu_import_plain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/xtext.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "import/folha.h"
#include "menu_fixture.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;
using base::Decimal;
using testing_util::u8;

std::string trimmed(std::string_view s) { return std::string(base::ALLTRIM(s)); }

class PlainImportScreens : public testing_util::HeadlessMenuTest {
 protected:
  PlainImportScreens() : HeadlessMenuTest("plain-import", base::Date(2019, 6, 10)) {}
  void stage(const std::vector<import::Statement>& st) {
    ASSERT_TRUE(import::open_folha(*s_));
    ASSERT_TRUE(import::replace_staged(*s_, st));
    s_->close_slot(63);
  }
  std::vector<import::Statement> staged() {
    EXPECT_TRUE(import::open_folha(*s_));
    auto rows = import::staged_statements(*s_);
    s_->close_slot(63);
    return rows ? *rows : std::vector<import::Statement>{};
  }
  static import::Statement statement(const std::string& cpf, const std::string& name) {
    import::Statement st;
    st.CPF = cpf;
    st.NOMECONTR = name;
    st.NOMEFONTE = "Empresa";
    st.CNPJFONTE = "11.222.333/0001-81";
    st.RENDIMENT = 1000;
    st.VALRENRRA = 300;
    return st;
  }
};

// A new statement typed and confirmed; then the same CPF corrected ("N" to another source):
// the accumulated income typed before stays.
TEST_F(PlainImportScreens, SingleStatementScreen) {
  script({"type:12345678909", "Enter", "type:Ana Souza", "Enter", "Enter", "type:Empresa", "Enter", "type:1500", "Enter",
          "PgDn", "S", "Enter", "Esc"});
  import::PEGACOM(*ui_, *s_);
  auto rows = staged();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].CPF, "12345678909");
  EXPECT_EQ(trimmed(rows[0].NOMECONTR), "Ana Souza");
  EXPECT_EQ(trimmed(rows[0].NOMEFONTE), "Empresa");
  EXPECT_EQ(rows[0].RENDIMENT, Decimal(1500));

  stage({statement("12345678909", "Ana")});
  script({"type:12345678909", "Enter", "N", "type:Ana Maria", "Enter", "PgDn", "S", "Esc"});
  import::PEGACOM(*ui_, *s_);
  EXPECT_TRUE(showed("CPF já existente! Outra fonte de Renda? (S/N)"));
  rows = staged();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(trimmed(rows[0].NOMECONTR), "Ana Maria");
  EXPECT_EQ(rows[0].VALRENRRA, Decimal(300));  // the accumulated income is kept

  // "S": another source of the same taxpayer, the name taken over.
  script({"type:12345678909", "Enter", "S", "Enter", "Enter", "type:Outra", "PgDn", "S", "Esc"});
  import::PEGACOM(*ui_, *s_);
  rows = staged();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(trimmed(rows[1].NOMECONTR), "Ana Maria");
  EXPECT_EQ(trimmed(rows[1].NOMEFONTE), "Outra");
  EXPECT_EQ(rows[1].RENDIMENT, Decimal(0));
}

TEST_F(PlainImportScreens, GroupGridEditsTheStagingTable) {
  stage({statement("12345678909", "Ana"), statement("11144477735", "Bruno")});
  // Down to Bruno, right to the income column, a new amount; Esc leaves.
  script({"Down", "Right", "Right", "Right", "Right", "Enter", "type:2500", "Enter", "Esc"});
  import::group_grid(*ui_, *s_);
  bool titled = false;
  for (int r = 0; r < 25; ++r) titled |= h_.shown().row_text(r).find("Edição de grupo"_cp) != std::string::npos;
  EXPECT_TRUE(titled);
  auto rows = staged();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].RENDIMENT, Decimal(1000));
  EXPECT_EQ(rows[1].RENDIMENT, Decimal(2500));
}

// Unknown CPFs: the first included, the second skipped; the box counts them and the skipped
// statement stays staged.
TEST_F(PlainImportScreens, TransferAsksAndCounts) {
  stage({statement("12345678909", "Ana"), statement("11144477735", "Bruno")});
  // First question "N"; button 1 (Inclui) for Ana; Right Right Enter (Salta) for Bruno; Enter
  // closes the box.
  script({"N", "Enter", "Right", "Right", "Enter", "Enter"});
  import::TRANSFERE(*ui_, *s_);
  EXPECT_TRUE(showed("não está  cadastrado nas pastas indicadas!"));
  ASSERT_FALSE(h_.boxes().empty());
  const auto& box = h_.boxes().back();
  EXPECT_EQ(u8(box.caption), "Transferência");
  ASSERT_GE(box.lines.size(), 6u);
  EXPECT_EQ(box.lines[0], "De ...........   2 registros");
  EXPECT_EQ(box.lines[1], "Saltou........   1");
  EXPECT_EQ(box.lines[4], "Novos.........   1");
  EXPECT_EQ(box.lines[5], "Pendentes.....   1");
  auto rows = staged();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].CPF, "11144477735");
}

// Esc between two statements: the transfer asks, "S" stops it there; the first statement is
// done, the second stays staged, and the closing box says where the job stopped.
TEST_F(PlainImportScreens, TransferStoppedByEscBetweenStatements) {
  stage({statement("12345678909", "Ana"), statement("11144477735", "Bruno")});
  // "N"; Inclui for Ana with an Esc left for the poll before Bruno; "S" stops; Enter closes.
  script({"N", "Enter Esc", "S", "Enter"});
  import::TRANSFERE(*ui_, *s_);
  EXPECT_TRUE(showed("Sai da tranferência?"));
  EXPECT_TRUE(showed("Interrompido pelo operador depois de 1 de 2."));
  auto rows = staged();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].CPF, "11144477735");
}

TEST_F(PlainImportScreens, LeaoImportThroughTheSelection) {
  {
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = "12345678909";
    d.vars.NOMECONTR = "Ana";
    ASSERT_TRUE(decl::SALVATUDO(*s_, d, {.final = true, .batch = true}, {}));
    store::close_all_but_mark(*s_);
  }
  std::ofstream(dir_ / "origem" / "12345678909Leao.txt") << "03;Fulano;11144477735;1.500,00;\n99\n";
  s_->config.ROTAREANT = base::PADR((dir_ / "origem").string(), 80);
  // Both folders accepted; S marks the file, Esc ends the selection; Enter closes the count.
  script({"Enter", "Enter", "S", "Esc", "Enter"});
  EXPECT_TRUE(import::plain_import_menu(*ui_, *s_, import::LEAO_IMPORT));
  EXPECT_TRUE(showed("Feitos    1 lançamentos"));
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

// A taxpayer registered only in another listed folder gets the statement there; the current
// folder stays current and gains no register row.
TEST_F(PlainImportScreens, TransferWritesWhereTheTaxpayerWasFound) {
  const std::string other = (dir_ / "outra").string();
  fs::create_directories(other);
  const std::string home = s_->folders.LOCARQ;
  ASSERT_TRUE(store::make_current_folder(*s_, other));
  {
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = "11144477735";
    d.vars.NOMECONTR = "Bruno";
    ASSERT_TRUE(decl::SALVATUDO(*s_, d, {.final = true, .batch = true}, {}));
  }
  ASSERT_TRUE(store::make_current_folder(*s_, home));
  store::close_all_but_mark(*s_);
  stage({statement("11144477735", "Bruno"), statement("12345678909", "Ana")});
  ASSERT_TRUE(import::open_folha(*s_));
  import::TransferSettings settings;
  settings.unknown = [](const import::Statement&) { return import::Unknown::INCLUDE; };
  std::vector<import::TransferItem> items;
  auto counts = import::TRANSFERE(*s_, settings, [&](const import::TransferItem& it) { items.push_back(it); });
  ASSERT_TRUE(counts) << counts.status().message();
  s_->close_slot(63);
  EXPECT_EQ(s_->folders.LOCARQ, home);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, import::TransferItem::NEW);
  EXPECT_EQ(items[1].kind, import::TransferItem::NEW);
  EXPECT_EQ(counts->fresh, 2);
  EXPECT_EQ(counts->remaining, 0);
  auto cpfs_of = [&](const std::string& folder) {
    std::vector<std::string> out;
    auto reg = xbase::Table::open(xbase::Env::posix(), store::with_slash(folder) + "IMP0919.DBF", xbase::Share::SHARED, true);
    EXPECT_TRUE(reg);
    if (!reg) return out;
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip()) out.push_back((*reg)->text((*reg)->field_index("CPF")));
    return out;
  };
  EXPECT_EQ(cpfs_of(home), std::vector<std::string>{"12345678909"});
  EXPECT_EQ(cpfs_of(other), std::vector<std::string>{"11144477735"});
  s_->folders.LOCARQ = store::with_slash(other);
  {
    decl::FolderJob job(*s_, decl::FolderJob::READING);
    ASSERT_TRUE(job.open());
    decl::Declaration d;
    ASSERT_TRUE(job.load("11144477735", d));
    ASSERT_FALSE(d.IMP02.empty());
    EXPECT_EQ(d.IMP02[0].I1_4, Decimal(1000));
  }
  s_->folders.LOCARQ = home;
}

}  // namespace
}  // namespace kardo::shell
