// Variable-income statements: losses carried month to month, the 15 % and 20 % taxes,
// withholding carried forward, storing and loading, the declaration fields.
#include "tax/renvar.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "gains/gains.h"
#include "fixture.h"

using namespace kardo::base::literals;
using kardo::base::Decimal;
using namespace kardo::tax;
using kardo::tax::testing::D;
using kardo::tax::testing::Fixture;

namespace {

TEST(VariableIncome, LossCarriedIntoLaterMonthsAndTaxAtFifteenOrTwentyPercent) {
  for (char kind : {'1', '2'}) {
    SCOPED_TRACE(kind);
    RvStatement s = ZER_RENVAR(kind);
    ASSERT_TRUE(RV_TYPE(s, 15, 1, D("500")));     // typed positive in January: a loss
    ASSERT_TRUE(RV_TYPE(s, 1, 1, D("200")));
    ASSERT_TRUE(RV_TYPE(s, 4, 3, D("-1000")));    // loss in March
    ASSERT_TRUE(RV_TYPE(s, 1, 4, D("600")));      // April: not enough to absorb the loss
    ASSERT_TRUE(RV_TYPE(s, 1, 5, D("3000.10")));  // May: profit above the carried loss
    EXPECT_EQ(s.cell[15][1], D("-500"));
    EXPECT_EQ(s.cell[15][2], D("-300"));
    EXPECT_EQ(s.cell[17][3], D("-1300"));
    EXPECT_EQ(s.cell[15][4], D("-1300"));
    EXPECT_EQ(s.cell[16][4], Decimal());
    EXPECT_EQ(s.cell[15][5], D("-700"));
    EXPECT_EQ(s.cell[16][5], D("2300.10"));
    const int tax_line = kind == '1' ? 18 : 19;
    EXPECT_EQ(s.cell[tax_line][5], kind == '1' ? D("345.02") : D("460.02"));  // 345.015 shown rounded
    EXPECT_EQ(s.cell[20][5], s.cell[tax_line][5]);
    EXPECT_EQ(s.cell[27][5], s.cell[tax_line][5]);
    EXPECT_EQ(s.cell[15][6], Decimal());
  }
}

TEST(VariableIncome, WithholdingCarriedForward) {
  RvStatement s = ZER_RENVAR('2');
  RV_TYPE(s, 1, 1, D("1000"));   // tax 200
  RV_TYPE(s, 21, 1, D("250"));   // day-trade withholding above the tax
  EXPECT_EQ(s.cell[23][1], D("50"));
  EXPECT_EQ(s.cell[22][2], D("50"));
  EXPECT_EQ(s.cell[27][1], Decimal());
  RV_TYPE(s, 1, 2, D("1000"));   // February: 200 less the 50 carried
  EXPECT_EQ(s.cell[27][2], D("150"));

  RvStatement c = ZER_RENVAR('1');
  RV_TYPE(c, 1, 1, D("1000"));   // tax 150
  RV_TYPE(c, 24, 1, D("400"));   // Law 11.033 withholding above it: 250 carried
  EXPECT_EQ(c.cell[26][1], D("250"));
  EXPECT_EQ(c.cell[25][2], D("250"));
  RV_TYPE(c, 1, 2, D("2000"));   // February: 300 less 250
  EXPECT_EQ(c.cell[27][2], D("50"));
  EXPECT_EQ(c.cell[26][2], Decimal());
}

TEST(VariableIncome, FundsStatement) {
  RvStatement s = ZER_RENVAR('3');
  RV_TYPE(s, 2, 1, D("100"));    // positive carried loss in January becomes negative
  RV_TYPE(s, 1, 1, D("-400"));
  RV_TYPE(s, 1, 2, D("1500"));
  RV_TYPE(s, 7, 2, D("350"));    // withheld above the 20 % tax
  RV_TYPE(s, 1, 4, D("1000"));
  EXPECT_EQ(s.cell[2][1], D("-100"));
  EXPECT_EQ(s.cell[4][1], D("-500"));
  EXPECT_EQ(s.cell[2][2], D("-500"));
  EXPECT_EQ(s.cell[3][2], D("1000"));
  EXPECT_EQ(s.cell[5][2], D("200"));
  EXPECT_EQ(s.cell[8][2], D("150"));
  EXPECT_EQ(s.cell[6][3], D("150"));
  // March has no withholding of its own but carries February's; April then nothing.
  EXPECT_EQ(s.cell[8][3], D("150"));
  EXPECT_EQ(s.cell[6][4], D("150"));
  EXPECT_EQ(s.cell[9][4], D("50"));
  EXPECT_EQ(s.cell[6][5], Decimal());
}

TEST(VariableIncome, CellsThatCannotBeTyped) {
  RvStatement c = ZER_RENVAR('1'), t = ZER_RENVAR('2'), f = ZER_RENVAR('3');
  EXPECT_FALSE(RV_ENTERABLE(c, 1, 5));
  EXPECT_FALSE(RV_ENTERABLE(c, 28, 5));
  EXPECT_EQ(*RV_ENTERABLE(c, 27, 5), "Não é permitido inserir valor nesse campo."_cps);
  bool stay = false;
  EXPECT_TRUE(RV_ENTERABLE(c, 19, 5, &stay));
  EXPECT_TRUE(stay);
  EXPECT_EQ(*RV_ENTERABLE(t, 24, 5), "Lance o valor do imposto pago na operação comum"_cps);
  EXPECT_TRUE(RV_ENTERABLE(t, 28, 1));
  EXPECT_FALSE(RV_ENTERABLE(f, 2, 1));
  EXPECT_TRUE(RV_ENTERABLE(f, 2, 2));
  EXPECT_TRUE(RV_ENTERABLE(f, 5, 1));
  // A number typed into a computed line is replaced by the recomputation.
  RV_TYPE(c, 16, 3, D("999"));
  EXPECT_EQ(c.cell[16][3], Decimal());
}

TEST(VariableIncome, StoredRowsPerPersonAndKindAndTheDeclarationFields) {
  Fixture f;
  kardo::store::imp07::Record gain;  // a capital gain row is never touched
  gain.TIPO_BEM = 1;
  gain.DAY_TRADE = "1";
  gain.RVAR_NRO = 1;
  f.d.IMP07.push_back(gain);

  RvStatement c = ZER_RENVAR('1');
  RV_TYPE(c, 1, 3, D("-1000"));
  RV_TYPE(c, 1, 6, D("5000"));   // base 4000, tax 600
  RV_TYPE(c, 24, 6, D("100"));   // Law 11.033 withholding
  RV_TYPE(c, 28, 7, D("500"));   // tax paid
  GRAVA_RV(f.d, c);
  RvStatement dep = ZER_RENVAR('3', "98765432100");
  RV_TYPE(dep, 1, 1, D("2000"));  // fund profit of a dependant, tax 400
  RV_TYPE(dep, 7, 1, D("50"));
  GRAVA_RV(f.d, dep);
  // Lines with every month zero leave no row.
  for (const auto& r : f.d.IMP07)
    if (r.TIPO_BEM.whole() == 4) {
      bool any = false;
      for (auto m : {r.REC_MES01, r.REC_MES03, r.REC_MES04, r.REC_MES05, r.REC_MES06, r.REC_MES07, r.REC_MES12})
        any = any || !m.is_zero();
      EXPECT_TRUE(any) << r.RVAR_NRO.text(0);
    }

  RvStatement back = PRENCHE_MAT(f.d, '1', "");
  for (int l = 1; l <= 28; ++l)
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(back.cell[l][m], c.cell[l][m]) << l << "/" << m;
  EXPECT_EQ(PRENCHE_MAT(f.d, '3', "98765432100").cell[5][1], D("400"));
  EXPECT_EQ(PRENCHE_MAT(f.d, '3', "").cell[1][1], Decimal());

  CALC_GRV(f.d);
  const auto& v = f.d.vars;
  EXPECT_EQ(v.LUCRRVA, D("5000") + D("2000"));
  EXPECT_EQ(v.PREJRVA, D("1000"));
  EXPECT_EQ(v.I13_47, D("500") + D("0"));  // paid; Law 11.033 counted by the gains in line 48
  // Bases 4000 + 2000 less the tax paid 500.
  EXPECT_EQ(v.I4_03, D("5500"));
  EXPECT_EQ(v.I3_20, Decimal());

  // Storing an emptied statement removes its rows and leaves the others.
  GRAVA_RV(f.d, ZER_RENVAR('1'));
  EXPECT_EQ(f.d.IMP07.size(), 1u + 5u);  // the gain and the dependant's fund lines 1, 3, 5, 7 and 9
}

TEST(VariableIncome, LossesOfEarlierYearsRecovered) {
  Fixture f;
  RvStatement c = ZER_RENVAR('1');
  RV_TYPE(c, 15, 1, D("3000"));  // loss brought from earlier years
  RV_TYPE(c, 1, 2, D("1000"));   // 1000 of it recovered; 2000 left in December
  GRAVA_RV(f.d, c);
  CALC_GRV(f.d);
  EXPECT_EQ(f.d.vars.I3_20, D("1000"));
  EXPECT_EQ(f.d.vars.I4_03, Decimal());
}

}  // namespace

namespace {

TEST(VariableIncome, StatementsStoredAsTypedLinesOnlyGetTheirComputedLines) {
  Fixture f;
  kardo::store::imp07::Record typed;
  typed.TIPO_BEM = 4;
  typed.DAY_TRADE = "2";
  typed.RVAR_NRO = 1;
  typed.REC_MES03 = D("1000");
  f.d.IMP07.push_back(typed);
  RECALC_RV(f.d);
  CALC_GRV(f.d);
  EXPECT_EQ(f.d.vars.I4_03, D("1000"));
  EXPECT_EQ(f.d.vars.LUCRRVA, D("1000"));
  EXPECT_EQ(PRENCHE_MAT(f.d, '2', "").cell[27][3], D("200"));
  const size_t rows = f.d.IMP07.size();
  RECALC_RV(f.d);
  EXPECT_EQ(f.d.IMP07.size(), rows);
}

}  // namespace


namespace {

// The tax withheld under Law 11.033 reaches the summary once: in line 48 through the gains
// totals, not again in line 47, so the cash-flow check counts it once among the taxes paid.
TEST(VariableIncome, LawWithholdingCountedOnceAmongTheTaxesPaid) {
  Fixture f;
  f.income("J", "50000");
  RvStatement c = ZER_RENVAR('1');
  RV_TYPE(c, 1, 2, D("10000"));  // tax 1500
  RV_TYPE(c, 24, 2, D("40"));
  RV_TYPE(c, 28, 3, D("1460"));
  GRAVA_RV(f.d, c);
  RECALC_RV(f.d);
  CALC_GRV(f.d);
  kardo::gains::recompute(f.d);
  EXPECT_EQ(f.d.vars.I13_47, D("1460"));
  EXPECT_EQ(f.d.vars.I13_48, D("40"));
  f.recompute();
  EXPECT_EQ(f.calc.cash_flow().DESPESA, f.d.vars.I13_35 + D("1460") + D("40"));
}

}  // namespace
