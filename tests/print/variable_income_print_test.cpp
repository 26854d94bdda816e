#include "print/variable_income_print.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/xtext.h"
#include "tax/fixture.h"
#include "tax/renvar.h"

namespace kardo::print {
namespace {

using base::Decimal;
using tax::testing::D;

// `n` characters of `s` from 0-based `col`.
std::string cut(std::string_view s, size_t col, size_t n) { return col >= s.size() ? std::string() : std::string(s.substr(col, n)); }
std::string golden(const std::string& name) {
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
  std::vector<std::vector<std::string>> pages(1);
  size_t at = 0;
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) {
    std::string l = text.substr(at, nl - at);
    if (!l.empty() && l[0] == FORM_FEED) pages.emplace_back(), l.erase(0, 1);
    pages.back().push_back(l);
  }
  return pages;
}
std::string amount(const char* v) { return money_mask().format(D(v)); }

// Statements typed as on the variable-income form and stored by its engine.
struct Investor : tax::testing::Fixture {
  Investor() { d.vars.NOMECONTR = "JOSE DA SILVA"; }
  // Types `value` into line `line` of month `month` of the statement of `kind` of `person`.
  void type(char kind, const std::string& person, int line, int month, const char* value) {
    tax::RvStatement s = tax::PRENCHE_MAT(d, kind, person);
    ASSERT_TRUE(tax::RV_TYPE(s, line, month, D(value)));
    tax::GRAVA_RV(d, s);
    tax::RECALC_RV(d);
  }
  std::string print() {
    Report r;
    GRV_IMP(r, d);
    r.finish();
    return r.text();
  }
};

// Common operations in March and September only: those months on pages of their own, the
// others "Sem informacoes" under the block before them; then the funds statement's quarters.
TEST(VariableIncomePrint, MarchAndSeptemberAndAQuarterOfFunds) {
  Investor x;
  x.type('1', "", 1, 3, "10000");
  x.type('1', "", 1, 9, "-2000");
  x.type('1', "", 2, 9, "5000");
  x.type('3', "", 1, 2, "4000");
  x.type('3', "", 7, 2, "100");
  EXPECT_EQ(x.print(), golden("variable_income_holder.txt"));
}

TEST(VariableIncomePrint, DayTradeTaxInItsColumnAndTheWholeMonthConsolidated) {
  Investor x;
  x.type('1', "", 1, 5, "10000");
  x.type('2', "", 1, 5, "3000");
  const auto pages = pages_of(x.print());
  ASSERT_GE(pages.size(), 2u);
  const auto& p = pages[1];  // May starts a page: it has information
  ASSERT_EQ(p[6], "GANHOS LIQUIDOS OU PERDAS EM MAIO      do Titular");
  auto row = [&](std::string_view label) -> std::string {
    for (const std::string& l : p)
      if (l.starts_with(label)) return l;
    return {};
  };
  const std::string due = row("Imposto devido  ");
  EXPECT_EQ(cut(due, 43, 14), amount("1500"));
  EXPECT_EQ(cut(due, 65, 14), amount("600"));
  const std::string rate = row("Aliquota do imposto");
  EXPECT_EQ(cut(rate, 53, 3) + cut(rate, 75, 3), "15%20%");
  EXPECT_EQ(cut(row("          Total do Imposto devido"), 50, 14), amount("2100"));

  // Only day trades: the month's consolidation comes from the day-trade statement.
  Investor y;
  y.type('2', "", 1, 5, "3000");
  const auto q = pages_of(y.print())[1];
  for (const std::string& l : q) {
    if (l.starts_with("          Total do Imposto devido")) {
      EXPECT_EQ(cut(l, 50, 14), amount("600"));
    }
  }
}

TEST(VariableIncomePrint, HolderThenDependantsBelowCode98) {
  Investor x;
  x.family(1, {}, "11144477735");
  x.family(98, {}, "22255588846");  // an alimony recipient: never printed
  x.type('1', "", 1, 1, "100");
  x.type('3', "11144477735", 1, 4, "900");
  x.type('1', "22255588846", 1, 1, "700");
  const auto pages = pages_of(x.print());
  std::vector<std::string> titles;
  for (const auto& p : pages)
    for (const std::string& l : p)
      if (l.starts_with("GANHOS LIQUIDOS OU PERDAS EM JANEIRO") || l.starts_with(" do ")) titles.push_back(l);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "GANHOS LIQUIDOS OU PERDAS EM JANEIRO   do Titular");
  EXPECT_EQ(titles[1], " do Dependente CPF 111.444.777-35");
  // The holder has no funds statement and the dependant no operations statement.
  int funds = 0;
  for (const auto& p : pages)
    if (p.size() > 5 && p[5].starts_with("APURACAO DE GANHOS OU PERDAS E DO IMPOSTO NO FUNDO")) ++funds;
  EXPECT_EQ(funds, 1);
}

}  // namespace
}  // namespace kardo::print
