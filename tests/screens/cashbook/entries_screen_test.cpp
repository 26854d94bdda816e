// The cash-book entry screen driven headless: entries typed (a check refused, a title account
// refused, the chart's pick list), posted and viewed; the number kept through a run of 2xxx
// accounts and a refused month; a second terminal told who has the taxpayer open.
#include "screens/cashbook/entries_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cashbook/cashbook_test_util.h"
#include "decl/open_marks.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "support/screen_session.h"

namespace kardo::cashbook {
namespace {

using namespace testing;
using base::Decimal;

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// No flushes to the disk: the screens are under test, not power loss.
xbase::Env& no_sync_files() {
  static NoSyncEnv files;
  return files;
}

class EntryScreens : public testing_support::ScreenSession {
 protected:
  EntryScreens() : ScreenSession(base::Date(2019, 3, 11), no_sync_files()) {}
  void SetUp() override {
    write_chart(dir.path());
    use_scratch_folder();
    ASSERT_TRUE(store::take_terminal_mark(s));
    decl::Declaration d = holder_declaration();
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  }
  std::vector<Entry> entries() {
    auto e = read_entries(s, kHolder);
    EXPECT_TRUE(e);
    return e ? *e : std::vector<Entry>{};
  }
  decl::Declaration stored() {
    decl::Declaration d;
    EXPECT_TRUE(decl::INIC_VAR(s, d, kHolder, {.mark_open = false}));
    return d;
  }
};

TEST_F(EntryScreens, TwoEntriesARefusedCheckPostedAndViewed) {
  std::vector<std::string> seen_by_other;
  const std::string cnpj = "11222333000181";
  h.keys("L");
  // F1 on the code: the chart's list, its first account (1004) chosen.
  h.keys("F1 Enter Enter");
  h.type("EMPRESA").keys("Enter").type("1000").keys("Enter").type(cnpj).keys("Enter");
  h.keys("S");  // " Confirma ? "
  // 1005 with no amount: refused, back to the fields with the source kept and the CNPJ blanked.
  h.type("1005").keys("Enter").type("0").keys("Enter").type(cnpj).keys("Enter S");
  h.keys("Enter");  // "Falta preencher o valor"
  h.keys("Enter").type("100").keys("Enter").type(cnpj).keys("Enter S");
  // A title account is refused on the code; Esc leaves "Lancar".
  h.type("9000").keys("Enter Esc");
  std::string grid;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (seen_by_other.empty()) {
      // At the menu again: another terminal sees the taxpayer open here. Then post and view.
      store::testing::Terminal other(dir.path(), "02");
      seen_by_other = decl::open_elsewhere(other.s, kHolder);
      b.keys("T Enter V");
      return;
    }
    for (int r = 0; r < 21; ++r) grid += u8(b.shown().row_text(r)) + "\n";
    b.when_idle(nullptr);
    b.keys("Esc S");
  });
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");

  EXPECT_TRUE(boxed("Falta preencher o valor"));
  EXPECT_TRUE(boxed("Atenção! Essa conta é só título. Use uma conta detalhada"));
  EXPECT_TRUE(boxed("Feitos   2 lancamentos"));
  EXPECT_EQ(seen_by_other, std::vector<std::string>{"01"});
  // The grid: the entries' codes and values.
  EXPECT_NE(grid.find("1.004"), std::string::npos) << grid;
  EXPECT_NE(grid.find("1.000,00"), std::string::npos) << grid;
  EXPECT_NE(grid.find("1.005"), std::string::npos) << grid;
  const std::vector<Entry> e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(base::RTRIM(e[0].CDCONTA), "1004");
  EXPECT_EQ(base::RTRIM(e[0].DESCONTA), "EMPRESA");
  EXPECT_EQ(base::RTRIM(e[0].NROCGCCPF), kEmployer);
  EXPECT_EQ(e[1].VALODESP, Decimal(100));
  EXPECT_EQ(base::RTRIM(e[1].DESCONTA), "EMPRESA");
  EXPECT_TRUE(e[0].LANCADO && e[1].LANCADO);
  const decl::Declaration d = stored();
  ASSERT_EQ(d.IMP02.size(), 1u);
  EXPECT_EQ(d.IMP02[0].I1_4, Decimal(1000));
  EXPECT_EQ(d.IMP02[0].I1_5, Decimal(100));
  // "Sair" lets the taxpayer go.
  store::testing::Terminal other(dir.path(), "02");
  EXPECT_TRUE(decl::open_elsewhere(other.s, kHolder).empty());
  EXPECT_TRUE(decl::unsaved_work_set(s)->cpf.empty());
}

TEST_F(EntryScreens, ARunOfTwoThousandAccountsKeepsTheNumberAndMonthsAreChecked) {
  const std::string cpf = "52998224725";
  h.keys("L");
  // 2101 asks a source, a CPF and months: month 13 is refused without a message.
  h.type("2101").type("INQUILINO").keys("Enter").type("500").keys("Enter").type(cpf);
  h.type("13").keys("Enter Del").type("3").keys("Enter").type("5").keys("Enter Enter S");
  // The next entry keeps the code, the source and the CPF: only the amount and the months.
  h.keys("Enter Enter").type("700").keys("Enter Enter").type("6").keys("Enter").type("6").keys("Enter Enter S");
  h.keys("Esc S");
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  ASSERT_EQ(h.boxes().size(), 2u);  // the two " Confirma ? ": the month refused silently
  const std::vector<Entry> e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].MESINI, Decimal(3));
  EXPECT_EQ(e[0].MESFIM, Decimal(5));
  EXPECT_EQ(base::RTRIM(e[1].NROCGCCPF), "529.982.247-25");
  EXPECT_EQ(base::RTRIM(e[1].DESCONTA), "INQUILINO");
  EXPECT_EQ(e[1].VALODESP, Decimal(700));
  EXPECT_EQ(e[1].MESINI, Decimal(6));
  EXPECT_FALSE(e[1].LANCADO);
}

// What the entry window shows: a code refused whole above its box (its last digit drawn
// before the check), a saved entry's amount and description cleared on the screen as they are
// for the next entry, and a pictured CPF drawn over a CNPJ's cells without keeping the CNPJ's
// dash. The code is on screen row 7; the value row is 11, the CPF/CNPJ at column 19.
TEST_F(EntryScreens, TheWindowShowsWhatTheFieldsHold) {
  const std::string cnpj = "11222333000181";
  std::string refused, amount, number, description, cpf_cells;
  int step = 0;
  h.keys("L").type("9999");
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0) {  // "Código não existente!"
      refused = b.shown().text(7, 3, 5);
      b.keys("Enter").type("3024").type("EMPRESA").keys("Enter").type("50").keys("Enter");
      b.type(cnpj).keys("Enter").type("BOLSA").keys("Enter S");  // no dependant
    } else if (step == 1) {  // saved, back on the code
      amount = b.shown().text(11, 3, 13);
      number = b.shown().text(11, 19, 18);
      description = b.shown().text(13, 13, 50);
      b.type("2101");
    } else if (step == 2) {  // 2101 asks its source, a CPF under its picture
      cpf_cells = b.shown().text(11, 19, 18);
      b.keys("Esc Esc S");
    }
    ++step;
  });
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  EXPECT_EQ(refused, "9.999");
  EXPECT_TRUE(boxed("Código não existente!"));
  EXPECT_EQ(amount, std::string(13, ' '));
  EXPECT_EQ(number, "  .   .   /    -  ");
  EXPECT_EQ(description, std::string(50, ' '));
  EXPECT_EQ(cpf_cells, "   .   .   -      ");
  const std::vector<Entry> e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(base::RTRIM(e[0].DESCRI), "BOLSA");
  EXPECT_EQ(e[0].VALODESP, Decimal(50));
}

TEST_F(EntryScreens, ChartEditedInPlaceAndADuplicateCodeRefused) {
  // The first account (1004): its code changed to 1005, refused; its CPF flag set to S.
  h.keys("M").type("1005").keys("Enter Enter Esc");
  h.keys("Right Right Right Right Right").type("S").keys("Enter Esc S");
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  EXPECT_TRUE(boxed("Código já existente!"));
  auto chart = read_chart(s);
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->size(), chart_rows().size());
  EXPECT_TRUE(chart->at("1004").cpf);
  EXPECT_FALSE(chart->at("1005").cpf);
}

TEST_F(EntryScreens, CommandChoosesTheTaxpayerThenShowsItsMenu) {
  std::string shown;
  h.type("11144477735").keys("Enter");
  h.when_idle([&](term::HeadlessBackend& b) {
    for (int r = 0; r < 25; ++r) shown += u8(b.shown().row_text(r)) + "\n";
    b.when_idle(nullptr);
    b.keys("S");
  });
  cashbook_command(ui, s);
  EXPECT_NE(shown.find("Lancamentos para CONTRIBUINTE DE TESTE"), std::string::npos) << shown;
  for (const char* item : {" Lancar ", " Transferir ", " Visualizar ", " Modificar ", " Sair "})
    EXPECT_NE(shown.find(item), std::string::npos) << item << "\n" << shown;
  EXPECT_TRUE(decl::unsaved_work_set(s)->cpf.empty());
}

// The screen never loads over a declaration of this taxpayer left unfinished here, and a
// taxpayer whose tables cannot be read is not entered silently.
TEST_F(EntryScreens, OpeningRefusedWithItsReason) {
  decl::Declaration unfinished;
  ASSERT_TRUE(decl::INIC_VAR(s, unfinished, kHolder, {}));  // opened here, never saved nor left
  h.keys("Enter");
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  EXPECT_TRUE(boxed("A declaração desse contribuinte não terminou corretamente."));
  ASSERT_TRUE(decl::clear_open_mark(s, kHolder));

  std::ofstream(dir.path() + "/IMP0219.DBF", std::ios::binary | std::ios::trunc) << "not a table";
  h.keys("Enter");
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  EXPECT_TRUE(boxed("Os lançamentos não puderam ser abertos."));
  EXPECT_EQ(h.boxes().size(), 2u);  // no menu shown
  EXPECT_TRUE(decl::unsaved_work_set(s)->cpf.empty());
}

TEST_F(EntryScreens, ASecondTerminalIsToldAndNeitherAddsNorPosts) {
  ASSERT_TRUE(add_entry(s, entry("1331", "50", "")));
  // Terminal 02, running, has the declaration open.
  store::testing::Terminal other(dir.path(), "02");
  ASSERT_TRUE(store::take_terminal_mark(other.s));
  decl::Declaration open;
  ASSERT_TRUE(decl::INIC_VAR(other.s, open, kHolder, {}));
  h.keys("Enter L Enter T Enter V Esc S");
  LANCAMEN(ui, s, kHolder, "CONTRIBUINTE DE TESTE");
  int told = 0;
  for (const auto& b : h.boxes())
    if (!b.lines.empty() && u8(b.lines[0]) == "Esse contribuinte está aberto no terminal 02.") ++told;
  EXPECT_EQ(told, 3);  // on opening, on "Lancar" and on "Transferir"
  const std::vector<Entry> e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(e[0].LANCADO);
  EXPECT_EQ(decl::open_elsewhere(other.s, kHolder), std::vector<std::string>{});  // 01 never marked it
}

}  // namespace
}  // namespace kardo::cashbook
