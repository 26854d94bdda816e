// The wealth balance form: receipts and expenses, the deferred gain, the alert, the detail
// lists, the fee estimate and the check choice.
#include "tax/balance.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "fixture.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"

using kardo::base::Decimal;
using namespace kardo::base::literals;
using namespace kardo::tax;
using kardo::tax::testing::D;
using kardo::tax::testing::Fixture;

namespace {

Decimal line(const std::vector<BalanceLine>& lines, std::string_view label) {
  for (const auto& l : lines)
    if (l.label == label) return l.value;
  ADD_FAILURE() << "no line " << label;
  return {};
}

TEST(WealthBalance, ReceiptsExpensesDeferredGainAndAlert) {
  Fixture f;
  f.income("J", "60000", "3000");
  f.d.vars.OUTREC = D("1000");
  f.d.vars.OUTRDES = D("20000");
  f.d.vars.VALFUTUR = D("5000");
  f.d.vars.PREJRUR = D("700");
  f.recompute();
  BalanceForm b = BALANCE_FORM(f.calc, f.d);
  EXPECT_EQ(line(b.receipts, "Ganho Cap. Diferido    "), D("5000"));
  EXPECT_EQ(line(b.receipts, "Total das RECEITAS....."), b.RECEITA);
  EXPECT_EQ(b.RECEITA, D("66000"));
  EXPECT_EQ(line(b.expenses, "Prejuízo na Ativ. Rural"_cp), D("700"));
  EXPECT_EQ(b.DESPESA, D("3000") + D("20000") + D("700"));
  EXPECT_EQ(b.SALDO, b.RECEITA - b.DESPESA);
  EXPECT_EQ(b.monthly_income, D("5500"));
  EXPECT_EQ(b.balance_label, "   Saldo de ");
  EXPECT_FALSE(b.alert);

  // The deferred gain not counted moves to its own line and leaves the receipts.
  f.d.vars.SOMAG = "N";
  f.recompute();
  b = BALANCE_FORM(f.calc, f.d);
  EXPECT_EQ(line(b.receipts, "Valor a receber futuro "), D("5000"));
  EXPECT_EQ(b.RECEITA, D("61000"));

  // A balance of exactly zero is a deficit, in the alert colour.
  f.d.vars.OUTRDES = D("20000") + b.SALDO;
  f.recompute();
  b = BALANCE_FORM(f.calc, f.d);
  EXPECT_EQ(b.SALDO, Decimal());
  EXPECT_EQ(b.balance_label, "Déficit de  "_cps);
  EXPECT_TRUE(b.alert);

  // A positive balance under the alert threshold is in the alert colour too.
  f.d.vars.OUTRDES = f.d.vars.OUTRDES - D("3000");  // 3000 of 61000: 4.91 %
  f.recompute();
  b = BALANCE_FORM(f.calc, f.d);
  EXPECT_EQ(b.balance_label, "   Saldo de ");
  EXPECT_TRUE(b.alert);
}

TEST(WealthBalance, DetailListsShowTheirItemsWithTheShareOfReceipts) {
  Fixture f;
  f.income("J", "40000", "1000");
  f.d.vars.I13_07 = D("10000");  // the rural result, as the rural annex leaves it
  f.recompute();
  auto taxable = DETAIL_LIST(f.calc, f.d, 1);
  ASSERT_EQ(taxable.size(), 3u);
  EXPECT_EQ(taxable[1].VALORDOC, D("10000"));
  EXPECT_EQ(taxable[1].PERCRECE, D("20"));  // of 50000 received
  EXPECT_EQ(taxable[2].VALORDOC, D("50000"));
  EXPECT_TRUE(DETAIL_LIST(f.calc, f.d, 2).empty());  // "Nada declarado"
  auto taxes = DETAIL_LIST(f.calc, f.d, 8);
  ASSERT_EQ(taxes.size(), 2u);
  EXPECT_EQ(taxes.back().VALORDOC, D("1000"));
  for (int n = 1; n <= 9; ++n)
    for (const auto& r : DETAIL_LIST(f.calc, f.d, n)) EXPECT_LE(r.DESCRICAO.size(), 40u);
}

TEST(WealthBalance, FeeEstimateAndCheckChoice) {
  kardo::store::define::Record office;
  office.VAL_BYTE = D("0.50");
  office.VAL_SEG = D("2.00");
  office.VAL_MIN = D("80");
  EXPECT_EQ(FEE_ESTIMATE(20000, 1800, office), D("80"));  // 10 + 60, below the minimum
  EXPECT_EQ(FEE_ESTIMATE(100000, 3600, office), D("170"));
  EXPECT_TRUE(CCONFERE("S").run_check);
  EXPECT_FALSE(CCONFERE("N").run_check);
  EXPECT_TRUE(CCONFERE("A").run_check);
  EXPECT_FALSE(CCONFERE("A").notice.empty());
  EXPECT_FALSE(CCONFERE("X").accepted);
}

}  // namespace


namespace {

TEST(WealthBalance, DetailListReplacesTheDetailTablesRows) {
  kardo::store::testing::ScratchDir dir;
  kardo::store::testing::Terminal term{dir.path()};
  std::vector<DetailRow> rows(3);
  rows[0].DESCRICAO = "A";
  rows[0].VALORDOC = D("10");
  ASSERT_TRUE(write_detail_list(term.s, rows));
  rows.resize(1);
  rows[0].PERCRECE = D("12.5");
  ASSERT_TRUE(write_detail_list(term.s, rows));
  ASSERT_TRUE(kardo::store::ABERTURA(term.s, 68));
  auto* t = term.s.table(68);
  ASSERT_EQ(t->record_count(), 1u);
  t->go_top();
  kardo::store::detalh::Record r;
  ASSERT_TRUE(kardo::store::read_record(*t, r));
  EXPECT_EQ(r.VALORDOC, D("10"));
  EXPECT_EQ(r.PERCRECE, D("12.5"));
}

}  // namespace
