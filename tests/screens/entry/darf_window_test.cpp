// The DARF menu and window driven headless: a late quota with its fine and SELIC interest as
// the window shows them, the payment-date rules, the stale-rates warning, the free slip's
// charges and the quota due dates stored in the data folder.
#include "screens/entry/darf_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/xtext.h"
#include "darf/selic.h"
#include "decl/demo.h"
#include "store/monthly.h"
#include "support/screen_session.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using base::Date;
using base::Decimal;
using namespace base::literals;

class DarfWindowTest : public testing_support::ScreenSession {
 protected:
  DarfWindowTest() : ScreenSession(Date(2019, 3, 10)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_terminal());
    ASSERT_TRUE(darf::store_selic_rate(s, {2019, 5}, Decimal::of(54, 2)));
    d = decl::make_demo_declaration(11, 0);
    d.vars.QTD_QUOTA = Decimal(2);
    d.vars.I13_37 = Decimal(1000);
  }

  decl::ScreenContext c{ui, s, {}, {}};
  decl::Declaration d;
};

TEST_F(DarfWindowTest, LateQuotaShowsTheFineAndInterestOfThePaymentDateTyped) {
  // Quota 1 (due Tuesday 30/04/2019) paid on Sunday 09/06/2019: moved to Monday 10/06, 41 days
  // from Wednesday 01/05 → fine 13.53 %; interest 1 % + May's 0.54 %.
  std::string after_payment;
  h.keys("Enter Enter Enter "                       // 0211, one quota, quota 1
         "Enter 0 9 0 6 2 0 1 9 Enter Enter N");    // keep the due date; Sunday → Monday; not confirmed
  h.when_idle([&](term::HeadlessBackend& b) {
    if (after_payment.empty()) {
      after_payment = screen();  // back in the fields
      b.keys("Esc Esc");        // leave the window, leave the menu
    }
  });
  DARF(c, d);
  EXPECT_TRUE(boxed("O dia lançado para pagamento é um Domingo"));
  for (const char* want : {"10/06/2019", "30/04/2019", "0211", "13,53%", "135,30", "1,54%", "15,40", "1.150,70",
                           "Pagto. da quota 1 de 2 do IRPF/2018"})
    EXPECT_NE(after_payment.find(want), std::string::npos) << want << "\n" << after_payment;
}

TEST_F(DarfWindowTest, FirstLateDayCorrectedForAHolidayCountsTheFineFromIt) {
  // Paid Monday 10/06/2019; 1 May was a bank holiday, so the first late day is 02/05: 40 days,
  // 13.20 % (41 days, 13.53 %, counted from 01/05).
  std::string shown_then;
  h.keys("Enter Enter Enter Enter 1 0 0 6 2 0 1 9 0 2 0 5 2 0 1 9");
  h.when_idle([&](term::HeadlessBackend& b) {
    if (shown_then.empty()) {
      shown_then = screen();
      b.keys("Esc Esc Esc");  // the confirmation, the window, the menu
    }
  });
  DARF(c, d);
  for (const char* want : {"13,20%", "132,00", "02/05/2019", "1.147,40"})
    EXPECT_NE(shown_then.find(want), std::string::npos) << want << "\n" << shown_then;
}

TEST_F(DarfWindowTest, PaymentDateRules) {
  struct Case {
    Date due, typed;
    bool accepted;
    Date kept;
  };
  const Case cases[] = {
      {Date(2019, 4, 30), Date(2019, 6, 10), true, Date(2019, 6, 10)},
      {Date(2019, 4, 30), Date(2019, 6, 9), false, Date(2019, 6, 10)},   // Sunday → Monday
      {Date(2019, 4, 30), Date(2019, 6, 8), false, Date(2019, 6, 10)},   // Saturday → Monday
      {Date(2019, 12, 30), Date(2019, 12, 31), false, Date()},          // before the first business day after
      {Date(2019, 12, 30), Date(2020, 1, 2), true, Date(2020, 1, 2)},
      {Date(2019, 4, 30), Date(2019, 4, 12), true, Date(2019, 4, 12)},   // early
  };
  for (const Case& k : cases) {
    h.keys("Enter");
    const PaymentDate p = VALI_DATA(ui, k.due, k.typed);
    EXPECT_EQ(p.accepted, k.accepted) << k.typed.DTOC();
    EXPECT_EQ(p.date, k.kept) << k.typed.DTOC();
  }
  EXPECT_TRUE(boxed("O dia p/ pagamento deve ser maior ou igual a 02/01/2020"));
  EXPECT_TRUE(boxed("O dia lançado para pagamento é um Sabado"));
}

// Variable income of a dependant only: no holder question, the dependant's CPF asked (one
// without statements refused), the slip in the dependant's name and CPF.
TEST_F(DarfWindowTest, DependantsVariableIncomeSlip) {
  std::erase_if(d.IMP07, [](const store::imp07::Record& g) { return g.TIPO_BEM.whole() == 4; });
  store::imp03::Record child;
  child.CPF = d.vars.CPF;
  child.CODIDEPEN = Decimal(21);
  child.CPFDEPEN = "52998224725";
  child.NOMEDEPEN = "FILHO DO DARF";
  d.IMP03.push_back(child);
  for (auto [rvar, value] : {std::pair{16, "1000"}, std::pair{27, "150"}}) {
    store::imp07::Record g;
    g.CPF = d.vars.CPF;
    g.TIPO_BEM = Decimal(4);
    g.DAY_TRADE = "1";
    g.CPF_DEPE = "52998224725";
    g.RVAR_NRO = Decimal(rvar);
    *store::GainMonths(g).REC_MES[2] = *Decimal::parse(value);
    d.IMP07.push_back(g);
  }
  std::string slip;
  h.keys("Down Down Down Enter Enter "          // 6015 variable income, one month
         "3 9 0 5 3 3 4 4 7 0 5 Enter Enter "  // a CPF without statements: refused
         "5 2 9 9 8 2 2 4 7 2 5 Enter 3 Enter");
  h.when_idle([&](term::HeadlessBackend& b) {
    if (slip.empty()) {
      slip = screen();
      b.keys("Esc Esc");
    }
  });
  DARF(c, d);
  EXPECT_TRUE(boxed("Esse dependente não tem rendimentos!"));
  for (const char* want : {"FILHO DO DARF", "529.982.247-25", "6015", "150,00"})
    EXPECT_NE(slip.find(want), std::string::npos) << want << "\n" << slip;
}

TEST_F(DarfWindowTest, StaleRatesAreToldOnTheStatusLine) {
  clock.advance(std::chrono::hours(24 * 460));  // mid-June 2020: the rates stop in December 2019
  std::string message;
  h.keys("Enter Enter Enter Enter");
  h.when_idle([&](term::HeadlessBackend& b) {
    if (message.empty()) {
      message = base::cp850_to_utf8(ui.message());
      b.keys("Esc Esc");
    }
  });
  DARF(c, d);
  EXPECT_EQ(message, "Atenção! O cadastro da Selic está desatualizado.");
}

TEST_F(DarfWindowTest, FreeSlipTruncatesTheFineAndRoundsTheInterest) {
  const darf::Charges ch = free_slip_charges(Decimal::of(33333, 2), Decimal::of(33, 2), Decimal::of(150, 2));
  EXPECT_EQ(ch.fine.text(2), "1.10");      // 1.099989: 1.1000 at four places, cut to two
  EXPECT_EQ(ch.interest.text(2), "5.00");  // 4.99995 rounded
  EXPECT_EQ(ch.total.text(2), "339.43");
}

TEST_F(DarfWindowTest, QuotaDueDatesAreStoredInTheDataFolder) {
  // "Altera data Darf": quota 2 becomes 03/06/2019, the dollar 3.9000.
  h.keys("Down Down Down Down Down Down Down Down Down Enter "
         "Enter 0 3 0 6 2 0 1 9 Enter Enter Enter Enter Enter Enter 3 . 9 Enter Esc");
  DARF(c, d);
  ASSERT_TRUE(store::load_define(s));
  EXPECT_EQ(s.define.VCTO2, Date(2019, 6, 3));
  EXPECT_EQ(s.define.VAL_DOLAR, Decimal::of(39, 1));
  EXPECT_EQ(s.define.VCTO1, Date(2019, 4, 30));
}

TEST_F(DarfWindowTest, ConfirmedSlipIsPrintedIntoTheTerminalsPrintFile) {
  // Quota 1 paid on time; confirmed: two plain copies on one page and the count of DARFs.
  h.keys("Enter Enter Enter Enter Enter S Enter N");
  DARF(c, d);
  EXPECT_TRUE(boxed("Feitos   1 Darfes"));
  std::ifstream in(dir.path() + "/NAO-DOS01.TXT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x0C'), 0);
  size_t forms = 0;
  for (size_t at = 0; (at = text.find("|    MINISTERIO DA FAZENDA", at)) != std::string::npos; ++at) ++forms;
  EXPECT_EQ(forms, 2u);
  EXPECT_NE(text.find("Pagto. da quota 1 de 2 do IRPF/2018"), std::string::npos);
}

TEST_F(DarfWindowTest, EveryChoiceConfirmedIsKeptInThePrintFileOnItsOwnPage) {
  // Quota 1 confirmed, "Outro tipo de DARF?" yes, quota 1 again on continuous forms' copies.
  s.NRO_VIAS = 3;
  h.keys("Enter Enter Enter Enter Enter S Enter S "
         "Enter Enter Enter Enter Enter S Enter N");
  DARF(c, d);
  std::ifstream in(dir.path() + "/NAO-DOS01.TXT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t forms = 0;
  for (size_t at = 0; (at = text.find("|    MINISTERIO DA FAZENDA", at)) != std::string::npos; ++at) ++forms;
  EXPECT_EQ(forms, 6u);  // three copies of each, neither choice lost
  // Plain paper: two copies to a page, so 3 copies take two pages per DARF.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x0C'), 3);
}

}  // namespace
}  // namespace kardo::entry
