// The monthly forms run headless with scripted keys: the carnê-leão matrix in each entry mode,
// the rural annex, the variable-income statements and the wealth balance — typed values go
// through the engines and the figures are shown and stored.
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "screens/entry/monthly_forms.h"
#include "forms_fixture.h"
#include "tax/leao.h"
#include "tax/renvar.h"
#include "tax/rural.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
namespace k = term::key;

Decimal D(const char* s) { return *Decimal::parse(s); }
}  // namespace
}  // namespace kardo::entry

namespace kardo::base {
// Amounts read as text in the failures.
void PrintTo(const Decimal& v, std::ostream* os) { *os << v.text(2); }
}  // namespace kardo::base

namespace kardo::entry {
namespace {

class MonthlyFormsTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    o.d.IMP12.clear();
    std::erase_if(o.d.IMP02, [](const store::imp02::Record& r) {
      return std::string_view("FELPI").find(base::ALLTRIM(r.I1_1)) != std::string_view::npos && !base::is_blank(r.I1_1);
    });
    std::erase_if(o.d.IMP06, [](const store::imp06::Record& r) { return r.I6_3.whole() >= 30 && r.I6_3.whole() <= 34; });
    o.d.vars.SO_REC = false;
    tax::CarneLeao leao(o.d, s.op, darf::SelicTable{}, base::Date(2019, 4, 30));
    auto& holder = leao.record("");
    for (int col = 1; col <= 7; ++col)
      for (int m = 1; m <= 13; ++m) tax::CarneLeao::set(holder, col, m, Decimal());
    o.tax.engines().recompute(s, o.d);
  }
  void add_dependant(const std::string& cpf = "52998224725") {
    store::imp03::Record r;
    r.CPF = o.d.vars.CPF;
    r.CODIDEPEN = Decimal(21);
    r.CPFDEPEN = cpf;
    r.NOMEDEPEN = "FILHA DE TESTE";
    o.d.IMP03.push_back(r);
  }
  const store::imp12::Record* matrix(const std::string& person = "") const {
    for (const auto& r : o.d.IMP12)
      if (base::ALLTRIM(r.CPFdepen) == person) return &r;
    return nullptr;
  }
  Decimal cell(int col, int month, const std::string& person = "") const {
    const auto* r = matrix(person);
    return r ? tax::CarneLeao::cell(*r, col, month) : Decimal();
  }
  int leao(int option, std::string_view keys) {
    o.TELA = 2;
    o.OPCIR_1 = option;
    h.keys(keys);
    return form_leao(c, o, true);
  }
};

// Modes 2 and 4: the cells are typed; each typed value is stored, the month's due amount and
// the totals row recomputed and shown; leaving carries the figures to the summary.
TEST_F(MonthlyFormsTest, LeaoTypedModes) {
  struct Case {
    const char* name;
    int mode;
    bool dependant;
    const char* keys;
    int col, month;
    const char* want;  // the cell (col, month) after leaving
    int due_month;
    const char* due;   // column 6 of due_month
  };
  const Case cases[] = {
      // March income 3,000.00 typed, nothing else: the whole income taxed at 15 %.
      {"income", 2, false, "Down Down 3 0 0 0 Enter Esc", 1, 3, "3000", 3, "95.20"},
      // The dependant's part typed into column 5 equals it: no question, due 67.98.
      {"dependants' part", 2, true, "Down Down 3 0 0 0 Enter Right Right Right 1 8 9 , 5 9 Enter Esc", 4, 3, "189.59", 3,
       "67.98"},
      // Mode 4: 100.00 paid in January finds the income of the 15 % bracket.
      {"inverse", 4, false, "Right Right Right Right 1 0 0 Enter Esc", 1, 1, "3032", 1, "100"},
      // Mode 4 with nothing paid finds no income.
      {"inverse nothing paid", 4, false, "Right Right Right Right 0 Enter Esc", 1, 1, "0", 1, "0"},
  };
  for (const Case& t : cases) {
    SetUp();
    if (t.dependant) add_dependant();
    o.d.vars.CAL_AUTO = Decimal(t.mode);
    leao(21, t.keys);
    EXPECT_EQ(cell(t.col, t.month), D(t.want)) << t.name;
    EXPECT_EQ(cell(tax::LEAO_DUE, t.due_month), D(t.due)) << t.name;
    EXPECT_EQ(cell(tax::LEAO_DUE, 13), D(t.due)) << t.name << ": totals row";
    // The holder's matrix is the declaration's variables too, and the summary line 03 follows.
    EXPECT_EQ(o.d.vars.I2_613, D(t.due)) << t.name;
    EXPECT_EQ(o.d.vars.I13_03, cell(1, 13)) << t.name;
  }
}

TEST_F(MonthlyFormsTest, LeaoDependantsPartAboveOfferedAsSocialSecurity) {
  add_dependant();
  o.d.vars.CAL_AUTO = Decimal(2);
  // 300.00 typed: 110.41 above the part is offered as social security; "N" keeps only the part.
  leao(21, "Right Right Right 3 0 0 Enter N Esc");
  EXPECT_TRUE(boxed("O valor 110,41 deve ser considerado como  Previdência?"));
  EXPECT_EQ(cell(tax::LEAO_DEDUCTIONS, 1), D("189.59"));
}

// Mode 1: Enter on a month opens the detail lines of the column's kind; a month typed there is
// the line's value, the matrix is summed from the lines and the due amount shown.
TEST_F(MonthlyFormsTest, LeaoDetailLinesOfMode1) {
  add_dependant();
  o.d.vars.CAL_AUTO = Decimal(1);
  // March, column "Pes.Física": the lines grid starts in March's column of the append row.
  leao(21, "Down Down Enter 3 0 0 0 Enter Esc Esc");
  ASSERT_EQ(cell(tax::LEAO_INCOME, 3), D("3000"));
  EXPECT_EQ(cell(tax::LEAO_DEDUCTIONS, 3), D("189.59"));
  EXPECT_EQ(cell(tax::LEAO_DUE, 3), D("67.98"));
  int lines = 0;
  for (const auto& r : o.d.IMP02)
    if (base::ALLTRIM(r.I1_1) == "F") {
      ++lines;
      EXPECT_EQ(r.I1_403, D("3000"));
      EXPECT_EQ(r.I1_4, D("3000"));  // the line's total follows its months
      EXPECT_EQ(base::ALLTRIM(r.I1_11), "S");
    }
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(on_screen("67,98"));
  // Typing into the matrix itself is refused in this mode.
  h.clear_tones();
  leao(21, "Down 5 Esc");
  EXPECT_FALSE(h.tones().empty());
  EXPECT_EQ(cell(tax::LEAO_INCOME, 2), Decimal());
}

// Mode 3: the cash book's dated entries count in the month of their date; a year 1900 date is
// the base year's.
TEST_F(MonthlyFormsTest, LeaoDatedEntriesOfMode3) {
  o.d.vars.CAL_AUTO = Decimal(3);
  leao(21, "Right Right Enter 1 5 0 5 1 9 0 0 Enter Right A L U G U E L Enter Right 5 0 0 Enter Esc Esc");
  EXPECT_EQ(cell(tax::LEAO_BOOK, 5), D("500"));
  for (const auto& r : o.d.IMP02)
    if (base::ALLTRIM(r.I1_1) == "L") {
      EXPECT_EQ(r.DT_LC, base::Date(2018, 5, 15));
    }
  // A date of another year is refused.
  leao(21, "Right Right Enter 0 1 0 1 2 0 1 7 Enter Esc Esc Esc Esc");
  EXPECT_TRUE(boxed("A data deve ser do ano de 2018"));
}

TEST_F(MonthlyFormsTest, LeaoModeSwitchAndSoRec) {
  o.d.vars.CAL_AUTO = Decimal(1);
  leao(21, "Alt+A Enter Esc");
  EXPECT_EQ(o.d.vars.CAL_AUTO, Decimal(2));
  EXPECT_TRUE(boxed("Esse modo deve ser usado para um cálculo rápido do Carnê Leão."));
  EXPECT_TRUE(on_screen("2)SÓ OS TOTAIS"));
  leao(21, "Alt+A Enter Alt+A Enter Alt+A Enter Esc");
  EXPECT_EQ(o.d.vars.CAL_AUTO, Decimal(1));

  // SO_REC off: each month counts with the larger of paid and due (67.98 + 80.00 = 147.98).
  o.d.vars.CAL_AUTO = Decimal(2);
  add_dependant();
  leao(21,
       "Down Down 3 0 0 0 Enter Right Right Right 1 8 9 , 5 9 Enter Right 5 0 Enter "
       "Down Left Left Left Left 3 0 0 0 Enter Right Right Right 1 8 9 , 5 9 Enter Right 8 0 Enter Esc");
  ASSERT_EQ(cell(tax::LEAO_DUE, 4), D("67.98"));
  EXPECT_EQ(o.d.vars.I13_29, D("147.98"));
  EXPECT_TRUE(on_screen("L. DEVIDO *"));
  leao(21, "Alt+N Enter Esc");
  EXPECT_TRUE(o.d.vars.SO_REC);
  EXPECT_TRUE(boxed("apenas o VALOR INFORMADO COMO PAGO."));
  EXPECT_EQ(o.d.vars.I13_29, D("130"));
  EXPECT_TRUE(on_screen("LEAO PAGO *"));
}

TEST_F(MonthlyFormsTest, LeaoOfAChosenDependant) {
  add_dependant("52998224725");
  add_dependant("11144477735");
  o.d.vars.CAL_AUTO = Decimal(2);
  // The second dependant chosen; the dependant's own record gets the month.
  leao(22, "Down Enter 1 0 0 0 Enter Esc");
  EXPECT_EQ(cell(tax::LEAO_INCOME, 1, "11144477735"), D("1000"));
  EXPECT_EQ(cell(tax::LEAO_INCOME, 1), Decimal());
  EXPECT_EQ(o.d.vars.I13_04, D("1000"));
  // Leaving the list without choosing returns at once.
  EXPECT_EQ(leao(22, "Esc"), k::ESC);
}

TEST_F(MonthlyFormsTest, LeaoTipoPfOfTheTotalsModes) {
  o.d.vars.CAL_AUTO = Decimal(2);
  o.d.vars.TIPO_PF = "O";
  leao(21, "Up X Enter A Esc");
  EXPECT_TRUE(boxed("O caracter X digitado está errado"));
  EXPECT_EQ(base::ALLTRIM(o.d.vars.TIPO_PF), "A");
}

// --- the rural annex (forms 12 to 17) ---

class RuralFormsTest : public MonthlyFormsTest {
 protected:
  void SetUp() override {
    MonthlyFormsTest::SetUp();
    o.d.vars.TEMRURAL = "S";
    o.d.vars.ATV_BRASIL = "S";
    o.d.IMP15.clear();
    o.d.IMP16.clear();
    o.d.IMP17.clear();
    o.d.IMP18.clear();
    o.d.IMP19.clear();
  }
  int rural(int tela, std::string_view keys) {
    o.TELA = tela;
    o.OPCIR_1 = 89 + tela;
    h.keys(keys);
    return form_rural(c, o, true);
  }
  const store::imp15::Record& totals() {
    for (const auto& r : o.d.IMP15)
      if (base::ALLTRIM(r.ATV_BRASIL) == base::ALLTRIM(o.d.vars.ATV_BRASIL)) return r;
    static const store::imp15::Record none;
    return none;
  }
};

TEST_F(RuralFormsTest, PropertiesShareAndCodeChecks) {
  // Code 5 opens the activity list: 3 makes it 13. "% Part" 100.01 is refused, 100 kept.
  EXPECT_EQ(rural(12, "5 Enter 3 Right 1 0 0 , 0 1 Enter Enter Esc 1 0 0 Enter Right 7 Enter 2 Esc"), k::ESC);
  ASSERT_EQ(o.d.IMP16.size(), 1u);
  EXPECT_EQ(o.d.IMP16[0].I2R_07, Decimal(13));
  EXPECT_TRUE(boxed("Confira a participação digitada. Não pode ser mais que 100%!"));
  EXPECT_EQ(o.d.IMP16[0].I2R_04, Decimal(100));
  EXPECT_EQ(o.d.IMP16[0].I2R_05, Decimal(2));  // condition 7 chosen again from its list
  EXPECT_EQ(base::ALLTRIM(o.d.IMP16[0].ATV_BRASIL), "S");
}

TEST_F(RuralFormsTest, AbroadPropertyColumnsComputedAndZeroRateGivesZero) {
  o.d.vars.ATV_BRASIL = "N";
  s.define.VAL_DOLAR = D("3.8748");
  // Code, share, condition, then the receipts, the expenses and the rate; a computed cell
  // refuses editing.
  rural(12,
        "1 0 Enter Right 1 0 0 Enter Right 1 Enter Right Right Right Right Right "
        "1 0 0 0 Enter Right 4 0 0 Enter Right 2 Enter Right Enter Enter Esc");
  ASSERT_EQ(o.d.IMP16.size(), 1u);
  EXPECT_EQ(o.d.IMP16[0].RESUS, D("300"));
  EXPECT_EQ(o.d.IMP16[0].OPC20US, D("100"));
  EXPECT_EQ(o.d.IMP16[0].OPC20RS, D("387.48"));
  EXPECT_TRUE(boxed("Os valores aqui são calculados. Não pode editar."));
  // The rate cleared: nothing computed, no infinity.
  rural(12, "Right Right Right Right Right Right Right Right Right 0 Enter Esc");
  EXPECT_EQ(o.d.IMP16[0].VALUSE, Decimal());
  EXPECT_EQ(o.d.IMP16[0].RESUS, Decimal());
  EXPECT_EQ(o.d.IMP16[0].OPC20RS, Decimal());
}

TEST_F(RuralFormsTest, ReceiptsTypedAndFromTheCashBook) {
  // Totals typed: November's expenses above its receipts are marked, December's never.
  rural(13,
        "1 0 0 0 0 Enter Right 2 0 0 0 Enter Down Down Down Down Down Down Down Down Down Down Down "
        "Left 1 0 0 Enter Right 5 0 0 Enter Up 9 0 0 Enter Esc");
  EXPECT_EQ(totals().I4R_01, D("10100"));
  EXPECT_EQ(totals().I4R_02, D("3400"));
  EXPECT_EQ(totals().I4R_03, D("6700"));
  EXPECT_EQ(h.shown().row_text(17)[60], '*');  // November
  EXPECT_NE(h.shown().row_text(18)[60], '*');  // December
  EXPECT_TRUE(on_screen("* indica despesa maior que receita"));

  // The cash book: Alt+A, Enter on March's receipts; the entry of a property with 50 % counts half.
  store::imp16::Record p;
  p.CPF = o.d.vars.CPF;
  p.ATV_BRASIL = "S";
  p.I2R_04 = Decimal(50);
  o.d.IMP16.push_back(p);
  rural(13, "Alt+A Down Down Enter Right V E N D A Enter Right 8 0 0 Enter Right 1 Enter Esc Esc");
  EXPECT_FALSE(totals().SO_TOTAL);
  ASSERT_EQ(o.d.IMP19.size(), 1u);
  EXPECT_EQ(o.d.IMP19[0].DT_LC, base::Date(2018, 3, 1));
  EXPECT_EQ(base::ALLTRIM(o.d.IMP19[0].TIPOCR), "C");
  EXPECT_EQ(totals().I3_03OR, D("400"));
  EXPECT_EQ(totals().I3_01OR, Decimal());  // the typed months gave way to the cash book
}

TEST_F(RuralFormsTest, ResultWithLossesAndTheTwentyPercentOption) {
  rural(13, "1 0 0 0 0 Enter Right 8 0 0 0 Enter Esc");
  // Losses offered above result I: 3,000 carried, 2,000 compensated, nothing taxable.
  rural(14, "5 0 0 0 Enter Esc");
  EXPECT_EQ(totals().I4R_03, D("2000"));
  EXPECT_EQ(totals().I5_08, D("3000"));
  EXPECT_EQ(totals().I4R_05, D("2000"));
  EXPECT_EQ(totals().I4R_07, Decimal());
  EXPECT_EQ(o.d.vars.I13_07, Decimal());
  // The 20 % option: 20 % of the gross receipts taxed, nothing compensated or carried.
  rural(14, "Down S Enter Esc");
  EXPECT_TRUE(boxed("a perda do direito a compensação total do prejuízo!"));
  EXPECT_EQ(totals().I4R_07, D("2000"));
  EXPECT_EQ(totals().I5_08, Decimal());
  EXPECT_EQ(o.d.vars.I13_07, D("2000"));
}

TEST_F(RuralFormsTest, HerdRefusesANegativeFinalStock) {
  // Ten cattle at the start, fifteen sold: refused and not stored; twelve born then accepted.
  rural(15, "1 0 Enter Right Right Right Right 1 5 Enter Enter Left Left 1 2 Enter Right Right 1 5 Enter Esc");
  EXPECT_TRUE(boxed("Atenção! Estoque Final negativo"));
  tax::Rural r(o.d, s.op, Decimal());
  EXPECT_EQ(r.herd(tax::HERD_INITIAL, tax::HERD_B), 10);
  EXPECT_EQ(r.herd(tax::HERD_BIRTHS, tax::HERD_B), 12);
  EXPECT_EQ(r.herd(tax::HERD_SALES, tax::HERD_B), 15);
}

TEST_F(RuralFormsTest, DebtsGiveAmortisationOrNewLoans) {
  struct Case {
    const char* keys;
    const char* amortised;
    const char* borrowed;
  };
  const Case cases[] = {
      {"Right F I N A N C I A M E N T O Enter Right 1 0 0 0 Enter Right 4 0 0 Enter Esc", "600", "0"},
      {"Right F I N A N C I A M E N T O Enter Right 4 0 0 Enter Right 1 0 0 0 Enter Esc", "0", "600"},
  };
  for (const Case& t : cases) {
    SetUp();
    rural(17, t.keys);
    ASSERT_EQ(o.d.IMP18.size(), 1u);
    EXPECT_EQ(o.d.IMP18[0].ITEM, Decimal(1));
    EXPECT_EQ(o.d.vars.AMORUR, D(t.amortised)) << t.keys;
    EXPECT_EQ(o.d.vars.EMPRUR, D(t.borrowed)) << t.keys;
  }
}

TEST_F(RuralFormsTest, AssetsAndDebtsTakeRememberedDescriptions) {
  store::imp17::Record a;
  a.CPF = o.d.vars.CPF;
  a.ATV_BRASIL = "S";
  a.ITEM = Decimal(1);
  a.I8R_1 = base::PADR("TRATOR DE PNEUS 75 CV", 512);
  a.CODIGO = Decimal(21);
  o.d.IMP17.push_back(a);
  // Ctrl+Enter remembers the line; Alt+F5 Enter on the append row fills a new numbered line.
  rural(16, "Ctrl+Enter Down Alt+F5 Enter Esc");
  ASSERT_EQ(o.d.IMP17.size(), 2u);
  EXPECT_EQ(base::RTRIM(o.d.IMP17[1].I8R_1), "TRATOR DE PNEUS 75 CV");
  EXPECT_EQ(o.d.IMP17[1].CODIGO, Decimal(21));
  EXPECT_EQ(o.d.IMP17[1].ITEM, Decimal(2));
  EXPECT_EQ(base::ALLTRIM(o.d.IMP17[1].ATV_BRASIL), "S");
  // On a line already there it replaces the description; Esc in the list changes nothing.
  o.d.IMP17[0].I8R_1 = base::PADR("OUTRO", 512);
  o.d.IMP17[0].CODIGO = Decimal();
  rural(16, "Alt+F5 Esc Down Alt+F5 Esc Esc");
  EXPECT_EQ(base::RTRIM(o.d.IMP17[0].I8R_1), "OUTRO");
  ASSERT_EQ(o.d.IMP17.size(), 2u);
  rural(16, "Alt+F5 Enter Esc");
  EXPECT_EQ(base::RTRIM(o.d.IMP17[0].I8R_1), "TRATOR DE PNEUS 75 CV");
  EXPECT_EQ(o.d.IMP17[0].CODIGO, Decimal(21));
  // The debts take the same list; Esc on the empty grid adds no line.
  rural(17, "Alt+F5 Esc Esc");
  EXPECT_TRUE(o.d.IMP18.empty());
  rural(17, "Alt+F5 Enter Esc");
  ASSERT_EQ(o.d.IMP18.size(), 1u);
  EXPECT_EQ(base::RTRIM(o.d.IMP18[0].I9R_1), "TRATOR DE PNEUS 75 CV");
  EXPECT_EQ(o.d.IMP18[0].ITEM, Decimal(1));
}

// --- variable income (form 9) ---

TEST_F(MonthlyFormsTest, VariableIncomeStatementComputedAndStored) {
  o.d.IMP07.clear();
  o.TELA = 9;
  o.OPCIR_1 = 91;
  o.DAY_TRADE = "1";
  // A March loss carried into April: April's base is the profit less the loss, taxed at 15 %.
  h.keys("Right Right - 1 0 0 0 Enter Right 3 0 0 0 Enter");
  // Line 27 cannot be typed.
  for (int i = 0; i < 26; ++i) h.keys("Down");
  h.keys("5 Enter Esc");
  form_renvar(c, o, true);
  EXPECT_TRUE(boxed("Não é permitido inserir valor nesse campo."));
  const tax::RvStatement st = tax::PRENCHE_MAT(o.d, '1', "");
  EXPECT_EQ(st.cell[1][3], D("-1000"));
  EXPECT_EQ(st.cell[15][4], D("-1000"));
  EXPECT_EQ(st.cell[16][4], D("2000"));
  EXPECT_EQ(st.cell[18][4], D("300"));
  EXPECT_EQ(st.cell[27][4], D("300"));
  EXPECT_EQ(st.cell[27][5], Decimal());
  EXPECT_EQ(o.d.vars.I4_03, D("2000"));
  EXPECT_EQ(o.d.vars.PREJRVA, D("1000"));
}

TEST_F(MonthlyFormsTest, VariableIncomeDayTradeRefusesTheCommonTaxLines) {
  o.d.IMP07.clear();
  o.TELA = 9;
  o.OPCIR_1 = 92;
  o.DAY_TRADE = "2";
  for (int i = 0; i < 23; ++i) h.keys("Down");
  h.keys("5 Enter Esc");
  form_renvar(c, o, true);
  EXPECT_TRUE(boxed("Lance o valor do imposto pago na operação comum"));
}

// --- the wealth balance (form 10) ---

TEST_F(MonthlyFormsTest, BalanceTypedReceiptAndCheckChoice) {
  form_balance(c, o, false);
  const Decimal before = o.tax.calc()->cash_flow().RECEITA;
  {
    FormRun run(c, o, balance_form());
    run.draw();
    h.keys("1 0 0 0 Enter Esc");
    read_fields(run, run.index("OUTREC"));
  }
  EXPECT_EQ(o.d.vars.OUTREC, D("1000"));
  EXPECT_EQ(o.tax.calc()->cash_flow().RECEITA, before + D("1000"));
  EXPECT_TRUE(on_screen("Total das RECEITAS"));
  {
    // A wrong answer is refused with its explanation; "A" checks now and on every showing.
    FormRun run(c, o, balance_form());
    run.draw();
    h.keys("X Enter A Enter Enter Esc");
    read_fields(run, run.index("CCONFERE"));
  }
  EXPECT_TRUE(boxed("Informe com 'S'(Sim) ou 'N'(Não) ou 'A'(Automático)"));
  EXPECT_TRUE(boxed("A declaração passa ser conferida automaticamente ao passar nessa tela"));
  EXPECT_EQ(o.CCONFERE, "A");
}

// Ctrl+Enter on DESPNAO: the monthly estimates by expense code; leaving puts twelve times their
// sum in DESPNAO, and the estimates are saved and read back with the declaration.
TEST_F(MonthlyFormsTest, BalanceUpkeepEstimatesGiveDespnao) {
  o.d.IMP10.clear();
  o.d.vars.DESPNAO = D("999");
  o.TELA = 10;
  o.OPCIR_1 = 72;
  auto balance = [this](std::string_view keys) {
    h.keys(keys);
    form_balance(c, o, true);
    EXPECT_EQ(h.pending(), 0u) << keys;
  };
  // No estimates before or after: the typed value stays.
  balance("Down Down Ctrl+Enter Esc Esc");
  EXPECT_EQ(o.d.vars.DESPNAO, D("999"));
  const Decimal expenses = o.tax.calc()->cash_flow().DESPESA;
  // Code 10 is known (its description filled); 77 is not: the list gives a code of the table.
  balance("Down Down Ctrl+Enter 1 0 Enter Right Right Right 1 5 0 Enter "
          "Down 5 0 Enter Left Left Left 7 7 Enter Enter Esc Esc");
  ASSERT_EQ(o.d.IMP10.size(), 2u);
  EXPECT_EQ(o.d.IMP10[0].CODDESP, Decimal(10));
  EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(o.d.IMP10[0].DESCDESP)), "Médicos no Brasil.");
  EXPECT_EQ(o.d.IMP10[0].VALODESP, D("150"));
  EXPECT_NE(o.d.IMP10[1].CODDESP, Decimal(77));
  EXPECT_FALSE(base::is_blank(o.d.IMP10[1].DESCDESP));
  EXPECT_EQ(o.d.IMP10[1].VALODESP, D("50"));
  EXPECT_EQ(o.d.vars.DESPNAO, D("2400"));
  EXPECT_EQ(o.tax.calc()->cash_flow().DESPESA, expenses + D("1401"));  // the balance follows
  // Esc in the grid keeps the rows and puts their total back.
  balance("Down Down Ctrl+Enter Esc Esc");
  EXPECT_EQ(o.d.IMP10.size(), 2u);
  EXPECT_EQ(o.d.vars.DESPNAO, D("2400"));
  // Saved and read back.
  tax::DeclarationEngines engines;
  ASSERT_TRUE(decl::SALVATUDO(s, o.d, {}, engines.engines()));
  decl::Declaration back;
  ASSERT_TRUE(decl::INIC_VAR(s, back, o.d.vars.CPF, {.mark_open = false}, engines.engines()));
  ASSERT_EQ(back.IMP10.size(), 2u);
  EXPECT_EQ(back.IMP10[0].VALODESP + back.IMP10[1].VALODESP, D("200"));
  EXPECT_EQ(back.vars.DESPNAO, D("2400"));
}

// The check choice runs the consistency check over the open declaration: "S" with its summary
// box (mode 2), "A" silently both when typed and whenever the form is shown (mode 3); "N" and a
// refused answer never. The findings land in the notes of form 11, the operator's note kept.
TEST_F(MonthlyFormsTest, BalanceCheckChoiceRunsTheCheck) {
  struct Case {
    const char* name;
    const char* keys;     // typed into CCONFERE (one letter fills it; a box takes a key)
    const char* stored;   // o.CCONFERE before the form is shown ("" = typed instead)
    bool checked, box;
  };
  const Case cases[] = {
      {"S typed", "S Enter", "", true, true},
      {"A typed", "A Enter", "", true, false},
      {"N typed", "N", "", false, false},
      {"refused", "X Enter Esc", "", false, false},
      {"A when shown", "Esc", "A", true, false},
      {"N when shown", "Esc", "N", false, false},
  };
  for (const Case& t : cases) {
    SetUp();
    o.d.vars.CpfInvent = "12345678909";  // an executor without name: finding 28
    o.d.vars.NomInvent = "";
    store::imp11::Record note;
    note.CPF = o.d.vars.CPF;
    note.OBSERV = "NOTA";
    o.d.IMP11 = {note};
    const size_t boxes_before = h.boxes().size();
    o.TELA = 10;
    o.OPCIR_1 = 72;
    o.CCONFERE = t.stored;
    if (*t.stored) {
      h.keys(t.keys);
      form_balance(c, o, true);
    } else {
      FormRun run(c, o, balance_form());
      run.draw();
      h.keys(t.keys);
      read_fields(run, run.index("CCONFERE"));
    }
    const bool found = std::any_of(o.d.IMP11.begin(), o.d.IMP11.end(),
                                   [](const auto& r) { return r.CODERR.whole() == 28; });
    EXPECT_EQ(found, t.checked) << t.name;
    EXPECT_EQ(base::RTRIM(o.d.IMP11.front().OBSERV), "NOTA") << t.name;
    bool box = false;
    for (size_t i = boxes_before; i < h.boxes().size(); ++i)
      for (const auto& l : h.boxes()[i].lines) box |= base::cp850_to_utf8(l).find("Veja a relação na tela 11") != std::string::npos;
    EXPECT_EQ(box, t.box) << t.name;
    EXPECT_FALSE(boxed("não disponível")) << t.name;
    EXPECT_EQ(h.pending(), 0u) << t.name;
  }
}

// Alt+U on a form's amount opens the monthly values, whose total goes into the field (a
// window left without months keeps the value); a field narrower than 10 refuses it.
TEST_F(MonthlyFormsTest, AltUOnAFormFieldOpensTheMonthlyValues) {
  o.d.vars.OUTREC = D("700");
  {
    FormRun run(c, o, balance_form());
    run.draw();
    h.keys("Alt+U Esc Enter Esc");
    read_fields(run, run.index("OUTREC"));
  }
  EXPECT_EQ(o.d.vars.OUTREC, D("700"));
  {
    FormRun run(c, o, balance_form());
    run.draw();
    h.keys("Alt+U 1 0 0 Enter Down 5 0 Enter Esc Enter Esc");
    read_fields(run, run.index("OUTREC"));
  }
  EXPECT_EQ(o.d.vars.OUTREC, D("150"));
  h.clear_tones();
  {
    FormRun run(c, o, balance_form());
    run.draw();
    h.keys("Alt+U Esc");
    read_fields(run, run.index("INDALERTA"));
  }
  EXPECT_FALSE(h.tones().empty());
  EXPECT_EQ(h.pending(), 0u);
}

TEST_F(MonthlyFormsTest, BalanceDetailListAndEmptyList) {
  o.TELA = 10;
  o.OPCIR_1 = 72;
  // Alt+F1: the taxable income list over the form; Alt+F5 without a spouse: nothing declared.
  h.keys("Alt+F1 Esc Alt+F5 Enter Esc");
  form_balance(c, o, true);
  EXPECT_TRUE(boxed("Nada declarado"));
}

}  // namespace
}  // namespace kardo::entry
