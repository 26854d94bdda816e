#include "darf/late.h"

#include <gtest/gtest.h>

namespace kardo::darf {
namespace {

using base::Date;
using base::Decimal;

Decimal dec(const char* s) { return *Decimal::parse(s); }

TEST(BusinessDays, NextBusinessDaySkipsWeekendsAndTheTurnOfTheYear) {
  struct Case { Date from, expected; } cases[] = {
      {{2018, 12, 28}, {2019, 1, 2}},   // Friday: 31/12 and 01/01 closed
      {{2018, 12, 30}, {2019, 1, 2}},
      {{2019, 12, 30}, {2020, 1, 2}},   // any year
      {{2021, 12, 30}, {2022, 1, 3}},   // 02/01/2022 is a Sunday
      {{2019, 11, 29}, {2019, 12, 2}},  // Friday → Monday
      {{2019, 5, 14}, {2019, 5, 15}},
  };
  for (const Case& c : cases) EXPECT_EQ(PROX_DIA(c.from), c.expected) << c.from.DTOC();
}

TEST(BusinessDays, DueDateOfEveryMonthOf2018) {
  const Date expected[12] = {{2018, 2, 28}, {2018, 3, 30}, {2018, 4, 30}, {2018, 5, 31},
                             {2018, 6, 29}, {2018, 7, 31}, {2018, 8, 31}, {2018, 9, 28},
                             {2018, 10, 31}, {2018, 11, 30}, {2018, 12, 28}, {2019, 1, 31}};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(ULTIMO_DIA(m, 2018), expected[m - 1]) << m;
  // Saturday 30/11/2019 → Friday 29/11; January of the current year through month 0.
  EXPECT_EQ(ULTIMO_DIA(10, 2019), Date(2019, 11, 29));
  EXPECT_EQ(ULTIMO_DIA(0, 2019), Date(2019, 1, 31));
  // 31/12/2017 is a Sunday: the last business day is Friday 29/12.
  EXPECT_EQ(ULTIMO_DIA(11, 2017), Date(2017, 12, 29));
}

TEST(BusinessDays, TheEightQuotasOf2019AreTheLastBusinessDaysOfAprilToNovember) {
  const Date quotas[8] = {{2019, 4, 30}, {2019, 5, 31}, {2019, 6, 28}, {2019, 7, 31},
                          {2019, 8, 30}, {2019, 9, 30}, {2019, 10, 31}, {2019, 11, 29}};
  for (int q = 0; q < 8; ++q) EXPECT_EQ(last_business_day(4 + q, 2019), quotas[q]) << q + 1;
}

TEST(BusinessDays, PeriodDateAndPaymentDay) {
  EXPECT_EQ(MES_ANTER(12), Date(2018, 12, 28));
  EXPECT_EQ(MES_ANTER(9), Date(2018, 9, 28));
  EXPECT_EQ(MES_ANTER(1), Date(2018, 1, 31));
  EXPECT_EQ(payment_day(Date(2019, 6, 2)), Date(2019, 6, 3));  // Sunday → Monday
  EXPECT_EQ(payment_day(Date(2019, 6, 1)), Date(2019, 6, 3));  // Saturday → Monday
  EXPECT_EQ(payment_day(Date(2019, 6, 4)), Date(2019, 6, 4));
}

TEST(LatePayment, FineIsOneRuleOf033PercentADayUpTo20) {
  struct Case { Date due, paid; const char* percent; } cases[] = {
      {{2019, 5, 31}, {2019, 5, 31}, "0"},       // on the day
      {{2019, 5, 31}, {2019, 6, 1}, "0"},        // Saturday, before the first business day
      {{2019, 5, 31}, {2019, 6, 3}, "0.33"},     // Friday's due paid on Monday: one day
      {{2019, 5, 31}, {2019, 6, 4}, "0.66"},
      {{2019, 1, 31}, {2019, 4, 1}, "19.80"},    // 60 days, more than two months: no jump to 20
      {{2019, 1, 31}, {2019, 4, 2}, "20"},       // 61 days
      {{2018, 2, 28}, {2019, 4, 30}, "20"},
      {{2019, 5, 31}, {}, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(fine_percent(c.due, c.paid), dec(c.percent)) << c.paid.DTOC();
}

SelicTable fixture_rates() {
  SelicTable t;
  const char* rates[] = {"0.54", "0.49", "0.47", "0.52", "0.54", "0.47", "0.54", "0.57", "0.46", "0.54", "0.49", "0.49",
                         "0.54", "0.49", "0.47", "0.52", "0.54", "0.47"};
  for (int i = 0; i < 18; ++i) t.rows.push_back({{2018 + i / 12, 1 + i % 12}, dec(rates[i])});
  return t;  // January 2018 … June 2019
}

TEST(LatePayment, CalcjuQuotasAndMonthlyTaxes) {
  const SelicTable t = fixture_rates();
  // Quota 1 on time: nothing added.
  Charges c = CALCJU(t, dec("1000"), {2019, 4, 30}, {2019, 4, 30}, InterestFrom::DueMonth);
  EXPECT_EQ(c.total, dec("1000"));
  EXPECT_TRUE(c.interest_percent.is_zero());
  // Quota 2 paid in May on time: 1 %; quota 3 paid in June: May's rate + 1 %.
  c = CALCJU(t, dec("1000"), {2019, 5, 31}, {2019, 5, 20}, InterestFrom::April);
  EXPECT_EQ(c.interest_percent, dec("1"));
  EXPECT_EQ(c.total, dec("1010"));
  c = CALCJU(t, dec("1000"), {2019, 6, 28}, {2019, 6, 10}, InterestFrom::April);
  EXPECT_EQ(c.interest_percent, dec("1.54"));
  EXPECT_TRUE(c.fine.is_zero());
  // November's carnê-leão (due 28/12/2018) paid 02/04/2019: 20 % fine; Jan … Mar rates + 1 %.
  c = CALCJU(t, dec("333.33"), ULTIMO_DIA(11, 2018), {2019, 4, 2}, InterestFrom::DueMonth);
  EXPECT_EQ(c.fine_percent, dec("20"));
  EXPECT_EQ(c.fine, dec("66.66"));
  EXPECT_EQ(c.interest_percent, dec("2.50"));
  EXPECT_EQ(c.interest, dec("8.33"));  // 8.33325 truncated
  EXPECT_EQ(c.total, dec("408.32"));
  // No interest or fine where the slip carries none.
  c = CALCJU(t, dec("500"), {2019, 4, 30}, {2019, 9, 2}, InterestFrom::None);
  EXPECT_EQ(c.total, dec("500"));
}

TEST(LatePayment, StaleRatesAreFlagged) {
  const SelicTable t = fixture_rates();
  Charges c = CALCJU(t, dec("100"), {2019, 5, 31}, {2019, 12, 2}, InterestFrom::DueMonth, {2019, 11});
  EXPECT_TRUE(c.selic_outdated);
  EXPECT_EQ(c.interest_percent, dec("1.47"));  // June's rate only, plus the month of payment
}

}  // namespace
}  // namespace kardo::darf

namespace kardo::darf {
namespace {

TEST(SelicTable, TheMonthTheEditorProposes) {
  SelicTable t;
  EXPECT_EQ(month_to_edit(t, 2019), (YearMonth{2019, 1}));
  t.rows = {{{2019, 3}, base::Decimal::of(47, 2)}, {{2019, 4}, base::Decimal::of(52, 2)}};
  EXPECT_EQ(month_to_edit(t, 2019), (YearMonth{2019, 4}));  // the last month with a rate
  t.rows.push_back({{2019, 5}, base::Decimal()});
  t.rows.push_back({{2019, 6}, base::Decimal()});
  EXPECT_EQ(month_to_edit(t, 2019), (YearMonth{2019, 5}));  // the first month without one
  EXPECT_EQ(rate_of(t, {2019, 4}), base::Decimal::of(52, 2));
  EXPECT_EQ(rate_of(t, {2020, 1}), base::Decimal(1));
}

}  // namespace
}  // namespace kardo::darf
