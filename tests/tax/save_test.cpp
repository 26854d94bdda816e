// A declaration saved with the tax engines: what the register keeps of this save.
#include <gtest/gtest.h>

#include "decl/workset.h"
#include "fixture.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"
#include "tax/engines.h"

namespace kardo::tax {
namespace {

using base::Decimal;
using testing::D;
using testing::Fixture;

// The register's quota figures are those of the quotas this save split the balance into, not
// the previous save's: a stored choice of 3 quotas over balances that allow none, one, two
// and three.
TEST(Save, RegisterQuotasAreThoseOfThisSave) {
  // The tax due on the income, so the withholding can leave each balance exactly.
  Fixture probe;
  probe.income("J", "100000");
  probe.recompute();
  const Decimal due = probe.d.vars.I13_26;
  ASSERT_GT(due, D("1000"));

  struct Case { const char* balance; int quotas; const char* each; } cases[] = {
      {"0", 0, "0"}, {"99.99", 1, "99.99"}, {"100", 2, "50"}, {"1000", 3, "333.33"},
  };
  store::testing::ScratchDir dir;
  store::testing::Terminal term(dir.path());
  store::Session& s = term.s;
  DeclarationEngines engines;
  const char* cpfs[] = {"11144477735", "52998224725", "39053344705", "86288366757"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Fixture f;
    f.d.vars.CPF = cpfs[i];
    f.income("J", "100000", (due - D(c.balance)).text(2).c_str());
    f.d.vars.QTD_QUOTA = 3;  // the choice stored by an earlier save
    f.d.vars.I13_37 = D("7.77");
    ASSERT_OK(decl::SALVATUDO(s, f.d, {}, engines.engines()));
    EXPECT_EQ(f.d.vars.QTD_QUOTA, Decimal(c.quotas)) << c.balance;
    EXPECT_EQ(f.d.vars.I13_37, D(c.each)) << c.balance;

    s.close_all();
    ASSERT_OK(store::ABERTURA(s, 9));
    xbase::Table& reg = *s.table(9);
    ASSERT_OK(reg.seek(cpfs[i]));
    ASSERT_TRUE(reg.found());
    store::imp09::Record r;
    ASSERT_OK(store::read_record(reg, r));
    EXPECT_EQ(r.NRQUOTA, Decimal(c.quotas)) << c.balance;
    EXPECT_EQ(r.DFQUOTA, D(c.each)) << c.balance;
    s.close_all();
  }
}

}  // namespace
}  // namespace kardo::tax
