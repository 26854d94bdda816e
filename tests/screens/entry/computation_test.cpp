// The computation form's windows and the dialogs around it: the simulators of both models, the
// direct ECA donation with its funds, and the form index line of the older menu style.
#include <gtest/gtest.h>

#include "base/mask.h"
#include "base/xtext.h"
#include "forms_fixture.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using testing::FormsTest;

class ComputationTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    o.d.vars.USAPADRAO = "N";
    o.d.vars.DecFinal.clear();
    o.d.vars.DecSaida.clear();
    o.tax.engines().recompute(s, o.d);
  }
  static std::string amount(Decimal v, const char* mask) { return base::cp850_to_utf8(base::ALLTRIM(base::Mask::parse(mask).format(v, 12, 2))); }
  // The screen row that shows `label`; empty when none does.
  std::string row_with(std::string_view label) const {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(label) != std::string::npos) return row(r);
    return {};
  }
  // Runs `keys` in the form's read; `look` sees the screen when they are used up, then Esc
  // leaves every window and the form.
  void run_then_look(const FormDef& def, std::string_view field, std::string_view keys, std::function<void()> look) {
    bool looked = false;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (!looked) look();
      looked = true;
      b.keys("Esc");
    });
    read(def, field, keys);
    h.when_idle({});
    EXPECT_TRUE(looked);
  }
};

TEST_F(ComputationTest, SimulatorsShowTheFiguresForTheValuesTyped) {
  tax::Calc& calc = *o.tax.calc();
  // Complete model: "S" opens the window; a deduction gives the tax, a tax gives the income.
  run_then_look(computation_form(false), "SIMULA", "S 1 0 0 0 0 Enter 5 0 0 Enter", [&] {
    EXPECT_TRUE(on_screen("Simulador"));
    EXPECT_TRUE(row_with("o imposto será").find(amount(*calc.SIMUL(1, Decimal(10000)), "@Ez 999,999,999.99")) != std::string::npos);
    EXPECT_TRUE(row_with("A receita deve ser").find(amount(*calc.SIMUL(3, Decimal(500)), "@Ez 99,999,999.99")) != std::string::npos);
  });
  read(computation_form(false), "SIMULA", "X Enter Esc");
  EXPECT_TRUE(boxed("Digite S (sim) ou N (não) se deseja simular"));

  // Simplified model: the tax wanted gives the income in the box.
  o.d.vars.USAPADRAO = "S";
  calc.CALC(7, 0);
  run_then_look(computation_form(true), "NSIMPOSTO", "2 0 0 0 Enter", [&] {
    EXPECT_TRUE(on_screen(amount(*calc.SIMUL(2, Decimal(2000)), "@Ez 9999,999.99")));
  });
}

TEST_F(ComputationTest, AltUOnTheComplementaryTaxAsksForCtrlEnterFirst) {
  o.d.vars.I13_31 = Decimal(40);
  read(computation_form(false), "I13_31", "Alt+U Enter Esc");
  EXPECT_TRUE(boxed("Tecle antes CTRL ENTER para acionar o conversor mensal do DOLAR"));
  EXPECT_EQ(o.d.vars.I13_31, Decimal(40));
}

TEST_F(ComputationTest, OlderMenuStyleShowsTheFormIndexLine) {
  struct Case {
    const char* style;
    bool index;
  };
  for (const Case& k : {Case{"N", true}, Case{"J", false}}) {
    s.config.OPCIRPF = k.style;
    o.TELA = 6;
    o.OPCIR_1 = 61;
    o.LSAI = false;
    bool looked = false;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (!looked) {
        EXPECT_EQ(row(0).starts_with("1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal"), k.index) << row(0);
      }
      looked = true;
      b.keys("Esc");
    });
    GIRO(c, o);
    EXPECT_TRUE(looked);
  }
}

// Both layouts show every line whole inside their frame: the simplified one's 23 lines run to
// the last row between the frame's sides, its quota count is in the fields' cycle after the
// complementary tax, and the clock keeps off the values.
TEST_F(ComputationTest, BothLayoutsShowEveryLineWholeInsideTheFrame) {
  auto look = [&](const char* model, const std::function<void()>& check) {
    o.d.vars.USAPADRAO = model;
    o.tax.calc()->CALC(7, 0);
    decl::MENUCOMUM(c, o, 71);
    o.LSAI = false;
    bool looked = false;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (!looked) check();
      looked = true;
      b.keys("Esc");
    });
    GIRO(c, o);
    h.when_idle({});
    EXPECT_TRUE(looked);
  };
  look("N", [&] {
    EXPECT_NE(row_with("09 Prev.Oficial/Funpresp "), "");
    EXPECT_TRUE(row(23).starts_with("└─ Aliquota Efetiva")) << row(23);
    EXPECT_TRUE(row(23).ends_with("─┘")) << row(23);
    EXPECT_TRUE(row(24).starts_with("Simulador    IR exterior")) << row(24);
  });
  look("S", [&] {
    EXPECT_NE(row_with("03 Rend.Tributável P.Física/Exterior do Titular "), "");
    EXPECT_NE(row_with("04 Rend.Tributável P.Física/Exterior do Depend. "), "");
    EXPECT_TRUE(row(24).starts_with("│23 Imposto a RESTITUIR")) << row(24);
    EXPECT_EQ(row(24).substr(row(24).size() - 4), "│ ") << row(24);
    const std::string quota_value = row(23).substr(0, 60);
    decl::show_clock(c, o);
    c.ui.terminal().present();
    EXPECT_EQ(row(23).substr(0, 60), quota_value);
    EXPECT_NE(row(24).find("bytes"), std::string::npos) << row(24);
  });
  ASSERT_NE(o.d.vars.I13_36, Decimal());  // a tax to pay: the quotas can be typed
  read(computation_form(true), "I13_31", "Enter 3 Enter Esc");
  EXPECT_EQ(o.d.vars.QTD_QUOTA, Decimal(3));
  EXPECT_EQ(o.d.vars.I13_33, Decimal());
}

// The funds of the test (not real ones): a state fund of SP and a municipal fund of Campinas.
class EcaTest : public ComputationTest {
 protected:
  void SetUp() override {
    ComputationTest::SetUp();
    ASSERT_TRUE(store::ABERTURA(s, 75));
    xbase::Table& t = *s.table(75);
    auto fund = [&](const char* name, const char* city, const char* cnpj) {
      ASSERT_TRUE(t.append_blank());
      ASSERT_TRUE(t.set_text(t.field_index("NOME"), name));
      ASSERT_TRUE(t.set_text(t.field_index("CIDADE"), base::utf8_to_cp850(city)));
      ASSERT_TRUE(t.set_text(t.field_index("CNPJ"), cnpj));
      ASSERT_TRUE(t.commit());
    };
    fund("SP FUNDO ESTADUAL", " Estado de São Paulo", "11.222.333/0001-81");
    fund("SP FUNDO MUNICIPAL", "CAMPINAS", "44.555.666/0001-70");
    s.close_slot(75);
    ASSERT_GT(o.tax.calc()->LIMDOA(), Decimal(10));
  }
};

TEST_F(EcaTest, DonationAddsTheCode39PaymentOfTheFundChosen) {
  struct Case {
    const char* keys;
    const char* name;  // the payment line added; empty: none
    const char* cnpj;
    const char* says;  // a message shown on the way
  };
  const Case cases[] = {
      {"N 1 0 Enter S", "Nacional", "19.091.798/0001-52", ""},
      {"E S P 1 0 Enter S", "Estadual - SP", "11.222.333/0001-81", ""},
      {"M S P C A M P I N A S Enter 1 0 Enter S", "CAMPINAS - SP", "44.555.666/0001-70", ""},
      {"E R J Enter Esc", "", "", "O estado RJ não tem Doação Estadual"},
      {"N 9 9 9 9 9 9 9 Enter Enter Esc", "", "", "Valor acima do limite da doação"},
      {"N 1 0 Enter N N Esc", "", "", ""},  // not confirmed: back to the choice of fund
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    const size_t before = o.d.IMP06.size();
    o.TELA = 4;
    o.OPCIR_1 = 44;
    h.keys(k.keys);
    ECA_DIALOG(c, o);
    EXPECT_EQ(h.pending(), 0u);
    if (*k.says) {
      EXPECT_TRUE(boxed(k.says));
    }
    if (!*k.name) {
      EXPECT_EQ(o.d.IMP06.size(), before);
      continue;
    }
    ASSERT_EQ(o.d.IMP06.size(), before + 1);
    const auto& p = o.d.IMP06.back();
    EXPECT_EQ(base::RTRIM(p.I6_1), k.name);
    EXPECT_EQ(base::RTRIM(p.I6_2), k.cnpj);
    EXPECT_EQ(p.I6_3, Decimal(39));
    EXPECT_EQ(p.I6_4, Decimal(10));
  }
}

}  // namespace
}  // namespace kardo::entry
