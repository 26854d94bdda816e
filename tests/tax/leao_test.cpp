// Carnê-leão: the monthly table at its bounds, the dependants' deduction, the inverse
// computation, the late-payment column, the modes and the summary lines.
#include "tax/leao.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "fixture.h"

using kardo::base::Date;
using kardo::base::Decimal;
using namespace kardo::base::literals;
using namespace kardo::tax;
using kardo::tax::testing::D;
using kardo::tax::testing::Fixture;

namespace {

// UFIRM rates of a few months (percent), enough to cross the turn of the year.
kardo::darf::SelicTable rates() {
  kardo::darf::SelicTable t;
  const std::pair<kardo::darf::YearMonth, const char*> rows[] = {
      {{2018, 1}, "0.58"}, {{2018, 2}, "0.47"}, {{2018, 3}, "0.53"}, {{2018, 4}, "0.52"},
      {{2018, 10}, "0.54"}, {{2018, 11}, "0.49"}, {{2018, 12}, "0.49"}, {{2019, 1}, "0.54"},
      {{2019, 2}, "0.49"}, {{2019, 3}, "0.47"}};
  for (const auto& [m, r] : rows) t.rows.push_back({m, D(r)});
  return t;
}

struct LeaoFixture : Fixture {
  Date payment{2019, 3, 29};
  CarneLeao leao{d, op, rates(), payment};
  kardo::store::imp02::Record& line(const char* kind, int month, const char* value, const char* person = "") {
    kardo::store::imp02::Record r;
    r.CPF = d.vars.CPF;
    r.I1_1 = kind;
    r.I1_11 = *person ? "N" : "S";
    r.I1_8 = person;
    *month_field(r, month) = D(value);
    r.I1_4 = D(value);
    d.IMP02.push_back(r);
    return d.IMP02.back();
  }
  static Decimal* month_field(kardo::store::imp02::Record& r, int month) {
    Decimal* f[12] = {&r.I1_401, &r.I1_402, &r.I1_403, &r.I1_404, &r.I1_405, &r.I1_406,
                      &r.I1_407, &r.I1_408, &r.I1_409, &r.I1_410, &r.I1_411, &r.I1_412};
    return f[month - 1];
  }
  Decimal holder(int column, int month) { return CarneLeao::cell(leao.record(""), column, month); }
};

TEST(CarneLeao, MonthlyTableAtEveryBracketBound) {
  struct Case {
    const char *base, *tax;
  };
  const Case cases[] = {
      {"1903.98", "0"},      {"1903.99", "0"},      {"1904.00", "0"},      {"2826.65", "69.19"},
      {"2826.66", "69.19"},  {"2826.67", "69.20"},  {"3751.05", "207.85"}, {"3751.06", "207.85"},
      {"3751.07", "207.86"}, {"4664.68", "413.42"}, {"4664.69", "413.42"}, {"10000", "1880.64"},
  };
  for (const Case& c : cases) EXPECT_EQ(CALC_IMPOS(MONTHLY, D(c.base)), D(c.tax)) << c.base;
}

TEST(CarneLeao, DependantsDeductionOnlyWhenTheMonthsIncomeReachesIt) {
  LeaoFixture f;
  f.family(3);  // one dependant
  f.line("F", 3, "3000.00");
  f.line("F", 4, "150.00");
  f.leao.FDE_LEAO("");
  EXPECT_EQ(f.holder(LEAO_DEDUCTIONS, 3), D("189.59"));
  EXPECT_EQ(f.holder(LEAO_DUE, 3), D("67.98"));
  EXPECT_EQ(f.holder(LEAO_DEDUCTIONS, 4), Decimal());
  EXPECT_EQ(f.holder(LEAO_DUE, 4), Decimal());
  EXPECT_EQ(f.holder(LEAO_DEDUCTIONS, 13), D("189.59"));
  EXPECT_EQ(f.d.vars.I2_603, D("67.98"));  // the holder's matrix follows in the variables
  EXPECT_EQ(f.d.vars.I13_03, D("3150"));
}

TEST(CarneLeao, InverseComputationOfModeFour) {
  LeaoFixture f;
  f.d.vars.CAL_AUTO = 4;
  ASSERT_TRUE(f.leao.type("", LEAO_PAID, 5, D("100.00")));
  EXPECT_EQ(f.holder(LEAO_INCOME, 5), D("3032.00"));
  EXPECT_EQ(f.holder(LEAO_DUE, 5), D("100.00"));
  // With deductions, the base found still gives back the tax paid.
  ASSERT_TRUE(f.leao.type("", LEAO_BOOK, 6, D("500")));
  ASSERT_TRUE(f.leao.type("", LEAO_PAID, 6, D("700")));
  EXPECT_EQ(f.holder(LEAO_DUE, 6).rounded(0), D("700"));
  // Nothing paid finds no income for the month.
  ASSERT_TRUE(f.leao.type("", LEAO_PAID, 5, Decimal()));
  EXPECT_EQ(f.holder(LEAO_INCOME, 5), Decimal());
  EXPECT_EQ(f.holder(LEAO_DUE, 5), Decimal());
  // Mode 4 counts only what was paid.
  f.recompute();
  EXPECT_EQ(f.d.vars.I13_29, D("700"));
}

TEST(CarneLeao, LatePaymentFineAndInterestAcrossMonthsAndTheTurnOfTheYear) {
  struct Case {
    int month;
    int py, pm, pd;  // payment date
    const char* corrected;
  };
  // 100.00 due each time, nothing paid.
  const Case cases[] = {
      // January: due 28/02/2018; paid 29/03/2019: fine 20 %, interest 1 % + March 2018 … February 2019.
      {1, 2019, 3, 29, "124.60"},
      // October: due 30/11/2018; paid 10/12/2018: 8 days from 03/12 → 2.64 %, interest 1 %.
      {10, 2018, 12, 10, "103.64"},
      // November: due 28/12/2018; the fine starts on 02/01/2019; paid 04/01/2019: 3 days, 1 %.
      {11, 2019, 1, 4, "101.99"},
      // Paid on the due date: no fine, no interest.
      {11, 2018, 12, 28, "100.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    Fixture f;
    CarneLeao leao{f.d, f.op, rates(), Date(c.py, c.pm, c.pd)};
    f.d.vars.CAL_AUTO = 2;
    // A base whose tax is exactly 100.00.
    ASSERT_TRUE(leao.type("", LEAO_INCOME, c.month, D("3032.00")));
    auto& r = leao.record("");
    ASSERT_EQ(CarneLeao::cell(r, LEAO_DUE, c.month), D("100"));
    EXPECT_EQ(CarneLeao::cell(r, LEAO_CORRECTED, c.month), D(c.corrected));
    EXPECT_EQ(CarneLeao::cell(r, LEAO_CORRECTED, 13), D(c.corrected));
  }
}

TEST(CarneLeao, PaidOrLargerOfPaidAndDueOnLine29) {
  LeaoFixture f;
  f.d.vars.CAL_AUTO = 2;
  auto& r = f.leao.record("");
  CarneLeao::set(r, LEAO_PAID, 1, D("50.00"));
  CarneLeao::set(r, LEAO_PAID, 2, D("80.00"));
  f.leao.type("", LEAO_INCOME, 1, D("2810.41"));  // due 67.98
  f.leao.type("", LEAO_INCOME, 2, D("2697.32"));  // due 59.49
  ASSERT_EQ(f.holder(LEAO_DUE, 1), D("67.98"));
  f.d.vars.SO_REC = false;
  f.calc.CALC_LEAOTOTAL();
  EXPECT_EQ(f.d.vars.I13_29, D("147.98"));
  f.d.vars.SO_REC = true;
  f.calc.CALC_LEAOTOTAL();
  EXPECT_EQ(f.d.vars.I13_29, D("130.00"));
}

TEST(CarneLeao, CashBookModeCountsDatedEntriesInTheirMonth) {
  LeaoFixture f;
  f.d.vars.CAL_AUTO = 3;
  auto& fee = f.line("F", 1, "0");
  fee.I1_4 = D("5000");
  fee.DT_LC = Date(2018, 7, 15);
  auto& cost = f.line("L", 1, "0");
  cost.I1_4 = D("800");
  cost.DT_LC = Date(2018, 7, 20);
  f.line("F", 8, "0").I1_4 = D("999");  // undated: ignored
  f.line("P", 7, "300");                // social security: monthly value
  f.leao.FDE_LEAO("");
  EXPECT_EQ(f.holder(LEAO_INCOME, 7), D("5000"));
  EXPECT_EQ(f.holder(LEAO_BOOK, 7), D("800"));
  EXPECT_EQ(f.holder(LEAO_DEDUCTIONS, 7), D("300"));
  EXPECT_EQ(f.holder(LEAO_INCOME, 8), Decimal());
  EXPECT_EQ(f.d.vars.I13_18, D("800"));
  EXPECT_EQ(f.d.vars.CARNEINSS, D("300"));
}

TEST(CarneLeao, DependantsMatrixFeedsTheDependantsLines) {
  LeaoFixture f;
  f.line("F", 2, "4000", "98765432100");
  f.line("E", 2, "1000", "98765432100");
  f.leao.recompute();
  ASSERT_EQ(f.d.IMP12.size(), 1u);  // no empty record for the holder
  const auto& dep = f.leao.record("98765432100");
  EXPECT_EQ(CarneLeao::cell(dep, LEAO_DUE, 2), CALC_IMPOS(MONTHLY, D("5000")));
  EXPECT_EQ(f.d.vars.I13_04, D("4000"));
  EXPECT_EQ(f.d.vars.I13_50, D("1000"));
  EXPECT_EQ(f.d.vars.I13_03, Decimal());
}

TEST(CarneLeao, ColumnFiveSplitIntoDependantsAndSocialSecurity) {
  LeaoFixture f;
  f.d.vars.CAL_AUTO = 2;
  f.family(3);
  f.family(3);  // two dependants: 379.18 a month
  f.op.answer("S");
  f.leao.type("", LEAO_DEDUCTIONS, 1, D("500"));  // 120.82 of it is social security
  f.op.answer("N");
  f.leao.type("", LEAO_DEDUCTIONS, 2, D("600"));  // refused as social security: the dependants only
  f.leao.type("", LEAO_DEDUCTIONS, 3, D("379.18"));
  EXPECT_EQ(f.holder(LEAO_DEDUCTIONS, 2), D("379.18"));
  EXPECT_EQ(f.d.vars.CARNEINSS, D("120.82"));
  // A dependant's social security typed here is refused.
  f.leao.type("11122233344", LEAO_DEDUCTIONS, 1, D("100"));
  EXPECT_EQ(CarneLeao::cell(f.leao.record("11122233344"), LEAO_DEDUCTIONS, 1), Decimal());
  EXPECT_TRUE(f.op.showed("modo Individual"));
}

TEST(CarneLeao, TypeLetterChecks) {
  LeaoFixture f;
  auto& a = f.line("F", 1, "100");
  a.I1_41 = "X";
  EXPECT_FALSE(f.leao.CHECK_LETRA(0));
  a.I1_41 = "T";
  EXPECT_TRUE(f.leao.CHECK_LETRA(0));
  EXPECT_TRUE(f.op.showed("Para Trabalho Autônomo é necessário ter o CPF do pagador"_cp));
  a.I1_41 = "A";
  a.I1_3 = "111.111.111-11";
  a.I1_40 = "22222222222";
  EXPECT_TRUE(f.leao.CHECK_LETRA(0));
  EXPECT_TRUE(f.op.showed("e nem preenchido o CPF do Beneficiário"_cp));
  EXPECT_FALSE(f.leao.CHECK_TIPO_PF("X"));
  f.d.vars.CAL_AUTO = 2;
  f.d.vars.CODAT = "11";
  f.d.vars.CDPRO = "225";
  EXPECT_TRUE(f.leao.CHECK_TIPO_PF("T"));
  EXPECT_EQ(f.d.vars.TIPO_PF, "T");
  EXPECT_TRUE(f.op.showed("Profisionais Liberais"));
}

}  // namespace
