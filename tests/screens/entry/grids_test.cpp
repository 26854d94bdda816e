// The declaration grids driven headless with scripted keys: append mode, insertion with
// renumbering, deletion with and without cascades, the cell checks at their boundaries, the
// asset details window, the clipboards and the mouse.
#include "screens/entry/grids.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/demo.h"
#include "screens/entry/grid_parts.h"
#include "ids/ids.h"
#include "support/screen_session.h"
#include "tax/rra.h"

namespace kardo::entry {
namespace {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

std::string u8(std::string_view cp) { return base::cp850_to_utf8(cp); }
int as_int(const Decimal& d) { return int(d.whole()); }

class GridsTest : public testing_support::ScreenSession {
 protected:
  GridsTest() : ScreenSession(base::Date(2019, 4, 10)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_terminal());
    o.d = decl::make_demo_declaration(11, 0);
    o.d.IMP03.clear();
    o.d.IMP04.clear();
    o.d.IMP06.clear();
  }
  void add_asset(int line, const char* desc, int code = 0) {
    store::imp04::Record a;
    a.CPF = o.d.vars.CPF;
    a.I7_0 = Decimal(line);
    a.I7_2 = base::PADR(desc, 512);
    a.I7_5 = Decimal(code);
    o.d.IMP04.push_back(a);
  }
  void add_member(const char* name, const char* cpf, int code) {
    store::imp03::Record m;
    m.CPF = o.d.vars.CPF;
    m.NOMEDEPEN = base::PADR(name, 41);
    m.CPFDEPEN = cpf;
    m.CODIDEPEN = Decimal(code);
    o.d.IMP03.push_back(m);
  }
  int edita(int grid, std::string_view keys) {
    h.keys(keys);
    return EDITA(c, o, grid);
  }

  decl::ScreenContext c{ui, s, {}, {}};
  decl::OpenDeclaration o;
};

TEST_F(GridsTest, EmptyGridAppendsALineWithItsLinkingFieldsAndLeavesWithTheKey) {
  EXPECT_EQ(edita(4, "D R Space A N A Enter Tab"), k::TAB);
  ASSERT_EQ(o.d.IMP06.size(), 1u);
  EXPECT_EQ(base::RTRIM(o.d.IMP06[0].I6_1), "DR ANA");
  EXPECT_EQ(o.d.IMP06[0].CPF, o.d.vars.CPF);
  // Moving into the append row and up again leaves nothing behind.
  EXPECT_EQ(edita(4, "Down Down Up Esc"), k::ESC);
  EXPECT_EQ(o.d.IMP06.size(), 1u);
  EXPECT_EQ(edita(4, "F7"), k::F7);
  EXPECT_EQ(edita(4, "Alt+D"), k::ALT | 'D');  // a top-bar key leaves for the form loop
}

TEST_F(GridsTest, InsertAfterLineThirtyRenumbersTheFollowingLines) {
  for (int n : {10, 20, 30, 40, 50}) add_asset(n, "BEM");
  // Down twice to line 30, Ins, confirm.
  edita(5, "Down Down Ins S Esc");
  std::vector<int> lines;
  for (const auto& a : o.d.IMP04) lines.push_back(as_int(a.I7_0));
  EXPECT_EQ(lines, (std::vector<int>{10, 20, 30, 31, 41, 51}));
  // Alt+L inserts a count of lines.
  edita(5, "Alt+L 2 Esc");
  EXPECT_EQ(o.d.IMP04.size(), 8u);
  EXPECT_EQ(as_int(o.d.IMP04[1].I7_0), 11);
}

TEST_F(GridsTest, AltRRenumbersFromTheItemOrLineColumnOnly) {
  for (int n : {10, 20, 30}) add_asset(n, "BEM");
  o.d.IMP04[0].I7_1 = Decimal(5);
  edita(5, "Alt+R S Esc");  // cursor on "Item"
  EXPECT_EQ(as_int(o.d.IMP04[1].I7_1), 6);
  EXPECT_EQ(as_int(o.d.IMP04[2].I7_1), 7);
  edita(5, "Right Alt+R Enter Esc");
  EXPECT_TRUE(boxed("Posicione o cursor sobre a coluna Item ou Linha"));
  edita(5, "Down Down Alt+R Enter Esc");  // item 7 → fine; line 0 of a new list is refused below
  o.d.IMP04[2].I7_1 = Decimal();
  edita(5, "Down Down Alt+R Enter Esc");
  EXPECT_TRUE(boxed("Só é possível reorganizar a partir de um item diferente de Zero"));
}

TEST_F(GridsTest, DeleteAsksAndRemovesOnlyOnYes) {
  for (int n : {10, 20}) add_asset(n, "BEM");
  edita(5, "Del N Esc");
  EXPECT_EQ(o.d.IMP04.size(), 2u);
  edita(5, "Del S Esc");
  ASSERT_EQ(o.d.IMP04.size(), 1u);
  EXPECT_EQ(as_int(o.d.IMP04[0].I7_0), 20);
  EXPECT_TRUE(boxed("Confirma a Exclusão dessa linha?"));
}

TEST_F(GridsTest, DeletingADependantWithIncomeAsksAndCascades) {
  add_member("ANA", "11111111111", 21);
  add_member("BRUNO", "22222222222", 21);
  add_member("CAIO", "33333333333", 21);
  for (int n : {2, 3}) {
    store::imp06::Record p;
    p.I6_3 = Decimal(10);
    p.I6_6 = Decimal(n);
    o.d.IMP06.push_back(p);
  }
  store::imp02::Record inc;
  inc.I1_1 = "J";
  inc.I1_11 = "N";
  inc.I1_8 = "22222222222";
  o.d.IMP02.push_back(inc);
  const size_t income_lines = o.d.IMP02.size();
  o.OPCIR_1 = 41;
  edita(3, "Down Del N Esc");  // refused: everything stays
  EXPECT_EQ(o.d.IMP03.size(), 3u);
  EXPECT_TRUE(boxed("Esse dependente tem Rend. P.Juridica"));
  edita(3, "Down Del S Esc");
  ASSERT_EQ(o.d.IMP03.size(), 2u);
  EXPECT_EQ(o.d.IMP02.size(), income_lines - 1);
  ASSERT_EQ(o.d.IMP06.size(), 1u);
  EXPECT_EQ(as_int(o.d.IMP06[0].I6_6), 2);  // person 3 is 2 now
  // Without anything hanging on it: the plain question.
  edita(3, "Del S Esc");
  EXPECT_TRUE(boxed("Confirma a Exclusão desse Dependente?"));
  EXPECT_EQ(o.d.IMP03.size(), 1u);
}

TEST_F(GridsTest, PaymentChecks) {
  add_member("ANA", "11111111111", 21);
  add_member("PENSIONISTA BR", "22222222222", 99);
  // Code 31 (alimony abroad) with person 2, an alimony recipient in Brazil: refused.
  store::imp06::Record p;
  p.CPF = o.d.vars.CPF;
  p.I6_3 = Decimal(31);
  o.d.IMP06.push_back(p);
  edita(4, "Right Right Enter Enter 2 Enter Enter Esc Esc");
  EXPECT_TRUE(boxed("Não existe alimentando no exterior com esse número."));
  EXPECT_EQ(as_int(o.d.IMP06[0].I6_6), 0);
  // Code 30 (in Brazil) with person 2: taken, name and CPF copied.
  o.d.IMP06[0].I6_3 = Decimal(30);
  edita(4, "Right Right Enter Enter 2 Enter Esc");
  EXPECT_EQ(as_int(o.d.IMP06[0].I6_6), 2);
  EXPECT_EQ(base::RTRIM(o.d.IMP06[0].I6_1), "PENSIONISTA BR");
  // The request for the number leaves the message line with the cell.
  EXPECT_EQ(u8(ui.message()).find("Informe o número"), std::string::npos) << u8(ui.message());
  // An expense abroad takes no CPF/CNPJ: the cell is cleared.
  o.d.IMP06[0].I6_3 = Decimal(15);
  edita(4, "Right Right Right 1 2 3 Enter Enter Esc");
  EXPECT_TRUE(boxed("Nao colocar CPF ou CNPJ em despesa no exterior"));
  EXPECT_TRUE(base::is_blank(o.d.IMP06[0].I6_2));
}

// The payment and relationship codes show their descriptions on the message line: while the
// code is typed and after it is stored.
TEST_F(GridsTest, CodesShowTheirDescriptions) {
  struct Case {
    int grid, option;
    const char* keys;  // up to the code stored; the grid waits for more
    const char* typing;  // the message line while the cell is edited, after the first keys
    const char* stored;
  } cases[] = {
      {4, 0, "Right Enter", "", "10 - Médicos no Brasil."},
      {3, 41, "Right Enter", "21 - Filho(a) ou enteado(a) até 21", "22 - Filho(a) ou enteado(a) cursando"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.grid);
    o.d.IMP03.clear();
    o.d.IMP06.clear();
    if (k.grid == 3) {
      add_member("ANA", "11111111111", 21);
      o.OPCIR_1 = k.option;
    } else {
      store::imp06::Record p;
      p.CPF = o.d.vars.CPF;
      p.I6_1 = "CLINICA";
      o.d.IMP06.push_back(p);
    }
    std::vector<std::string> seen;
    h.keys(k.keys);
    h.when_idle([&](term::HeadlessBackend& b) {
      seen.push_back(u8(ui.message()));
      if (seen.size() == 1) b.keys(k.grid == 4 ? "1 0 Enter" : "2 2 Enter");
      else b.keys("Esc");
    });
    EDITA(c, o, k.grid);
    h.when_idle(nullptr);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NE(seen[0].find(k.typing), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find(k.stored), std::string::npos) << seen[1];
  }
}

// Alt+K in a grid is the calculator, as in the forms: its result typed into the number cell,
// on the cell and while the cell is edited.
TEST_F(GridsTest, AltKTypesTheCalculatorsResultIntoTheCell) {
  store::imp06::Record p;
  p.CPF = o.d.vars.CPF;
  p.I6_3 = Decimal(10);
  p.I6_1 = "CLINICA";
  o.d.IMP06.push_back(p);
  // Name, code, number, payee, paid: the cursor on "Total Pago".
  edita(4, "Right Right Right Right Alt+K 7 * 3 = Ctrl+Enter Esc");
  EXPECT_EQ(o.d.IMP06[0].I6_4, Decimal(21));
  EXPECT_FALSE(boxed("Função não disponível"));
  edita(4, "Right Right Right Right 1 Alt+K 4 * 5 = Ctrl+Enter Enter Esc");
  EXPECT_EQ(o.d.IMP06[0].I6_4, Decimal(20));
}

TEST_F(GridsTest, AlimonyCodeOtherThan98Or99BecomesNinetyNine) {
  add_member("PENSIONISTA", "22222222222", 99);
  o.OPCIR_1 = 42;
  edita(3, "Right Enter 2 1 Enter Enter Esc");
  EXPECT_TRUE(boxed("Informe com 99 se alimentando no Brasil "));
  EXPECT_EQ(as_int(o.d.IMP03[0].CODIDEPEN), 99);
}

TEST_F(GridsTest, DependantBornTwentyYearsBeforeWithCode22IsWarnedAndKept) {
  add_member("ANA", "11111111111", 22);
  o.OPCIR_1 = 41;
  edita(3, "Right Right Enter 0 1 0 1 1 9 9 8 Enter Enter Esc");
  EXPECT_TRUE(boxed("O código para essa idade mesmo sendo"));
  EXPECT_EQ(o.d.IMP03[0].DATADEPEN, base::Date(1998, 1, 1));
}

TEST_F(GridsTest, AssetCodesAndMarks) {
  // A kind-0 code gets "S" without a window; an unknown mark is refused to blank.
  add_asset(10, "LINHA TELEFONICA");
  edita(5, "Right Right Right Right 2 6 Enter Esc");
  EXPECT_EQ(as_int(o.d.IMP04[0].I7_5), 26);
  EXPECT_EQ(o.d.IMP04[0].JA_FEZ, "S");
  edita(5, "Right Right Right Right Right X Enter Enter Esc");
  EXPECT_TRUE(boxed("Marque nessa coluna com:"));
  EXPECT_TRUE(base::is_blank(o.d.IMP04[0].JA_FEZ));
}

TEST_F(GridsTest, BankAccountIsStoredRightAlignedAndTheBankRemembered) {
  add_asset(10, "CONTA CORRENTE", 61);
  // Agency, account "123", digit, CNPJ, name; Esc closes the window.
  h.keys("1 2 3 4 1 2 3 Enter 5 Enter 0 0 0 0 0 0 0 0 0 0 0 1 9 1");
  h.type("BANCO NOVO");
  h.keys("Enter Esc");
  Ctx x(c, o);
  VEJA_IMOV(x, 0);
  const auto& a = o.d.IMP04[0];
  EXPECT_EQ(a.CONTABAN, std::string(10, ' ') + "123");
  EXPECT_EQ(a.JA_FEZ, "S");
  ASSERT_TRUE(store::ABERTURA(s, 77));
  xbase::Table& t = *s.table(77);
  bool found = false;
  for (t.go_top(); !t.eof(); t.skip())
    if (base::RTRIM(t.text(t.field_index("CNPJ"))) == "00000000000191") found = base::RTRIM(t.text(t.field_index("NOME"))) == "BANCO NOVO";
  EXPECT_TRUE(found);
}

TEST_F(GridsTest, CellAndSystemClipboards) {
  add_asset(10, "CASA");
  add_asset(20, "APARTAMENTO");
  o.d.IMP04[0].I7_4 = Decimal(1000);
  // Alt+M on the value, Alt+C into the second line's value.
  edita(5, "Right Right Right Alt+M Down Alt+C Esc");
  EXPECT_EQ(o.d.IMP04[1].I7_4, Decimal(1000));
  // Alt+Up gathers lines, Alt+End puts them on the system clipboard.
  edita(5, "Alt+Up Down Alt+Up Alt+End Esc");
  EXPECT_NE(h.clipboard().find("CASA"), std::string::npos);
  EXPECT_NE(h.clipboard().find("APARTAMENTO"), std::string::npos);
  // Alt+Down pastes the system clipboard as new lines.
  h.set_clipboard("TERRENO\nGARAGEM\n");
  edita(5, "Alt+Down Esc");
  ASSERT_EQ(o.d.IMP04.size(), 4u);
  EXPECT_EQ(base::RTRIM(o.d.IMP04[3].I7_2), "GARAGEM");
}

// The debts take the asset grid's line keys: Ins renumbers, Alt+J appends the cell clipboard
// to the description.
TEST_F(GridsTest, DebtGridTakesTheLineKeysOfTheAssets) {
  o.d.IMP05.clear();
  for (int n : {10, 20, 30}) {
    store::imp05::Record r;
    r.CPF = o.d.vars.CPF;
    r.I8_0 = Decimal(n);
    r.I8_2 = base::PADR("EMPRESTIMO", 512);
    o.d.IMP05.push_back(r);
  }
  edita(6, "Down Ins S Esc");
  std::vector<int> lines;
  for (const auto& r : o.d.IMP05) lines.push_back(as_int(r.I8_0));
  EXPECT_EQ(lines, (std::vector<int>{10, 20, 21, 31}));
  browse::cell_clipboard() = "BANCO X";
  edita(6, "Right Alt+J S Esc");
  EXPECT_EQ(base::RTRIM(o.d.IMP05[0].I8_2), "EMPRESTIMO BANCO X");
}

TEST_F(GridsTest, MouseClickMovesDoubleClickEditsWheelScrolls) {
  add_asset(10, "CASA");
  add_asset(20, "SITIO");
  const term::Rect w = grid_window(5);
  const int first_row = w.top + 3;
  // Double click on the second row's description opens its edit (the whole-text window).
  h.double_click(first_row + 1, w.left + 10);
  h.keys("Ctrl+Y");
  h.type("CHACARA");
  h.keys("Ctrl+W Esc");
  EDITA(c, o, 5);
  EXPECT_EQ(base::RTRIM(o.d.IMP04[1].I7_2), "CHACARA");
  // The wheel moves down a row; Enter edits there.
  h.wheel(first_row, w.left + 10, false);
  h.keys("Right Enter Ctrl+Y");
  h.type("SITIO");
  h.keys("Ctrl+W Esc");
  EDITA(c, o, 5);
  EXPECT_EQ(base::RTRIM(o.d.IMP04[1].I7_2), "SITIO");
}

TEST_F(GridsTest, LossesSetTheSalesLossesToTheirTotal) {
  store::imp14::Record l;
  l.PREJUIZO = Decimal(300);
  o.d.IMP14 = {l, l};
  edita(13, "Del S Esc");
  EXPECT_EQ(o.d.vars.PREJVEN1, Decimal(300));
  // From an asset grid with Alt+F6: a typed value gives way to the list's total, a line typed
  // there counts as soon as the list is left.
  o.d.IMP14.clear();
  o.d.vars.PREJVEN1 = Decimal(999);
  add_asset(10, "CASA");
  h.keys("Alt+F6");
  h.type("CARRO");
  edita(5, "Enter Right 2 5 0 Enter Esc Esc");
  ASSERT_EQ(o.d.IMP14.size(), 1u);
  EXPECT_EQ(base::RTRIM(o.d.IMP14[0].DESCRICAO), "CARRO");
  EXPECT_EQ(o.d.vars.PREJVEN1, Decimal(250));
  EXPECT_EQ(h.pending(), 0u);
}

TEST_F(GridsTest, MostraPaintsWithoutReadingKeys) {
  add_asset(10, "CASA DE PRAIA");
  MOSTRA(c, o, 5);
  bool seen = false;
  for (int r = 0; r < 25; ++r) seen = seen || terminal.screen().row_text(r).find("CASA DE PRAIA") != std::string::npos;
  EXPECT_TRUE(seen);
  EXPECT_EQ(h.pending(), 0u);
}

TEST_F(GridsTest, PaymentLimitsAndMonthlyValuesThroughTheTaxEngine) {
  o.tax.engines().recompute(s, o.d);
  store::imp06::Record p;
  p.CPF = o.d.vars.CPF;
  p.I6_3 = Decimal(1);
  o.d.IMP06.push_back(p);
  // Education above its yearly limit: the excess is the non-deductible part.
  edita(4, "Right Right Right Right 5 0 0 0 Enter Esc");
  EXPECT_EQ(o.d.IMP06[0].I6_4, Decimal(5000));
  EXPECT_EQ(o.d.IMP06[0].I6_5, *Decimal::parse("1438.50"));
  // A reimbursed medical amount above what was paid is refused to 0.
  o.d.IMP06[0].I6_3 = Decimal(10);
  o.d.IMP06[0].I6_4 = Decimal(100);
  edita(4, "Right Right Right Right Right 2 0 0 Enter Enter Esc");
  EXPECT_TRUE(boxed("O valor não dedutível ou reembolsado"));
  EXPECT_EQ(o.d.IMP06[0].I6_5, Decimal());
  // Alt+U on a domestic employee: January's e-Social 1000 and its employer's share make the
  // total; the limit then puts the excess over 1200.32 in the non-deductible column.
  o.d.IMP06[0].I6_3 = Decimal(50);
  edita(4, "Alt+U 1 0 0 0 Enter Esc Esc");
  EXPECT_EQ(o.d.IMP06[0].I6_401, Decimal(1000));
  EXPECT_EQ(o.d.IMP06[0].I6_4, *Decimal::parse("1314.28"));
  EXPECT_EQ(o.d.IMP06[0].I6_5, *Decimal::parse("113.96"));
}

TEST_F(GridsTest, IncomeMonthsExemptFrom65AndTheLineAsAForm) {
  o.tax.engines().recompute(s, o.d);
  store::imp02::Record inc;
  inc.CPF = o.d.vars.CPF;
  inc.I1_1 = "J";
  inc.I1_11 = "S";
  o.d.IMP02 = {inc};
  // Alt+= needs the payer's name first.
  edita(1, "Alt+= Enter Esc");
  EXPECT_TRUE(boxed("Preencha o nome da fonte pagadora antes de usar esse recurso!"));
  o.d.IMP02[0].I1_2 = base::PADR("EMPRESA", 60);
  // The form: down to "Rendimentos", 1000, then Esc.
  edita(1, "Alt+= Down 1 0 0 0 Enter Esc Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_4, Decimal(1000));
  // Alt+U on "Imposto Fonte" fills its months and the column takes their total.
  edita(1, "Right Right Right Alt+U 5 0 Enter Down 2 5 Enter Esc Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_501, Decimal(50));
  EXPECT_EQ(o.d.IMP02[0].I1_502, Decimal(25));
  EXPECT_EQ(o.d.IMP02[0].I1_5, Decimal(75));
  // The exempt portion from 65: a retired holder of 70 above the limit keeps the limit and,
  // answering yes, the excess goes to the taxable income.
  o.d.vars.NASCIMENTO = base::Date(1948, 3, 1);
  o.d.vars.CODAT = "61";
  edita(1, "Right Right Right Right Right Right Right Right Right Right Right 3 0 0 0 0 Enter S Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_17, *Decimal::parse("24751.74"));
  EXPECT_EQ(o.d.IMP02[0].I1_4, *Decimal::parse("6248.26"));
  // Under 65 the value is refused to 0.
  o.d.vars.NASCIMENTO = base::Date(1960, 3, 1);
  edita(1, "Right Right Right Right Right Right Right Right Right Right Right 1 0 0 Enter Enter Esc");
  EXPECT_TRUE(boxed("tem menos de 65 anos"));
  EXPECT_EQ(o.d.IMP02[0].I1_17, Decimal());
}

TEST_F(GridsTest, RraTaxFollowsTheLineAndItsOption) {
  store::imp02::Record inc;
  inc.CPF = o.d.vars.CPF;
  inc.I1_1 = "A";
  inc.I1_11 = "S";
  inc.I1_4 = Decimal(60000);
  inc.TIPOCR = "N";
  inc.I1_36 = "03";
  o.d.IMP02 = {inc};
  o.I1_11 = "S";
  // 12 months: the monthly table × 12, 27.5 % of 60000 less 12 × 869.36.
  edita(20, "Right Right Right Right Right Right Right Right Right 1 2 Enter Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_20, *Decimal::parse("6067.68"));
  // Social security and alimony come off the base (50000 falls in the 22.5 % bracket × 12).
  edita(20, "Right Right 1 0 0 0 0 Enter Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_20, *Decimal::parse("3616.44"));
  // In the annual adjustment the line owes nothing here.
  edita(20, "Right Right Right Right Right Right Right Right S Enter Esc");
  EXPECT_EQ(o.d.IMP02[0].I1_20, Decimal());
  // A fraction of months and a base right on a bound.
  EXPECT_EQ(tax::IMPOSTO_RRA(Decimal(5000), Decimal(), Decimal(), *Decimal::parse("2.5")), Decimal(18));
  EXPECT_EQ(tax::IMPOSTO_RRA(*Decimal::parse("1903.99"), Decimal(), Decimal(), Decimal(1)), Decimal());
}

TEST_F(GridsTest, AuxiliaryListsRememberAndFillLines) {
  store::imp06::Record p;
  p.CPF = o.d.vars.CPF;
  p.I6_1 = base::PADR("CLINICA BOA SAUDE", 60);
  p.I6_2 = "00.000.000/0001-91";
  p.I6_3 = Decimal(10);
  o.d.IMP06.push_back(p);
  // Ctrl+Enter twice remembers the payee once; Alt+F4 on the append row fills a new line.
  edita(4, "Ctrl+Enter Ctrl+Enter Down Alt+F4 Enter Esc");
  ASSERT_TRUE(store::ABERTURA(s, 53));
  EXPECT_EQ(s.table(53)->record_count(), 1u);
  ASSERT_EQ(o.d.IMP06.size(), 2u);
  EXPECT_EQ(base::RTRIM(o.d.IMP06[1].I6_1), "CLINICA BOA SAUDE");
  EXPECT_EQ(as_int(o.d.IMP06[1].I6_3), 10);
  EXPECT_EQ(o.d.IMP06[1].CPF, o.d.vars.CPF);
  // Descriptions: an asset remembered, then chosen for a debt line.
  add_asset(10, "APARTAMENTO NA PRAIA", 11);
  edita(5, "Ctrl+Enter Esc");
  edita(6, "Alt+F5 Enter Esc");
  ASSERT_EQ(o.d.IMP05.size(), 1u);
  EXPECT_EQ(base::RTRIM(o.d.IMP05[0].I8_2), "APARTAMENTO NA PRAIA");
}

TEST_F(GridsTest, HeirsSharesFilledFromTheAsset) {
  o.d.vars.DecFinal = "S";
  o.d.vars.DataLavra = base::Date(2018, 5, 10);
  add_asset(10, "CASA", 26);
  o.d.IMP04[0].I7_4 = Decimal(90000);
  Ctx x(c, o);
  // Without heirs: the error box, nothing added.
  h.keys("S Enter");
  VEJA_IMOV(x, 0);
  EXPECT_TRUE(boxed("Cadastre antes os nomes e CPF/CNPJ dos herdeiros"));
  EXPECT_TRUE(o.d.IMP20.empty());
  // An heir with a CPF: one share row copying the asset, dated on the deed; the shares grid
  // opens (Esc) and the asset keeps its reference.
  add_member("HERDEIRA", "", 100);
  o.d.IMP03[0].CPFHERDE = base::PADR("11111111111", 18);
  h.keys("S Esc");
  VEJA_IMOV(x, 0);
  ASSERT_EQ(o.d.IMP20.size(), 1u);
  const auto& share = o.d.IMP20[0];
  EXPECT_EQ(as_int(share.REFEREN), as_int(o.d.IMP04[0].I7_6));
  EXPECT_NE(as_int(share.REFEREN), 0);
  EXPECT_EQ(share.VALORBEM, Decimal(90000));
  EXPECT_EQ(base::RTRIM(share.NOMEDEPEN), "HERDEIRA");
  EXPECT_EQ(share.DATA_IMO, base::Date(2018, 5, 10));
  // Asked again, the rows are refreshed, not added.
  o.d.IMP04[0].I7_4 = Decimal(95000);
  h.keys("S Esc");
  VEJA_IMOV(x, 0);
  ASSERT_EQ(o.d.IMP20.size(), 1u);
  EXPECT_EQ(o.d.IMP20[0].VALORBEM, Decimal(95000));
}

TEST_F(GridsTest, BankPickedWithAltBIsKeptOnClosing) {
  // The bank list holds one bank; the window's typed name and CNPJ give way to it.
  ASSERT_TRUE(store::ABERTURA(s, 77));
  {
    xbase::Table& t = *s.table(77);
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("NOME"), "BANCO DA LISTA"));
    ASSERT_TRUE(t.set_text(t.field_index("CNPJ"), "60701190000104"));
    ASSERT_TRUE(t.commit());
    ASSERT_TRUE(t.unlock());
  }
  add_asset(10, "CONTA CORRENTE", 61);
  h.keys("1 2 3 4 1 2 3 Enter 5 Enter 0 0 0 0 0 0 0 0 0 0 0 1 9 1");
  h.type("DIGITADO");
  h.keys("Alt+B Enter Esc");
  Ctx x(c, o);
  VEJA_IMOV(x, 0);
  const auto& a = o.d.IMP04[0];
  EXPECT_EQ(base::RTRIM(a.REG_AVI), "BANCO DA LISTA");
  EXPECT_EQ(ids::TIRA_PONTO(a.CPF_CNPJ), "60701190000104");
  EXPECT_EQ(a.JA_FEZ, "S");
}

TEST_F(GridsTest, PropertyWindowRegistrationAndMunicipality) {
  add_asset(10, "CASA EM CAMPINAS", 11);
  auto& a = o.d.IMP04[0];
  a.ENDEIMO = "RUA A";
  a.NUMIMO = "10";
  a.BAIRIMO = "CENTRO";
  a.UFIMO = "SP";
  a.REG_IPTU = "123";
  a.DATA_IMO = base::Date(2010, 1, 1);
  a.AREAIMO = Decimal(100);
  a.UNIDADE = "S";
  // Down to the municipality (postcode, street, number, complement, district, state), typed
  // in capitals: the listed name and its code are taken. Down to the registration: "S" grows
  // the window and the cursor stays on the answer; the office and the registration follow.
  h.keys("Enter Enter Enter Enter Enter Enter Ctrl+Y");
  h.type("CAMPINAS");
  h.keys("Enter Enter Enter Enter Enter S Enter");
  h.type("PRIMEIRO OFICIO");
  h.keys("Enter");
  h.type("M-77");
  h.keys("Enter Esc");
  Ctx x(c, o);
  VEJA_IMOV(x, 0);
  EXPECT_EQ(base::RTRIM(a.MUNICIMO), "Campinas");
  EXPECT_EQ(base::RTRIM(a.CODMIMO), "6291");
  EXPECT_EQ(base::RTRIM(a.REGISTRO), "S");
  EXPECT_EQ(base::RTRIM(a.CARTORIO), "PRIMEIRO OFICIO");
  EXPECT_EQ(base::RTRIM(a.MATRICU), "M-77");
  EXPECT_EQ(a.JA_FEZ, "S");
}

// The property's municipality typed as listed, with or without its accents, is taken with its
// code; the list does not open.
TEST_F(GridsTest, PropertyMunicipalityMatchedWithoutAccents) {
  struct Case {
    const char* typed;
    const char* listed;
    const char* code;
  } cases[] = {{"São Paulo", "São Paulo", "7107"}, {"SAO PAULO", "São Paulo", "7107"}, {"Ribeirão Preto", "Ribeirão Preto", "6969"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    o.d.IMP04.clear();
    add_asset(10, "CASA", 11);
    auto& a = o.d.IMP04[0];
    a.UFIMO = "SP";
    h.keys("Enter Enter Enter Enter Enter Enter Ctrl+Y");
    h.type(k.typed);
    h.keys("Enter Esc");
    Ctx x(c, o);
    VEJA_IMOV(x, 0);
    EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(a.MUNICIMO)), k.listed);
    EXPECT_EQ(base::RTRIM(a.CODMIMO), k.code);
  }
}

TEST_F(GridsTest, OptionsMapToTheirGridsAndGrid22IsAnAssetGrid) {
  struct Case { int option, grid; } cases[] = {{52, 22}, {53, 23}, {54, 8}, {55, 9}, {51, 5}, {43, 4}, {62, 11}, {44, 0}};
  for (const Case& k : cases) EXPECT_EQ(grid_of_option(k.option), k.grid) << k.option;
  // Grid 22 edits the assets and opens the losses with Alt+F6.
  add_asset(10, "CASA");
  store::imp14::Record l;
  l.PREJUIZO = Decimal(120);
  o.d.IMP14 = {l};
  edita(22, "Alt+F6 Esc Esc");
  EXPECT_EQ(o.d.vars.PREJVEN1, Decimal(120));
  EXPECT_TRUE(h.shown().shows("CASA"));
}

TEST_F(GridsTest, DependantCpfStillNotListedAfterThePickListIsRefused) {
  add_member("ANA", "11111111111", 21);
  store::imp02::Record inc;
  inc.CPF = o.d.vars.CPF;
  inc.I1_1 = "J";
  inc.I1_11 = "N";
  o.d.IMP02 = {inc};
  // A valid CPF that is no dependant: the notice, then the pick list; Esc leaves it and the CPF
  // is refused (the cell keeps the cursor: Esc again abandons it).
  edita(2, "5 2 9 9 8 2 2 4 7 2 5 Enter Enter Esc Esc Esc");
  EXPECT_TRUE(boxed("CPF digitado não consta na relação dos dependentes"));
  EXPECT_TRUE(base::is_blank(o.d.IMP02[0].I1_8));
  // Chosen from the list, the dependant's CPF is taken.
  edita(2, "5 2 9 9 8 2 2 4 7 2 5 Enter Enter Enter Esc");
  EXPECT_EQ(base::RTRIM(o.d.IMP02[0].I1_8), "11111111111");
}

// Enter opens the monthly window only on the columns kept month by month (income, tax withheld
// and social security of grids 1 and 2; the payment's total); elsewhere it edits the cell.
// Looking at the months of a line typed as a whole amount keeps that amount.
TEST_F(GridsTest, EnterOnAMonthlyColumnOpensTheMonths) {
  struct Case {
    int grid;
    const char* keys;  // to the column, then the key
    bool months;
  };
  const Case cases[] = {
      {1, "Right Enter", true},                          // Rendimentos
      {1, "Right Right Enter", true},                    // Previdência
      {1, "Right Right Right Enter", true},              // Imposto Fonte
      {1, "Enter", false},                               // Fonte pagadora
      {1, "Right Right Right Right Enter", false},       // 13ro salário
      {2, "Right Right Enter", true},                    // Rendimentos after "CPF Dependente"
      {2, "Enter", false},                               // CPF Dependente
      {20, "Right Enter", false},                        // RRA: received in one month
      {20, "Right Alt+U", true},
      {4, "Right Right Right Right Enter", true},        // Total Pago
      {4, "Right Right Right Right Right Enter", false}, // N.Dedutível
      {4, "Alt+U", true},
      {5, "Right Right Enter", false},                   // an asset's value: Alt+U only
      {5, "Right Right Alt+U", true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.grid) + ": " + t.keys);
    store::imp02::Record inc;
    inc.CPF = o.d.vars.CPF;
    inc.I1_1 = t.grid == 20 ? "A" : "J";
    inc.I1_11 = t.grid == 2 ? "N" : "S";
    inc.I1_2 = base::PADR("EMPRESA", 60);
    inc.I1_4 = inc.I1_5 = inc.I1_6 = Decimal(900);
    o.d.IMP02 = {inc};
    o.I1_11 = "S";
    store::imp06::Record p;
    p.CPF = o.d.vars.CPF;
    p.I6_1 = base::PADR("CLINICA", 50);
    p.I6_3 = Decimal(10);
    p.I6_4 = Decimal(900);
    o.d.IMP06 = {p};
    o.d.IMP04.clear();
    add_asset(10, "CASA", 0);
    o.d.IMP04[0].I7_3 = o.d.IMP04[0].I7_4 = Decimal(900);
    bool window = false;
    h.when_idle([&](term::HeadlessBackend& hb) {
      hb.when_idle(nullptr);
      window = hb.shown().shows("Valores Mensais");
      hb.keys("Esc Esc");
    });
    edita(t.grid, t.keys);
    EXPECT_EQ(window, t.months);
    // Nothing typed: every amount is as it was.
    EXPECT_EQ(o.d.IMP02[0].I1_4 + o.d.IMP02[0].I1_5 + o.d.IMP02[0].I1_6, Decimal(2700));
    EXPECT_EQ(o.d.IMP06[0].I6_4, Decimal(900));
    EXPECT_EQ(o.d.IMP04[0].I7_3 + o.d.IMP04[0].I7_4, Decimal(1800));
  }
  // Months typed make the amount: January 100 on the payment's total.
  edita(4, "Right Right Right Right Enter 1 0 0 Enter Esc Esc");
  EXPECT_EQ(o.d.IMP06[0].I6_401, Decimal(100));
  EXPECT_EQ(o.d.IMP06[0].I6_4, Decimal(100));
}

}  // namespace
}  // namespace kardo::entry
