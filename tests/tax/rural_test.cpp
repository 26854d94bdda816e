// The rural-activity annex: result lines with and without the 20 % option, loss compensation,
// the cash book spread by share, land tax, herd balances, debts, both locations combined.
#include "tax/rural.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "fixture.h"

using kardo::base::Date;
using namespace kardo::base::literals;
using kardo::base::Decimal;
using namespace kardo::tax;
using kardo::tax::testing::D;
using kardo::tax::testing::Fixture;

namespace {

struct RuralFixture : Fixture {
  Rural rural{d, op, D("3.8748")};
  RuralFixture() {
    d.vars.TEMRURAL = "S";
    d.vars.ATV_BRASIL = "S";
  }
  void months(const char* receipts, const char* expenses) {
    auto& t = rural.totals();
    t.SO_TOTAL = true;
    t.I3_01OR = D(receipts);
    t.I3_01OD = D(expenses);
  }
  kardo::store::imp16::Record& property(const char* share) {
    kardo::store::imp16::Record p;
    p.I2R_04 = D(share);
    d.IMP16.push_back(p);
    return d.IMP16.back();
  }
  void entry(int month, const char* kind, const char* value, int property = 0, const char* itr = "N") {
    kardo::store::imp19::Record e;
    e.DT_LC = Date(2018, month, 10);
    e.TIPOCR = kind;
    e.VALOR = D(value);
    e.NROIMO = property;
    e.TEMITR = itr;
    d.IMP19.push_back(e);
  }
};

TEST(Rural, ResultLinesWithAndWithoutTheOptionAndLossCompensation) {
  struct Case {
    const char *receipts, *expenses, *offered, *option, *advance, *delivered;
    const char *I4R_03, *I4R_05, *I4R_06, *I4R_07, *I5_08, *I6_10, *loss;
  };
  const Case cases[] = {
      // Result above the losses offered: all compensated, nothing carried.
      {"100000", "60000", "10000", "N", "0", "0", "40000", "10000", "20000", "30000", "0", "10000", "0"},
      // Result below the losses offered: the positive result compensated, the rest carried.
      {"100000", "90000", "25000", "N", "0", "0", "10000", "10000", "20000", "0", "15000", "10000", "0"},
      // Negative result: nothing compensated, losses offered plus the year's loss carried.
      {"50000", "80000", "5000", "N", "0", "0", "-30000", "0", "10000", "0", "35000", "0", "30000"},
      // 20 % option: taxable 20 % of receipts even above result I; nothing compensated or carried.
      {"100000", "10000", "25000", "S", "0", "0", "90000", "0", "20000", "20000", "0", "70000", "0"},
      // Option with a negative result: the year's loss is the negative result.
      {"10000", "30000", "0", "S", "0", "0", "-20000", "0", "2000", "2000", "0", "0", "20000"},
      // Advances received and products delivered against earlier advances.
      {"100000", "60000", "0", "N", "5000", "8000", "40000", "0", "20000", "40000", "0", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.receipts) + " " + c.expenses + " " + c.option);
    RuralFixture f;
    f.months(c.receipts, c.expenses);
    auto& t = f.rural.totals();
    t.I4R_04 = D(c.offered);
    t.OPT_20 = c.option;
    t.I5_09 = D(c.advance);
    t.I5_10 = D(c.delivered);
    f.rural.recompute();
    EXPECT_EQ(t.I4R_03, D(c.I4R_03));
    EXPECT_EQ(t.I4R_05, D(c.I4R_05));
    EXPECT_EQ(t.I4R_06, D(c.I4R_06));
    EXPECT_EQ(t.I4R_07, D(c.I4R_07));
    EXPECT_EQ(t.I5_08, D(c.I5_08));
    EXPECT_EQ(t.I6_10, D(c.I6_10));
    EXPECT_EQ(t.I4R_04, D(c.offered));
    EXPECT_EQ(f.d.vars.I13_07, D(c.I4R_07));
    EXPECT_EQ(f.d.vars.I3_11, D(c.I6_10));
    EXPECT_EQ(f.d.vars.PREJU_BR, D(c.loss));
  }
}

TEST(Rural, ResultWithoutCompensationIsComputedOnACopy) {
  RuralFixture f;
  f.months("100000", "60000");
  auto& t = f.rural.totals();
  t.I4R_04 = D("10000");
  f.rural.recompute();
  const RuralResult r = f.rural.PREJ_RUR();
  EXPECT_EQ(r.I4R_07, D("40000"));
  EXPECT_EQ(r.I4R_05, Decimal());
  EXPECT_EQ(t.I4R_04, D("10000"));  // the typed losses stay
  EXPECT_EQ(t.I4R_07, D("30000"));
  EXPECT_EQ(f.d.vars.I13_07, D("30000"));
}

TEST(Rural, CashBookCountsByShareAndLandTaxGoesToItsProperty) {
  RuralFixture f;
  f.rural.totals().SO_TOTAL = false;
  f.property("50");
  f.property("100");
  f.entry(3, "C", "1000.00", 1);         // half of it
  f.entry(3, "C", "200.00", 0);          // no property: whole
  f.entry(3, "C", "300.00", 9);          // beyond the list: whole
  f.entry(3, "D", "100.01", 1, "S");     // land tax of property 1, by its share
  f.entry(4, "D", "700.00", 2);          // an expense that is not land tax
  f.entry(12, "D", "900.00", 0);
  kardo::store::imp19::Record undated;
  undated.TIPOCR = "C";
  undated.VALOR = D("5000");
  f.d.IMP19.push_back(undated);
  f.rural.recompute();
  const auto& t = f.rural.totals();
  EXPECT_EQ(t.I3_03OR, D("1000.00"));
  EXPECT_EQ(t.I3_03OD, D("50.01"));  // 50.005 shown with two decimals
  EXPECT_EQ(t.I3_04OD, D("700"));
  EXPECT_EQ(t.I3_12OD, D("900"));
  EXPECT_EQ(t.I4R_01, D("1000"));
  EXPECT_EQ(t.I4R_02, D("1650.01"));
  EXPECT_EQ(f.d.IMP16[0].VALITR, D("50.01"));
  EXPECT_EQ(f.d.IMP16[1].VALITR, Decimal());
  // April's expenses exceed its receipts; December's are not marked.
  auto marks = f.rural.marks();
  EXPECT_FALSE(marks[2]);
  EXPECT_TRUE(marks[3]);
  EXPECT_FALSE(marks[11]);
}

TEST(Rural, TotalsModeKeepsTypedMonthsAndLandTax) {
  RuralFixture f;
  f.months("5000", "1000");
  f.property("100").VALITR = D("123.45");
  f.entry(1, "C", "99999", 0);
  f.rural.recompute();
  EXPECT_EQ(f.rural.totals().I4R_01, D("5000"));
  EXPECT_EQ(f.d.IMP16[0].VALITR, D("123.45"));
}

TEST(Rural, HerdCountLeavingANegativeFinalStockIsRefusedAndNotStored) {
  RuralFixture f;
  ASSERT_TRUE(f.rural.HERD(HERD_INITIAL, HERD_B, 100));
  ASSERT_TRUE(f.rural.HERD(HERD_BIRTHS, HERD_B, 20));
  ASSERT_TRUE(f.rural.HERD(HERD_CONSUMPTION, HERD_B, 30));
  EXPECT_FALSE(f.rural.HERD(HERD_SALES, HERD_B, 91));
  EXPECT_TRUE(f.op.showed("Estoque Final negativo"));
  EXPECT_EQ(f.rural.herd(HERD_SALES, HERD_B), 0);
  EXPECT_TRUE(f.rural.HERD(HERD_SALES, HERD_B, 90));
  EXPECT_EQ(f.rural.figures().I7_T[HERD_B], 0);
  // Lowering the initial stock under what left is refused as well.
  EXPECT_FALSE(f.rural.HERD(HERD_INITIAL, HERD_B, 99));
  EXPECT_EQ(f.rural.herd(HERD_INITIAL, HERD_B), 100);
  // Another species is independent.
  EXPECT_FALSE(f.rural.HERD(HERD_CONSUMPTION, HERD_S, 1));
  EXPECT_TRUE(f.rural.HERD(HERD_INITIAL, HERD_V1, 7));
  EXPECT_EQ(f.rural.figures().I7_T[HERD_V1], 7);
}

TEST(Rural, DebtsGiveAmortisationOrNewLoansAcrossBothLocations) {
  RuralFixture f;
  f.months("0", "0");
  kardo::store::imp18::Record debt;
  debt.I9R_2 = D("10000");
  debt.I9R_3 = D("4000");
  f.d.IMP18.push_back(debt);
  f.rural.recompute();
  EXPECT_EQ(f.d.vars.AMORUR, D("6000"));
  EXPECT_EQ(f.d.vars.EMPRUR, Decimal());
  // The other location took new loans of 9000: the combined change is a new loan of 3000.
  f.d.vars.DIVAD_EX = D("9000");
  f.rural.recompute();
  EXPECT_EQ(f.d.vars.AMORUR, Decimal());
  EXPECT_EQ(f.d.vars.EMPRUR, D("3000"));
}

TEST(Rural, AbroadPropertiesInDollarsAndBothLocationsCombined) {
  RuralFixture f;
  f.d.vars.ATV_BRASIL = "N";
  f.property("100");
  f.property("100");
  auto& p = f.d.IMP16[0];
  p.RECEXT = D("10000");
  p.DESEXT = D("4000");
  p.VALUSE = D("2.00");
  auto& zero = f.d.IMP16[1];  // a zero rate gives 0, never an infinity
  zero.RECEXT = D("5000");
  zero.VALUSE = Decimal();
  f.d.vars.TRIB_BR = D("1500");    // the Brazilian activity, stored with the register
  f.d.vars.NTRIB_BR = D("100");
  f.d.vars.PREJU_BR = D("700");
  f.rural.recompute();
  EXPECT_EQ(p.RESUS, D("3000"));
  EXPECT_EQ(p.OPC20US, D("1000"));
  EXPECT_EQ(p.OPC20RS, D("3874.80"));
  EXPECT_EQ(zero.RESUS, Decimal());
  EXPECT_EQ(zero.OPC20RS, Decimal());
  const auto& t = f.rural.totals();
  EXPECT_EQ(t.ATV_BRASIL, "N");
  EXPECT_EQ(t.I4R_01, D("3000"));
  EXPECT_EQ(t.I4R_03, D("11624.40"));
  EXPECT_EQ(t.I4R_06, D("3874.80"));
  EXPECT_EQ(f.d.vars.TRIB_EX, D("11624.40"));
  EXPECT_EQ(f.d.vars.I13_07, D("13124.40"));
  EXPECT_EQ(f.d.vars.I3_11, D("100"));
  EXPECT_EQ(f.d.vars.PREJRUR, D("700"));
}

TEST(Rural, AdvancesReduceTheLossOfTheWealthBalance) {
  RuralFixture f;
  f.months("10000", "30000");
  f.rural.totals().I5_09 = D("5000");
  f.rural.recompute();
  EXPECT_EQ(f.d.vars.PREJRUR, D("15000"));
  f.rural.totals().I5_09 = D("25000");
  f.rural.recompute();
  EXPECT_EQ(f.d.vars.PREJRUR, Decimal());
}

TEST(Rural, NoAnnexClearsTheRuralFigures) {
  RuralFixture f;
  f.months("100000", "0");
  f.rural.recompute();
  ASSERT_EQ(f.d.vars.I13_07, D("100000"));
  f.d.vars.TEMRURAL = "N";
  f.rural.recompute();
  EXPECT_EQ(f.d.vars.I13_07, Decimal());
  EXPECT_EQ(f.d.vars.TRIB_BR, Decimal());
}

TEST(Rural, HerdFieldCodes) {
  EXPECT_EQ(Rural::herd_field("1B"), (std::pair{HERD_INITIAL, HERD_B}));
  EXPECT_EQ(Rural::herd_field("5V1"), (std::pair{HERD_SALES, HERD_V1}));
  EXPECT_EQ(Rural::herd_field("4A"), (std::pair{HERD_CONSUMPTION, HERD_A}));
  EXPECT_FALSE(Rural::herd_field("6B"));
  EXPECT_FALSE(Rural::herd_field("1V"));
  EXPECT_FALSE(Rural::herd_field(""));
}

TEST(Rural, ShareAboveAHundredIsRefused) {
  EXPECT_TRUE(Rural::check_share(D("100.01")).has_value());
  EXPECT_FALSE(Rural::check_share(D("100")).has_value());
}

}  // namespace

namespace {

TEST(Rural, OptionAnswersWarnRecomputeOrAsk) {
  RuralFixture f;
  f.months("100000", "10000");
  f.rural.recompute();
  ASSERT_EQ(f.d.vars.I13_07, D("90000"));
  EXPECT_EQ(f.rural.OPTOU20("S"), "S");
  EXPECT_TRUE(f.op.showed("perda do direito a compensação total do prejuízo!"_cp));
  EXPECT_EQ(f.d.vars.I13_07, D("20000"));
  f.op.answer("N");
  EXPECT_EQ(f.rural.OPTOU20("X"), "N");  // another answer asks the question
  EXPECT_EQ(f.rural.totals().OPT_20, "N");
  EXPECT_EQ(f.d.vars.I13_07, D("90000"));
  EXPECT_EQ(f.op.pending_answers(), 0u);
}

}  // namespace
