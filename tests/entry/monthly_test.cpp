// The monthly values window run headless: months typed into reais, the dollar column shown
// and typed after Alt+L, the domestic employee's columns, the last month of a final
// declaration and Alt+B completing the line's amount.
#include "entry/monthly.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "term/headless.h"

namespace kardo::entry {
namespace {

using base::Decimal;

class MonthlyTest : public ::testing::Test {
 protected:
  Decimal run(std::string_view keys, const MonthlyOptions& o = {}) {
    h.keys(keys);
    return VALORES_MENSAIS(ui, months, o);
  }
  bool showed(std::string_view utf8) const {
    for (const auto& b : h.boxes())
      for (const auto& l : b.lines)
        if (base::cp850_to_utf8(l).find(utf8) != std::string::npos) return true;
    return false;
  }
  static Decimal dec(const char* text) { return *Decimal::parse(text); }

  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::FixedClock clock{base::Date(2019, 4, 10), 10, 0, 0};
  ui::Ui ui{terminal, clock};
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
  EXPECT_TRUE(showed("Digite o valor na coluna E-Social"));
  EXPECT_TRUE(h.shown().shows(" Patronal"));
}

TEST_F(MonthlyTest, FinalDeclarationStopsAtItsMonthAndAltBCompletesTheAmount) {
  MonthlyOptions o;
  o.last_month = 3;
  o.line_amount = dec("1000");
  // April refused with the month named; March takes what January lacks to reach 1000.
  EXPECT_EQ(run("3 0 0 Enter Down Down Down 5 Enter Enter Up Alt+B Esc", o), dec("1000"));
  EXPECT_TRUE(showed("ou pagamentos é o mês 3"));
  EXPECT_EQ(months[3], Decimal());
  EXPECT_EQ(months[2], dec("700"));
  // Alt+B after the last month of a final declaration puts nothing there.
  months = {};
  EXPECT_EQ(run("Down Down Down Down Alt+B Esc", o), Decimal());
}

}  // namespace
}  // namespace kardo::entry
