// Form 8 driven headless with scripted keys: a property sale typed field by field with its
// lots, the refusals of the sale date and of the instalment days, the gains list's keys, and
// the small rules (gain numbers, descriptions, buyers' documents, the deferral panel).
#include "screens/entry/gains_form.h"

#include <gtest/gtest.h>

#include "base/xtext.h"
#include "darf/slip.h"
#include "decl/demo.h"
#include "screens/entry/forms.h"
#include "screens/entry/internal.h"
#include "support/screen_session.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using base::Date;
using base::Decimal;
using namespace base::literals;
namespace k = term::key;


class GainsFormTest : public testing_support::ScreenSession {
 protected:
  GainsFormTest() : ScreenSession(Date(2019, 3, 10)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_terminal());
    s.define.TEMP_SAL = Decimal();
    o.d = decl::make_demo_declaration(11, 0);
    o.d.IMP03.clear();
    o.d.IMP04.clear();
    o.d.IMP07.clear();
    o.d.IMP08.clear();
    o.d.IMP20.clear();
    o.d.vars.EXTERIOR = "N";
    o.tax.engines().recompute(s, o.d);
  }

  decl::OpenDeclaration o;
  decl::ScreenContext c{ui, s, {}, GIRO};
};

// The fields of a property sold for 500,000.00 in cash, the cost in lots, up to the grid.
constexpr const char* kPropertyFields =
    "0 Enter Enter "             // item 0 (typed description and cost) and its notice
    "N N Enter Enter "           // not the only property, not small value, nature "Venda", one buyer
    "5 2 9 9 8 2 2 4 7 2 5 Enter C O M P R A D O R Enter "
    "A P T O Space C E N T R O Enter "
    "1 5 0 3 2 0 1 0 1 5 0 6 2 0 1 8 "  // bought 15/03/2010, sold 15/06/2018
    "5 0 0 0 0 0 Enter Enter "   // sale value, no brokerage
    "Enter N "                   // cost (from the lots), not reinvested
    "Enter Enter Enter Enter Enter Enter Enter Enter "  // the address
    "S N Enter Enter ";          // cost in lots, cash sale, no earlier gain, no tax paid

TEST_F(GainsFormTest, PropertySoldWithTwoLotsIsComputedShownStoredAndPaidByItsDarf) {
  // The lot grid: the first lot's cost, then a second lot bought in 2012.
  h.keys(std::string(kPropertyFields) +
         "Right Right Right Right Right Right Right 1 0 0 0 0 0 Enter "
         "Down Left 1 0 0 7 2 0 1 2 Enter Right 5 0 0 0 0 Enter Esc "
         "Esc");
  GANHO3(c, o, 1, false, false, 0);
  ASSERT_EQ(o.d.IMP07.size(), 1u);
  const gains::Gain& g = o.d.IMP07[0];
  EXPECT_EQ(g.BEM_NRO, Decimal(1));
  EXPECT_EQ(std::string(base::RTRIM(g.CPFADQ)), "529.982.247-25");
  EXPECT_EQ(g.VAL_ALI, Decimal(500000));
  EXPECT_EQ(g.PARCOMPRA, "S");
  ASSERT_EQ(o.d.IMP08.size(), 2u);
  EXPECT_EQ(o.d.IMP08[1].DATA_CUST, Date(2012, 7, 10));
  EXPECT_EQ(g.CUS_ATUAL, Decimal(150000));

  // The same inputs through the engine alone give the figures the screen stored.
  gains::Gain want = g;
  std::vector<gains::Lot> lots = o.d.IMP08;
  gains::compute(want, {&lots[0], &lots[1]}, false);
  EXPECT_TRUE(want.VAL_IMPOSV > Decimal());
  EXPECT_EQ(g.VAL_IMPOSV, want.VAL_IMPOSV);
  EXPECT_EQ(g.GAN_TRIV, want.GAN_TRIV);
  EXPECT_TRUE(g.FATOR2 > Decimal());  // both lots reduced by FR2
  EXPECT_EQ(g.VAL_TRIBU + g.VAL_NAOTRI, Decimal(350000));
  // Carried into the declaration on leaving.
  EXPECT_EQ(o.d.vars.I4_02, g.GAN_TRIV);

  // The DARF of the gain: the month of the sale, its tax as principal.
  darf::Request r;
  r.kind = darf::GAIN;
  r.gain = 1;
  r.paid = Date(2018, 7, 31);
  auto slips = darf::FAZ_O_DARF(o.d, {}, r);
  ASSERT_TRUE(bool(slips));
  ASSERT_EQ(slips->size(), 1u);
  EXPECT_EQ((*slips)[0].principal, g.VAL_IMPOSV);
  EXPECT_EQ((*slips)[0].code, "4600");
}

// Alt+U on the sale value opens the reais/dollar converter at the month of the sale: 100,000
// dollars in June (3.6753) come back as 367,530.00 reais into the field.
TEST_F(GainsFormTest, SaleValueTypedInDollarsThroughTheConverter) {
  std::string keys = kPropertyFields;
  const std::string typed = "5 0 0 0 0 0 Enter Enter ";
  ASSERT_NE(keys.find(typed), std::string::npos);
  keys.replace(keys.find(typed), typed.size(), "Alt+U Enter 1 0 0 0 0 0 Enter Enter Enter Enter ");
  h.keys(keys + "Right Right Right Right Right Right Right 1 0 0 0 0 0 Enter Esc Esc");
  GANHO3(c, o, 1, false, false, 0);
  ASSERT_EQ(o.d.IMP07.size(), 1u);
  EXPECT_EQ(o.d.IMP07[0].VAL_ALI, Decimal(367530));
  EXPECT_EQ(h.pending(), 0u);
}

// Shareholdings: a nature of transfer outside 1–4 opens its menu, an empty kind of participation
// its list; the sub-type follows the choice (the Law 11.033 tax is asked for shares only).
TEST_F(GainsFormTest, ShareholdingPickBoxesSetTheNatureAndSubType) {
  struct Case {
    const char* keys;  // nature of transfer, then the participation list (Ctrl+Y empties "Acoes")
    const char* transfer;
    const char* nature;
    bool law_11033;
  } cases[] = {
      {"7 Down Enter Ctrl+Y Enter Enter", "2", "Acoes", true},
      {"4 Ctrl+Y Enter Down Down Enter", "4", "FII (Fundo Inves.Imobi", false},  // shown in 22 columns
      {"9 Down Down Enter Ctrl+Y Enter Down Down Down Down Down Down Enter", "3", "Outros", false},
  };
  for (const Case& t : cases) {
    o.d.IMP07.clear();
    std::string screen;
    h.keys(t.keys);
    h.when_idle([&](term::HeadlessBackend& b) {
      if (!screen.empty()) return;
      for (int r = 0; r < 25; ++r) screen += base::cp850_to_utf8(h.shown().row_text(r)) + "\n";
      b.keys("Esc S");  // leave without a buyer: the gain is dropped
    });
    GANHO3(c, o, 3, false, false, 0);
    h.when_idle({});
    EXPECT_NE(screen.find(std::string("transferência ") + t.transfer), std::string::npos) << t.nature << "\n" << screen;
    EXPECT_NE(screen.find(t.nature), std::string::npos) << t.nature << "\n" << screen;
    EXPECT_EQ(screen.find("Imposto Lei 11.033") != std::string::npos, t.law_11033) << t.nature << "\n" << screen;
    EXPECT_TRUE(o.d.IMP07.empty()) << t.nature;
    EXPECT_EQ(h.pending(), 0u) << t.nature;
  }
}

// The property's address: a street type not in the table opens its list (Enter takes the first
// row); a country code is looked up in the country table, or its list offered.
TEST_F(GainsFormTest, AddressAndCountryLookUps) {
  std::string keys = kPropertyFields;
  const std::string address = "Enter Enter Enter Enter Enter Enter Enter Enter ";
  ASSERT_NE(keys.find(address), std::string::npos);
  keys.replace(keys.find(address), address.size(), "X Y Z Enter Enter Enter Enter Enter Enter Enter Enter Enter ");
  h.keys(keys + "Right Right Right Right Right Right Right 1 0 0 0 0 0 Enter Esc Esc");
  GANHO3(c, o, 1, false, false, 0);
  ASSERT_EQ(o.d.IMP07.size(), 1u);
  const std::string street(base::RTRIM(o.d.IMP07[0].RUAIMO));
  EXPECT_NE(street, "XYZ");
  EXPECT_TRUE(lookup_row(s, 65, 1, street, {"NOMELOGRA"})) << street;
  EXPECT_EQ(h.pending(), 0u);

  std::string name;
  ui::Field country = ui::Field::Text(5, 5, "105", 3);
  EXPECT_TRUE(code_lookup(c, country, 60, 1, "CODPAIS", "NOMPAIS", "m->CODPAIS", &name));
  EXPECT_EQ(base::RTRIM(country.text), "105");
  EXPECT_FALSE(name.empty());
  country.text = "998";
  h.keys("Enter");  // not a country: the list, its first row taken
  EXPECT_TRUE(code_lookup(c, country, 60, 1, "CODPAIS", "NOMPAIS", "m->CODPAIS", &name));
  EXPECT_NE(base::RTRIM(country.text), "998");
  EXPECT_TRUE(lookup_row(s, 60, 1, country.text, {"NOMPAIS"}));
  country.text = "998";
  h.keys("Esc");  // the list left: refused
  EXPECT_FALSE(code_lookup(c, country, 60, 1, "CODPAIS", "NOMPAIS", "m->CODPAIS", &name));
}

// One cash sale of each other kind typed on its screen: the gain and the tax stored.
TEST_F(GainsFormTest, EachKindTypedGivesItsGainAndTax) {
  struct Case {
    int kind;
    const char* keys;
    const char* gain;
    const char* tax;
  } cases[] = {
      // Movable goods in Brazil: not small value, item 0, bought 2015 for 30,000.00, sold for 50,000.00.
      {2,
       "N 0 Enter Enter Enter Enter 5 2 9 9 8 2 2 4 7 2 5 Enter C O M P R A D O R Enter B A R C O Enter "
       "1 0 0 1 2 0 1 5 1 5 0 6 2 0 1 8 5 0 0 0 0 Enter Enter 3 0 0 0 0 Enter N N Enter Enter Esc",
       "20000", "3000"},
      // Shares: 1,000 held for 20,000.00, all sold for 30,000.00 on 10/05/2018.
      {3,
       "1 Enter Enter 5 2 9 9 8 2 2 4 7 2 5 Enter C O M P R A D O R Enter 1 0 0 5 2 0 1 8 "
       "E M P R E S A Enter Enter Enter Enter 3 0 0 0 0 Enter Enter N Enter Enter Enter "
       "Right Right Right Right Right 1 0 0 0 Enter Right 2 0 0 0 0 Enter "
       "Down Left Left Left 3 Enter Right 1 0 0 5 2 0 1 8 Enter Right 1 0 0 0 Enter Esc Esc",
       "10000", "1500"},
      // Foreign currency: US$ 1,000 held at a cost of 3,300.00, sold for 3,700.00.
      {5,
       "Enter 5 2 9 9 8 2 2 4 7 2 5 Enter C O M P R A D O R Enter 3 7 0 0 Enter Enter "
       "Right Right Right Right 1 0 0 0 Enter Right 3 3 0 0 Enter "
       "Down Left Left Left 3 Enter Right 1 0 0 5 2 0 1 8 Enter Right 1 0 0 0 Enter Esc Esc",
       "400", "60"},
  };
  for (const Case& k : cases) {
    o.d.IMP07.clear();
    o.d.IMP08.clear();
    h.keys(k.keys);
    GANHO3(c, o, k.kind, false, false, 0);
    ASSERT_EQ(o.d.IMP07.size(), 1u) << k.kind;
    const gains::Gain& g = o.d.IMP07[0];
    EXPECT_EQ(g.GAN_TRIV, *Decimal::parse(k.gain)) << k.kind;
    EXPECT_EQ(g.VAL_IMPOSV, *Decimal::parse(k.tax)) << k.kind;
    EXPECT_EQ(h.pending(), 0u) << k.kind;
  }
  // The currency's tax is the principal of its DARF (kind 8).
  darf::Request r;
  r.kind = darf::CURRENCY;
  r.paid = Date(2019, 4, 30);
  auto slips = darf::FAZ_O_DARF(o.d, {}, r);
  ASSERT_TRUE(bool(slips));
  EXPECT_EQ((*slips)[0].principal, Decimal(60));
}

// The instalments typed with the assets (grid 27) become the gain's cost lots when the
// operator agrees, and are marked as brought in.
TEST_F(GainsFormTest, AssetInstalmentsBecomeCostLots) {
  store::imp04::Record a;
  a.CPF = o.d.vars.CPF;
  a.I7_0 = Decimal(10);
  a.I7_1 = Decimal(7);
  a.I7_5 = Decimal(11);
  a.I7_6 = Decimal(42);
  a.I7_2 = base::PADR("APARTAMENTO NA PLANTA, BLOCO 2", 512);
  a.ENDEIMO = base::PADR("RUA DAS FLORES", 30);
  a.DATA_IMO = Date(2016, 2, 1);
  o.d.IMP04.push_back(a);
  for (auto [value, date] : {std::pair{"40000", Date(2016, 2, 1)}, std::pair{"60000", Date(2017, 3, 1)}}) {
    store::imp20::Record r;
    r.CPF = o.d.vars.CPF;
    r.REFEREN = Decimal(42);
    r.VALPARCE = *Decimal::parse(value);
    r.DATPARCE = date;
    o.d.IMP20.push_back(r);
  }
  h.keys("7 Enter S Esc S");  // item 7, bring the instalments in; leave (no buyer) and drop it
  GANHO3(c, o, 1, false, false, 0);
  EXPECT_TRUE(boxed("Esse imovel tem parcelas a serem lançadas!"));
  EXPECT_TRUE(o.d.IMP20[0].PARCELAN);
  EXPECT_TRUE(o.d.IMP20[1].PARCELAN);
  // Kept: type the buyer and leave by Esc.
  o.d.IMP20[0].PARCELAN = o.d.IMP20[1].PARCELAN = false;
  h.keys("7 Enter S N N Enter Enter 5 2 9 9 8 2 2 4 7 2 5 Enter Esc");
  GANHO3(c, o, 1, false, false, 0);
  ASSERT_EQ(o.d.IMP07.size(), 1u);
  const gains::Gain& g = o.d.IMP07[0];
  EXPECT_EQ(g.PARCOMPRA, "S");
  EXPECT_EQ(std::string(base::RTRIM(g.ESPC_BEM)), "APARTAMENTO NA PLANTA BLOCO 2");
  EXPECT_EQ(std::string(base::RTRIM(g.RUAIMO)), "RUA");
  EXPECT_EQ(std::string(base::RTRIM(g.ENDEIMO)), "DAS FLORES");
  ASSERT_EQ(o.d.IMP08.size(), 2u);
  EXPECT_EQ(o.d.IMP08[0].VALOR_CUST, Decimal(40000));
  EXPECT_EQ(o.d.IMP08[1].VALOR_CUST, Decimal(60000));
  EXPECT_EQ(o.d.IMP08[1].DATA_CUST, Date(2017, 3, 1));
}

// A dependant's gain: the CPF is asked first, must be one of the dependants and may not be left
// empty; the gain is listed under the dependants, not under the holder.
TEST_F(GainsFormTest, DependantGainAsksTheDependantsCpf) {
  store::imp03::Record dep;
  dep.CPF = o.d.vars.CPF;
  dep.CPFDEPEN = "52998224725";
  dep.CODIDEPEN = Decimal(21);
  dep.NOMEDEPEN = base::PADR("FILHA", 41);
  o.d.IMP03.push_back(dep);
  h.keys("Enter N "                                    // empty: not given up
         "1 1 1 4 4 4 7 7 7 3 5 Enter Enter "          // not a dependant
         "5 2 9 9 8 2 2 4 7 2 5 Enter "                // the dependant
         "0 Enter Enter N N Enter Enter 1 1 1 4 4 4 7 7 7 3 5 Enter Esc");
  GANHO3(c, o, 1, true, false, 0);
  EXPECT_TRUE(boxed("E obrigatório o preenchimento do CPF do dependente!"));
  EXPECT_TRUE(boxed("CPF não consta da relação de dependentes"));
  ASSERT_EQ(o.d.IMP07.size(), 1u);
  EXPECT_EQ(o.d.IMP07[0].CPFALIEN, "52998224725");
  o.OPCIR_1 = 81;
  o.TIPO_BEM = 1;
  h.keys("Esc S");  // the holder's list is empty: a new gain is started, and dropped
  EXPECT_EQ(form_gains(c, o, true), term::key::ESC);
  EXPECT_EQ(o.d.IMP07.size(), 1u);
}

TEST_F(GainsFormTest, SaleDateOfAnEarlierYearAnsweredNoIsRefusedAndAnUnfinishedGainIsDropped) {
  h.keys("0 Enter Enter N N Enter Enter Enter Enter Enter "  // no buyer
         "1 5 0 3 2 0 1 0 1 5 0 6 2 0 1 7 N "                 // sold in 2017: "Não"
         "Esc S");                                             // leave, drop the gain without a buyer
  GANHO3(c, o, 1, false, false, 0);
  EXPECT_TRUE(boxed("indica que esse bem foi vendido em outro exercício"));
  EXPECT_TRUE(boxed("Falta o CPF adquirente"));
  EXPECT_TRUE(o.d.IMP07.empty());
  EXPECT_TRUE(o.d.IMP08.empty());
}

TEST_F(GainsFormTest, ListOpensDeletesAndCreatesGainsOfItsKindAndHolder) {
  for (int n : {1, 2, 4}) {
    gains::Gain g;
    g.CPF = g.CPFALIEN = o.d.vars.CPF;
    g.BEM_NRO = Decimal(n);
    g.TIPO_BEM = Decimal(n == 4 ? 3 : 1);
    g.CPFADQ = "529.982.247-25";
    g.ESPC_BEM = base::PADR(n == 1 ? "CASA PRAIA" : "TERRENO", 152);
    o.d.IMP07.push_back(g);
  }
  EXPECT_EQ(free_gain_number(o.d), 3);
  o.OPCIR_1 = 81;
  o.TIPO_BEM = 1;
  // Only the two property gains are listed; Del on the first asks and deletes it, Esc leaves.
  h.keys("Del S Esc");
  EXPECT_EQ(form_gains(c, o, true), k::ESC);
  EXPECT_TRUE(on_screen("TERRENO"));
  EXPECT_EQ(o.d.IMP07.size(), 2u);
  EXPECT_EQ(o.d.IMP07[0].BEM_NRO, Decimal(2));
  // Insert starts gain number 1 again (the smallest free one); left at once, it is dropped.
  h.keys("Ins Esc S Esc");
  form_gains(c, o, true);
  EXPECT_TRUE(boxed("Falta o CPF adquirente"));
  EXPECT_EQ(o.d.IMP07.size(), 2u);
}

TEST_F(GainsFormTest, InstalmentMonthsRefuseDaysTheMonthLacksAndWarnOfAReceiptAboveTheSale) {
  gains::Gain g;
  g.CPF = g.CPFALIEN = o.d.vars.CPF;
  g.BEM_NRO = Decimal(1);
  g.TIPO_BEM = Decimal(1);
  g.CPFADQ = "529.982.247-25";
  g.ESPC_BEM = base::PADR("CASA", 152);
  g.DATA_ADQ = Date(2010, 1, 1);
  g.DATA_ALI = Date(2018, 2, 10);
  g.VAL_ALI = Decimal(200000);
  g.CUS_ATUAL = Decimal(100000);
  g.UNIC_IMOV = "N";
  g.USU_440 = "S";
  g.PEQ_VALOR = "N";
  g.USA_ART31 = "N";
  g.PARCOMPRA = "N";
  g.VEN_PRAZO = "S";
  o.d.IMP07.push_back(g);
  // Straight past the 25 fields (and the notice of item 0), then the month grid: February,
  // the day cell: 29 is refused, 28 taken; the receipt of 250,000.00 is above the sale (the
  // month's warning, then the computation's).
  std::string keys;
  for (int i = 0; i < 26; ++i) keys += "Enter ";
  h.keys(keys + "Down Right Right 2 9 Enter Enter 2 8 Enter Right 2 5 0 0 0 0 Enter Enter Enter Esc Esc");
  GANHO3(c, o, 1, false, false, 1, 1);
  EXPECT_TRUE(boxed("Atenção. Dia errado para pagamento"));
  EXPECT_TRUE(boxed("A parcela recebida está maior do que o valor da Alienação"));
  EXPECT_EQ(o.d.IMP07[0].DIA_REC02, Decimal(28));
  EXPECT_EQ(o.d.IMP07[0].REC_MES02, Decimal(250000));
  EXPECT_TRUE(o.d.IMP07[0].VAL_TRI02 > Decimal());
}

TEST(GainsFormRules, SmallRules) {
  EXPECT_EQ(std::string(base::RTRIM(clean_description("  12 CASA, NA PRAIA; LOTE 5-B  "))), "CASA NA PRAIA LOTE 5B");
  const std::string sixteen = "a b c d e f g h i j k l m n o p";
  EXPECT_EQ(std::string(base::RTRIM(clean_description(sixteen))), "a b c d e f g h i j k l m n o");
  EXPECT_EQ(clean_description("x").size(), 150u);

  EXPECT_EQ(punctuate_buyer("52998224725"), "529.982.247-25");
  EXPECT_EQ(punctuate_buyer("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(punctuate_buyer("529.982.247-25"), "529.982.247-25");

  struct Day { int month, day; bool ok; };
  for (const Day& d : {Day{1, 31, true}, Day{2, 28, true}, Day{2, 29, false}, Day{2, 30, false}, Day{4, 30, true},
                       Day{4, 31, false}, Day{12, 31, true}, Day{6, 0, true}, Day{6, 32, false}})
    EXPECT_EQ(valid_instalment_day(d.month, d.day), d.ok) << d.month << "/" << d.day;
}

TEST(GainsFormRules, DeferralPanelOfAnInstalmentSale) {
  gains::Gain g;
  g.TIPO_BEM = Decimal(1);
  g.VEN_PRAZO = "S";
  g.VAL_ALI = Decimal(100000);
  g.VAL_ANTE = Decimal(100000);
  g.VAL_RECOL = Decimal(40000);
  g.PER_TRI = Decimal(50);
  g.PERIMP = Decimal(15);
  g.VAL_IMPOSV = Decimal(7500);
  const auto rows = deferral_panel(g);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].value, Decimal(100000));
  EXPECT_EQ(rows[0].tax, Decimal(7500));
  EXPECT_EQ(rows[2].label, "Valores  18");
  EXPECT_EQ(rows[2].value, Decimal(40000));
  EXPECT_EQ(rows[2].tax, Decimal(3000));  // 40,000 × 50 % × 15 %
  EXPECT_EQ(rows[3].value, Decimal(60000));
  EXPECT_EQ(rows[3].tax, Decimal(4500));
}

}  // namespace
}  // namespace kardo::entry
