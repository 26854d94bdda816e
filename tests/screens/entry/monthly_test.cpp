// The monthly values window run headless: months typed into reais, the dollar column shown
// and typed after Alt+L, the domestic employee's columns, the last month of a final
// declaration and Alt+B completing the line's amount.
#include "screens/entry/monthly.h"

#include <gtest/gtest.h>

#include "support/screen_session.h"

namespace kardo::entry {
namespace {

using base::Decimal;

class MonthlyTest : public testing_support::HeadlessScreen {
 protected:
  MonthlyTest() : HeadlessScreen(base::Date(2019, 4, 10)) {}
  Decimal run(std::string_view keys, const MonthlyOptions& o = {}) {
    h.keys(keys);
    return VALORES_MENSAIS(ui, months, o);
  }
  static Decimal dec(const char* text) { return *Decimal::parse(text); }

  std::array<Decimal, 12> months{};
};

TEST_F(MonthlyTest, RealsTypedAndDollarsShownOrTypedAfterAltL) {
  // January 100 (÷ 3.3182 = 30.136… shown 30,13); February typed as 10 dollars after Alt+L
  // (× 3.1963 = 31.963 → 31.96 reais).
  EXPECT_EQ(run("1 0 0 Enter Down Alt+L 1 0 Enter Esc"), dec("131.96"));
  EXPECT_EQ(months[0], dec("100"));
  EXPECT_EQ(months[1], dec("31.96"));
  EXPECT_TRUE(h.shown().shows("30,13"));
  EXPECT_TRUE(h.shown().shows("Valores Mensais - Alt B busca valor - Alt L Libera a Coluna Dolar"));
  // Without Alt+L the dollar column cannot be typed: the value stays.
  EXPECT_EQ(run("Right 5 Enter Esc"), dec("131.96"));
}

TEST_F(MonthlyTest, DomesticEmployeeColumnsAddTheEmployersShare) {
  MonthlyOptions o;
  o.employer = true;
  // 1000 of e-Social gives 314.28 of employer's share (31.4286 % cut to cents); the second
  // column refuses typing with its message.
  EXPECT_EQ(run("1 0 0 0 Enter Right 5 Enter Esc", o), dec("1314.28"));
  EXPECT_TRUE(h.shown().shows("314,28"));
  EXPECT_TRUE(boxed("Digite o valor na coluna E-Social"));
  EXPECT_TRUE(h.shown().shows(" Patronal"));
}

TEST_F(MonthlyTest, FinalDeclarationStopsAtItsMonthAndAltBCompletesTheAmount) {
  MonthlyOptions o;
  o.last_month = 3;
  o.line_amount = dec("1000");
  // April refused with the month named; March takes what January lacks to reach 1000.
  EXPECT_EQ(run("3 0 0 Enter Down Down Down 5 Enter Enter Up Alt+B Esc", o), dec("1000"));
  EXPECT_TRUE(boxed("ou pagamentos é o mês 3"));
  EXPECT_EQ(months[3], Decimal());
  EXPECT_EQ(months[2], dec("700"));
  // Alt+B after the last month of a final declaration puts nothing there.
  months = {};
  EXPECT_EQ(run("Down Down Down Down Alt+B Esc", o), Decimal());
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

// The reais/dollar converter: each row converts at the month's rate; whichever of reais or
// dollars was typed last is kept when the month changes; Esc gives nothing back.
TEST_F(MonthlyTest, ConverterBetweenReaisAndDollars) {
  struct Case {
    const char* name;
    const char* start;  // the field's value
    int month;
    const char* keys;
    const char* reais;  // returned; "" = nothing (Esc)
    const char* shown;  // on the screen or in a box; "" = not looked at
  };
  const Case cases[] = {
      // 1,000.00 in March (3.2208): 310.48 dollars shown, the reais kept.
      {"reais kept", "1000", 3, "Enter Enter Enter", "1000", "310,48"},
      // 100 dollars in January (3.3182) → 331.82 reais.
      {"dollars typed", "0", 1, "Enter 1 0 0 Enter Enter", "331.82", "331,82"},
      // Dollars typed, then the month changed to December (3.7924): reais follow the dollars.
      {"dollars then month", "0", 1, "Enter 1 0 0 Enter 1 2 Enter", "379.24", ""},
      // Reais typed, then October: the reais stay as typed.
      {"reais then month", "0", 1, "1 0 0 0 Enter Enter 1 0 Enter", "1000", ""},
      // A month outside 1 … 12 is refused and the cursor stays; Esc abandons.
      {"month refused then Esc", "500", 5, "Enter Enter 1 3 Enter Enter Esc", "", "Informe um mês de 1 a 12."},
  };
  for (const Case& t : cases) {
    h.keys(t.keys);
    const std::optional<Decimal> got = CONVERSOR(ui, dec(t.start), t.month);
    if (*t.reais)
      EXPECT_EQ(got, std::optional<Decimal>(dec(t.reais))) << t.name;
    else
      EXPECT_FALSE(got) << t.name;
    if (*t.shown) {
      EXPECT_TRUE(h.shown().shows(t.shown) || boxed(t.shown)) << t.name;
    }
    EXPECT_EQ(h.pending(), 0u) << t.name;
  }
}

}  // namespace
}  // namespace kardo::entry
