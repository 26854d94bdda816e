/*
 * Tests the Selic interest sum ACHAJURO, the correction of a tax or refund by correct(), and
 * fill_corrected_taxes, which fills table 44 from the register table 9. The first test works on an
 * in-memory table of eight months at 0.50. The second prepares a data folder, writes three
 * register rows and reads the filled table back in its record order.
 */
#include "darf/corrected.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xtext.h"
#include "darf/selic.h"
#include "store/abertura.h"
#include "store/install.h"
#include "store/records.h"
#include "store/store_test_util.h"

namespace kardo::darf {
namespace {

using base::Decimal;

TEST(CorrectedTaxes, SelicInterestAndTheCorrectedFigure) {
  SelicTable t;
  // January to August 2019, each at 0.50.
  for (int m = 1; m <= 8; ++m) t.rows.push_back({{2019, m}, Decimal::of(50, 2)});
  // From April to June: 1 % for the month of payment and May's rate.
  EXPECT_EQ(ACHAJURO(t, {2019, 4}, {2019, 6}), Decimal::of(150, 2));
  // Paying in the month after the start adds only the 1 for the payment month; months strictly
  // between the two add their rates.
  EXPECT_EQ(ACHAJURO(t, {2019, 4}, {2019, 5}), Decimal(1));
  // A payment before the start adds nothing.
  EXPECT_EQ(ACHAJURO(t, {2019, 4}, {2019, 3}), Decimal());
  bool outdated = false;
  // The table ends in August, so May to August give 4 × 0.50 = 2.00, plus 1 makes 3.00, and the
  // flag is raised.
  EXPECT_EQ(ACHAJURO(t, {2019, 4}, {2019, 12}, {2019, 11}, &outdated), Decimal::of(300, 2));  // May … August
  EXPECT_TRUE(outdated);

  // A negative due is a refund: 1000 × 1.015 = 1015.
  Corrected refund = correct(Decimal(-1000), 1, Decimal::of(150, 2));
  EXPECT_EQ(refund.RESTITU, Decimal(1000));
  EXPECT_EQ(refund.CORRIGI, Decimal(1015));
  // 1000.00 over 3 quotas is 333.33, truncated.
  Corrected tax = correct(Decimal::of(100000, 2), 3, Decimal(2));
  EXPECT_EQ(tax.IMPOSTO, Decimal::of(33333, 2));
  EXPECT_EQ(tax.CORRIGI, Decimal::of(33999, 2));  // 333.33 × 1.02 = 339.9966, cut
}

// F5's list: one row per taxpayer with a tax or a refund, in name order, each with its
// quota or refund corrected; a taxpayer with neither is left out.
TEST(CorrectedTaxes, FilledFromTheRegisterInNameOrder) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path());
  store::Session& s = t.s;
  ASSERT_TRUE(store::prepare_data_folder(s, std::string(KARDO_SOURCE_DIR) + "/data").ok());
  ASSERT_TRUE(store::ABERTURA(s, 9));
  struct Row { const char* cpf; const char* name; Decimal due, quotas; } rows[] = {
      {"11144477735", "ZELIA", Decimal::of(100000, 2), 3},
      {"22233344405", "ANA", Decimal(-1000), 0},
      {"33344455566", "BRUNO", Decimal(), 0},
  };
  xbase::Table& reg = *s.table(9);
  for (const Row& r : rows) {
    store::imp09::Record x;
    x.CPF = r.cpf, x.NOMECONTR = r.name, x.IMPPGRE = r.due, x.QTD_QUOTA = r.quotas;
    ASSERT_TRUE(reg.append_blank());
    ASSERT_TRUE(store::write_record(reg, x));
    // Each row is appended, written and committed on its own.
    ASSERT_TRUE(reg.commit());
  }
  ASSERT_TRUE(reg.unlock());
  ASSERT_TRUE(reg.set_order(1));
  ASSERT_TRUE(store::ABERTURA(s, 44, true));
  // At 2: ANA's refund gives 1000 × 1.02 = 1020, and ZELIA's quota 333.33 gives 339.99. BRUNO,
  // with a zero due, is left out.
  ASSERT_TRUE(fill_corrected_taxes(s, Decimal(2)));
  EXPECT_EQ(reg.order(), 1);
  xbase::Table& out = *s.table(44);
  std::vector<std::string> got;
  for (base::Status st = out.go_top(); st && !out.eof(); st = out.skip()) {
    store::impcorrig::Record r;
    ASSERT_TRUE(store::read_record(out, r));
    got.push_back(std::string(base::RTRIM(r.NOMECONTR)) + " " + r.IMPOSTO.text(2) + " " + r.RESTITU.text(2) + " " +
                  r.CORRIGI.text(2));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"ANA 0.00 1000.00 1020.00", "ZELIA 333.33 0.00 339.99"}));
}

}  // namespace
}  // namespace kardo::darf
