/*
 * Checks the demonstration declarations that make_demo_declaration builds from a seed and an
 * index: their identifiers parse, their CPFs differ, the same seed and index repeat, and every row
 * fits its table's fields. A second test installs the reference tables in a scratch folder and
 * checks the declarations against the shipped status list, the spouse and rural rules. The helper
 * expect_fits walks any record type through its visit method.
 */
#include "decl/demo.h"

#include <gtest/gtest.h>

#include <set>

#include "base/xtext.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "store/configura.h"
#include "store/install.h"
#include "store/store_test_util.h"

using namespace kardo;

namespace {
// Every value of the record fits its field: texts within the width, numbers within w.d.
template <class Record>
void expect_fits(Record& rec, const char* table) {
  // visit hands each member with its position, and that position indexes Record::fields(), so both
  // must list the fields in the same order.
  rec.visit([&](std::string_view name, int index, auto& member) {
    const auto& field = Record::fields()[size_t(index)];
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::string>) {
      EXPECT_LE(member.size(), size_t(field.width)) << table << "." << name;
    } else if constexpr (std::is_same_v<T, base::Decimal>) {
      // A formatted decimal holding '*' is taken as a value too wide for width.decimals.
      EXPECT_EQ(base::STR(member, field.width, field.decimals).find('*'), std::string::npos)
          << table << "." << name << " = " << member.text(2);
    }
  });
}
}  // namespace

TEST(DemoDeclarations, AreValidDistinctAndRepeatable) {
  std::set<std::string> cpfs;
  // Three hundred indexes under seed 7 must give three hundred parseable, distinct CPFs.
  for (uint32_t i = 0; i < 300; ++i) {
    decl::Declaration d = decl::make_demo_declaration(7, i);
    ASSERT_TRUE(ids::Cpf::parse(d.vars.CPF)) << d.vars.CPF;
    EXPECT_TRUE(cpfs.insert(d.vars.CPF).second) << "repeated CPF " << d.vars.CPF;
    EXPECT_FALSE(d.IMP02.empty());
    for (auto& in : d.IMP02) {
      EXPECT_EQ(in.CPF, d.vars.CPF);
      if (in.I1_1 == "J") {
        EXPECT_TRUE(ids::Cnpj::parse(in.I1_3)) << in.I1_3;
      }
      expect_fits(in, "IMP02");
    }
    for (auto& r : d.IMP03) expect_fits(r, "IMP03");
    for (auto& r : d.IMP04) expect_fits(r, "IMP04");
    for (auto& r : d.IMP05) expect_fits(r, "IMP05");
    for (auto& r : d.IMP06) expect_fits(r, "IMP06");
    for (auto& r : d.IMP12) expect_fits(r, "IMP12");
  }
  // Same seed and index must give the same name and IMP06 row count.
  decl::Declaration a = decl::make_demo_declaration(7, 42), b = decl::make_demo_declaration(7, 42);
  EXPECT_EQ(a.vars.NOMECONTR, b.vars.NOMECONTR);
  EXPECT_EQ(a.IMP06.size(), b.IMP06.size());
  // Joining two names makes a single chance match between seeds 7 and 8 not enough to pass.
  EXPECT_NE(decl::make_demo_declaration(8, 42).vars.NOMECONTR + decl::make_demo_declaration(8, 43).vars.NOMECONTR,
            a.vars.NOMECONTR + decl::make_demo_declaration(7, 43).vars.NOMECONTR);
}

// What the program checks of a declaration holds for the demonstration ones: statuses of the
// shipped STATUS list, a spouse among the dependants is the declared spouse, and some taxpayers
// have a rural activity with a property and its cash book.
TEST(DemoDeclarations, KeepTheRulesTheyWillBeCheckedBy) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path());
  // The statuses come from the project's data folder, installed into the scratch terminal.
  ASSERT_TRUE(store::install_reference_tables(t.s, std::string(KARDO_SOURCE_DIR) + "/data").ok());
  const std::map<int, std::string> statuses = store::status_descriptions(t.s);
  int rural = 0, spouses = 0;
  for (uint32_t i = 0; i < 50; ++i) {
    decl::Declaration d = decl::make_demo_declaration(7, i);
    const decl::Vars& v = d.vars;
    auto st = statuses.find(int(v.ESTATUS.whole()));
    ASSERT_NE(st, statuses.end()) << "status " << v.ESTATUS.text(0);
    EXPECT_FALSE(base::is_blank(st->second));
    for (const auto& dep : d.IMP03)
      if (dep.CODIDEPEN == base::Decimal(11)) {
        ++spouses;
        EXPECT_EQ(v.CPFCONJU, dep.CPFDEPEN) << v.CPF;
      }
    // Texts are padded, hence RTRIM; without "S" no property or cash book rows may exist.
    if (base::RTRIM(v.TEMRURAL) != "S") {
      EXPECT_TRUE(d.IMP16.empty() && d.IMP19.empty());
      continue;
    }
    ++rural;
    ASSERT_FALSE(d.IMP16.empty());
    for (auto& p : d.IMP16) {
      EXPECT_TRUE(ids::VENIRF(t.op, p.I2R_03)) << p.I2R_03;
      expect_fits(p, "IMP16");
    }
    ASSERT_FALSE(d.IMP19.empty());
    for (auto& e : d.IMP19) {
      EXPECT_EQ(e.DT_LC.year(), 2018);
      EXPECT_TRUE(e.TIPOCR == "C" || e.TIPOCR == "D");
      expect_fits(e, "IMP19");
    }
  }
  // Over the 50 declarations, both the spouse and the rural branches must have run at least once.
  EXPECT_GT(spouses, 0);
  EXPECT_GE(rural, 1);
}
