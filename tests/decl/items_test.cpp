// The headless rules of the item rows: asset completeness marks, line numbering, the
// dependant's age check and the deletion of a family member with what hangs on it.
#include "decl/items.h"

#include <gtest/gtest.h>

#include "base/codepage.h"

namespace kardo::decl {
namespace {

using base::Decimal;

TEST(Items, InsertAfterLineThirtyGivesThirtyOneAndMovesTheRestByTen) {
  EXPECT_EQ(numbers_after_insert({10, 20, 30, 40, 50}, 2), (std::vector<int>{10, 20, 30, 31, 41, 51}));
  EXPECT_EQ(numbers_after_insert({10}, 0), (std::vector<int>{10, 11}));
  EXPECT_EQ(renumbered_after({10, 11, 35, 90}, 1, 10), (std::vector<int>{10, 11, 21, 31}));
  EXPECT_EQ(renumbered_after({3, 7, 7, 9}, 0, 1), (std::vector<int>{3, 4, 5, 6}));
}

TEST(Items, DependantAgeWarningsAtTheirBoundaries) {
  struct Case {
    int code, year;
    bool warned;
  } cases[] = {
      {22, 1998, true},   // 20 at the end of the base year: the code should be 21
      {22, 1997, false},  // 21: fine
      {25, 1993, false}, {25, 1992, true},   // base year − 25 is the last allowed
      {21, 1996, false}, {21, 1995, true},   // base year − 22 is the last allowed
      {24, 1995, true},  {41, 1996, false},
      {11, 1950, false},  // other codes have no age rule
  };
  for (const Case& c : cases)
    EXPECT_EQ(!dependant_age_warning(c.code, base::Date(c.year, 6, 1), 2018).empty(), c.warned) << c.code << " " << c.year;
  EXPECT_TRUE(dependant_age_warning(22, base::Date(), 2018).empty());
}

store::imp04::Record real_estate(int code) {
  store::imp04::Record a;
  a.I7_5 = Decimal(code);
  a.ENDEIMO = "RUA A";
  a.NUMIMO = "10";
  a.BAIRIMO = "CENTRO";
  a.MUNICIMO = "CAMPINAS";
  a.AREAIMO = Decimal(120);
  a.UNIDADE = "S";
  a.DATA_IMO = base::Date(2010, 1, 5);
  a.REG_IPTU = "123";
  return a;
}

TEST(Items, CompletenessMarkByCodeAndKind) {
  store::imp04::Record a = real_estate(11);
  EXPECT_EQ(JA_FEZ(a, 0), "S");
  a.REG_IPTU = "";
  EXPECT_EQ(JA_FEZ(a, 0), "P");  // no IPTU number
  a = real_estate(16);
  a.REG_IPTU = "";
  EXPECT_EQ(JA_FEZ(a, 0), "S");  // code 16 needs only the date
  a = real_estate(14);
  EXPECT_EQ(JA_FEZ(a, 0), "P");  // code 14 needs the NIRF
  a.REG_NIRF = "12345678";
  EXPECT_EQ(JA_FEZ(a, 0), "S");
  a = real_estate(11);
  a.I7_7 = "S";
  EXPECT_EQ(JA_FEZ(a, 0), "P");  // abroad: the register book instead
  a.LIVRORG = "LIVRO 2";
  EXPECT_EQ(JA_FEZ(a, 0), "S");

  store::imp04::Record b;
  b.I7_5 = Decimal(61);
  EXPECT_EQ(JA_FEZ(b, 0), "S");  // kind 0: no window, complete
  b.JA_FEZ = "P";
  EXPECT_EQ(JA_FEZ(b, 2), "N");  // vehicle without RENAVAM
  b.RENAVAM = "12345678901";
  EXPECT_EQ(JA_FEZ(b, 2), "S");
  EXPECT_EQ(JA_FEZ(b, 7), "P");  // kind 7 in Brazil without CPF/CNPJ keeps its mark
  b.AGENCBAN = "1234";
  b.CONTABAN = std::string(10, ' ') + "123";
  b.DVBAN = "5";
  EXPECT_EQ(JA_FEZ(b, 5), "P");  // a bank in Brazil also needs the CNPJ
  b.CPF_CNPJ = "00000000000191";
  EXPECT_EQ(JA_FEZ(b, 5), "S");
}

TEST(Items, ReferenceNumbersCountOnFromTheLargest) {
  std::vector<store::imp04::Record> a(4);
  a[1].I7_6 = Decimal(7);
  EXPECT_EQ(give_reference(a, 2), 9);
  EXPECT_EQ(a[0].I7_6, Decimal(8));
  EXPECT_EQ(a[3].I7_6, Decimal(10));
  EXPECT_EQ(give_reference(a, 1), 7);
}

// A declaration with three dependants, payments for persons 0 … 3, and what hangs on the
// second dependant: an income line, a carnê-leão grid and a capital gain with its details.
Declaration family_declaration() {
  Declaration d;
  for (auto [name, cpf] : {std::pair{"ANA", "11111111111"}, {"BRUNO", "22222222222"}, {"CAIO", "33333333333"}}) {
    store::imp03::Record m;
    m.NOMEDEPEN = name;
    m.CPFDEPEN = cpf;
    m.CODIDEPEN = Decimal(21);
    d.IMP03.push_back(m);
  }
  number_family(d);
  for (int n : {0, 1, 2, 2, 3}) {
    store::imp06::Record p;
    p.I6_3 = Decimal(10);
    p.I6_6 = Decimal(n);
    d.IMP06.push_back(p);
  }
  store::imp02::Record inc;
  inc.I1_1 = "J";
  inc.I1_11 = "N";
  inc.I1_8 = "22222222222";
  inc.I1_4 = Decimal(1000);
  d.IMP02.push_back(inc);
  store::imp12::Record leao;
  leao.CPFdepen = "22222222222";
  d.IMP12.push_back(leao);
  store::imp07::Record g;
  g.CPFALIEN = "22222222222";
  g.BEM_NRO = Decimal(1);
  g.TIPO_BEM = Decimal(1);
  d.IMP07.push_back(g);
  store::imp08::Record det;
  det.BEM_NRO = Decimal(1);
  d.IMP08.push_back(det);
  store::imp08::Record other;
  other.BEM_NRO = Decimal(2);
  d.IMP08.push_back(other);
  return d;
}

TEST(Items, DeletingDependantTwoTakesItsItemsAndRenumbersThePayments) {
  Declaration d = family_declaration();
  MemberItems items = member_items(d, 1);
  EXPECT_TRUE(items.any());
  EXPECT_EQ(items.list(), "Rend. P.Juridica, Rend. P.Fisica, Ganho Capital, ");
  EXPECT_FALSE(member_items(d, 0).any());

  delete_family_member(d, 1);
  ASSERT_EQ(d.IMP03.size(), 2u);
  EXPECT_EQ(d.IMP03[1].NRODEPEN, Decimal(2));  // CAIO is number 2 now
  std::vector<int> persons;
  for (const auto& p : d.IMP06) persons.push_back(int(p.I6_6.whole()));
  EXPECT_EQ(persons, (std::vector<int>{0, 1, 2}));  // the two of person 2 gone, 3 → 2
  EXPECT_TRUE(d.IMP02.empty());
  EXPECT_TRUE(d.IMP12.empty());
  EXPECT_TRUE(d.IMP07.empty());
  ASSERT_EQ(d.IMP08.size(), 1u);  // only the gain's own detail rows go
  EXPECT_EQ(d.IMP08[0].BEM_NRO, Decimal(2));
}

}  // namespace
}  // namespace kardo::decl
