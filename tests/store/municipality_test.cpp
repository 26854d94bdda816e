// The municipality look-up: names matched without accents, case or punctuation within their
// state, the second list searched after the first, and where a pick list opens.
#include "store/municipality.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/install.h"
#include "store_test_util.h"

namespace kardo::store {
namespace {

using namespace testing;
using base::cp850_to_utf8;
using base::utf8_to_cp850;

TEST(Municipality, KeyDropsAccentsCaseAndPunctuation) {
  EXPECT_EQ(municipality_key(utf8_to_cp850("São Paulo")), "SAO PAULO");
  EXPECT_EQ(municipality_key(utf8_to_cp850("  SÃO   paulo ")), "SAO PAULO");
  EXPECT_EQ(municipality_key(utf8_to_cp850("Glória d'Oeste")), "GLORIA D OESTE");
  EXPECT_EQ(municipality_key(utf8_to_cp850("Sem-Peixe")), "SEM PEIXE");
  EXPECT_EQ(municipality_key("   "), "");
}

TEST(Municipality, FoundByNameAndStateInTheShippedList) {
  ScratchDir dir;
  Terminal t(dir.path());
  ASSERT_TRUE(install_reference_tables(t.s, std::string(KARDO_SOURCE_DIR) + "/data").ok());
  auto towns = Municipalities::load(t.s);
  ASSERT_TRUE(towns) << towns.status().message();
  struct Case {
    const char* name;
    const char* uf;
    const char* listed;  // "" when not found
    const char* code;
  } cases[] = {
      {"SAO PAULO", "SP", "São Paulo", "7107"},
      {"São Paulo", "SP", "São Paulo", "7107"},
      {"são paulo", "sp", "São Paulo", "7107"},
      {"SÃO PAULO", "SP", "São Paulo", "7107"},
      {"Ribeirão Preto", "SP", "Ribeirão Preto", "6969"},
      {"RIBEIRAO PRETO", "SP", "Ribeirão Preto", "6969"},
      {"Campinas", "SP", "Campinas", "6291"},
      {"GLORIA D OESTE", "MT", "Glória d'Oeste", "0135"},
      {"SAO PAULO", "AM", "", ""},    // another state's town of the name does not count
      {"SAO PAUL", "SP", "", ""},     // a name is matched whole
      {"", "SP", "", ""},
  };
  for (const Case& c : cases) {
    auto m = towns->find(utf8_to_cp850(c.name), c.uf);
    const std::string label = std::string(c.name) + "/" + c.uf;
    if (!*c.listed) {
      EXPECT_FALSE(m) << label;
      continue;
    }
    ASSERT_TRUE(m) << label;
    EXPECT_EQ(cp850_to_utf8(m->name), c.listed) << label;
    EXPECT_EQ(m->uf, base::UPPER(c.uf)) << label;
    EXPECT_EQ(m->code, c.code) << label;
    EXPECT_EQ(m->slot, 64) << label;
  }

  // The list opens on the nearest name of the state, in the order the names are compared.
  struct Near {
    const char* name;
    const char* uf;
    const char* at;
  } near[] = {{"SAO PAUL", "SP", "São Paulo"}, {"ribeirao pr", "SP", "Ribeirão Preto"}, {"ribeirao", "SP", "Ribeirão Bonito"}, {"", "SP", "Adamantina"},
              {"ZZZ", "SP", "Zacarias"},       {"alvaro", "SP", "Álvaro de Carvalho"}};
  for (const Near& n : near) {
    auto m = towns->nearest(utf8_to_cp850(n.name), n.uf);
    ASSERT_TRUE(m) << n.name;
    EXPECT_EQ(cp850_to_utf8(m->name), n.at) << n.name;
    EXPECT_EQ(m->uf, n.uf);
    EXPECT_GT(m->recno, 0u);
  }
  EXPECT_FALSE(towns->nearest("X", "ZZ"));
}

TEST(Municipality, SecondListOnlyWhenTheFirstLacksTheName) {
  Municipalities towns({{"Vila Nova", "GO", "1111", 94, 1},
                        {"Vila Nova", "GO", "2222", 64, 9},
                        {"Distrito Novo", "GO", "3333", 94, 2}});
  EXPECT_EQ(towns.find("VILA NOVA", "GO")->code, "2222");
  EXPECT_EQ(towns.find("distrito novo", "go")->code, "3333");
  EXPECT_FALSE(towns.find("Vila Nova", "SP"));
}

}  // namespace
}  // namespace kardo::store
