// The declaration's forms run headless: the screen loop's transitions, the checks that keep a
// refused value out of the declaration, the receipt completion, the computation screen and
// its model switch, the departure and estate rules, the totals box of form 1 and the
// carnê-leão months of a removed dependant.
#include "screens/entry/forms.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <filesystem>

#include "base/xtext.h"
#include "decl/workset.h"
#include "screens/entry/spouse.h"
#include "forms_fixture.h"
#include "store/files.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
namespace k = term::key;

TEST(NextForm, FollowsTheKeyTable) {
  struct Case {
    int tela, opcao, key;
    bool first, rural, abroad;
    Next want;
  };
  const Case cases[] = {
      {6, 61, k::ESC, false, false, false, {0, 0}},
      {3, 31, k::F1, false, false, false, {1, 11}},
      {1, 11, k::F(4), false, false, false, {4, 41}},
      {7, 71, k::F(10), false, false, false, {10, 72}},  // the balance, not the rural form
      {1, 11, k::F(11), false, false, false, {11, 62}},
      {1, 11, k::F(12), false, false, false, {7, 71}},
      {1, 11, k::F(12), false, true, false, {12, 101}},
      {1, 11, k::ALT | k::F2, false, true, false, {12, 101}},
      {1, 11, k::ALT | k::F3, false, false, false, {5, 56}},
      {1, 11, k::ALT | k::F7, false, false, false, {4, 43}},
      // Previous.
      {1, 11, k::PGUP, false, false, false, {11, 62}},
      {3, 31, k::PGUP, false, false, false, {2, 21}},
      {3, 32, k::SHIFT_TAB, false, false, false, {3, 31}},
      {22, 55, k::PGUP, false, false, false, {22, 54}},
      {22, 54, k::PGUP, false, false, false, {4, 43}},
      {23, 51, k::PGUP, false, false, false, {23, 52}},
      {23, 52, k::PGUP, false, false, false, {4, 43}},
      {9, 91, k::PGUP, false, false, false, {7, 71}},
      {5, 51, k::PGUP, false, false, false, {4, 43}},
      {14, 103, k::PGUP, false, true, true, {12, 101}},  // 13 skipped abroad
      {14, 103, k::PGUP, false, true, false, {13, 102}},
      // Next.
      {6, 61, k::PGDN, true, false, false, {1, 11}},
      {6, 61, k::PGDN, false, false, false, {7, 71}},
      {3, 31, k::TAB, false, false, false, {3, 32}},
      {3, 32, k::PGDN, false, false, false, {4, 41}},
      {4, 41, k::PGDN, false, false, false, {4, 42}},
      {4, 42, k::PGDN, false, false, false, {4, 43}},
      {4, 43, k::PGDN, false, false, false, {5, 51}},
      {7, 71, k::PGDN, false, false, false, {10, 72}},
      {10, 72, k::PGDN, false, false, false, {11, 62}},
      {11, 62, k::PGDN, false, false, false, {1, 11}},
      {11, 62, k::PGDN, false, true, false, {1, 11}},
      {17, 106, k::PGDN, false, true, false, {12, 101}},
      {12, 101, k::PGDN, false, true, true, {14, 103}},
      {22, 54, k::PGDN, false, false, false, {22, 55}},
      {22, 55, k::PGDN, false, false, false, {6, 61}},
      {23, 52, k::PGDN, false, false, false, {23, 53}},
      {23, 53, k::PGDN, false, false, false, {6, 61}},
      // Enter and the last field.
      {6, 61, k::ENTER, true, false, false, {1, 11}},
      {3, 31, k::ENTER, false, false, false, {3, 32}},
      {6, 61, k::ENTER, false, false, false, {0, 0}},
      {6, 61, k::DOWN, false, false, false, {7, 71}},
      {7, 71, k::DOWN, false, false, false, {0, 0}},
      {11, 62, k::DOWN, false, false, false, {10, 72}},
      {11, 62, k::DOWN, false, true, false, {12, 101}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(next_form(c.tela, c.opcao, c.key, c.first, c.rural, c.abroad), c.want)
        << "form " << c.tela << " option " << c.opcao << " key " << c.key << " rural " << c.rural;
}

using testing::FormsTest;

TEST_F(FormsTest, ReceiptTypedWithTenDigitsGetsItsCheckDigits) {
  o.d.vars.RECIBOATU.clear();
  read(identification_form(), "RECIBOATU", "1 2 3 4 5 6 7 8 9 0 Enter Esc");
  EXPECT_EQ(o.d.vars.RECIBOATU, "123456789091");
}

TEST_F(FormsTest, RefusedValueIsNeverStored) {
  // Wrong check digits: PgDn does not leave the field, Esc gives the old value back.
  o.d.vars.RECIBOATU = "123456789091";
  const int key = read(identification_form(), "RECIBOATU", "1 2 3 4 5 6 7 8 9 0 1 2 Enter PgDn Enter Esc");
  EXPECT_EQ(key, k::ESC);
  EXPECT_TRUE(boxed("recibo"));
  EXPECT_EQ(o.d.vars.RECIBOATU, "123456789091");
  // A state code that does not exist stays out of UF as well.
  o.d.vars.EXTERIOR = "N";
  o.d.vars.UF = "SP";
  read(identification_form(), "UF", "X X Enter Esc");
  EXPECT_TRUE(boxed("Informe a Sigla do Estado"));
  EXPECT_EQ(o.d.vars.UF, "SP");
}

TEST_F(FormsTest, RectificationMovesTheLastReceipt) {
  o.d.vars.RETIFICA.clear();
  o.d.vars.RECIBOATU = "123456789091";
  o.d.vars.NRORECIBO.clear();
  read(identification_form(), "RETIFICA", "S Esc");
  EXPECT_EQ(o.d.vars.RETIFICA, "S");
  EXPECT_EQ(o.d.vars.NRORECIBO, "123456789091");
  EXPECT_EQ(o.d.vars.RECIBOATU, "");
  // Without any receipt it is refused.
  o.d.vars.RETIFICA.clear();
  o.d.vars.NRORECIBO.clear();
  read(identification_form(), "RETIFICA", "S Enter Esc");
  EXPECT_TRUE(boxed("Para ser uma retificadora"));
  EXPECT_EQ(o.d.vars.RETIFICA, "");
}

TEST_F(FormsTest, BrazilAndAbroadAreOpposites) {
  o.d.vars.EBRASIL = "S";
  o.d.vars.EXTERIOR = "N";
  read(identification_form(), "EXTERIOR", "S Esc");
  EXPECT_EQ(o.d.vars.EXTERIOR, "S");
  EXPECT_EQ(o.d.vars.EBRASIL, "N");
}

TEST_F(FormsTest, AgeAtTheEndOfTheBaseYearIsShown) {
  o.d.vars.NASCIMENTO = base::Date(1980, 3, 15);
  FormRun run(c, o, identification_form());
  run.draw();
  h.keys("Esc");
  read_fields(run);
  EXPECT_NE(row(4).find("Idade  38 anos  9 meses"), std::string::npos) << row(4);
}

TEST_F(FormsTest, DepartureMakesASimplifiedDeclarationCompleteWithOneQuota) {
  o.d.vars.USAPADRAO = "S";
  o.d.vars.DecFinal.clear();
  o.d.vars.DecSaida.clear();
  read(departure_form(), "DecSaida", "S Esc");
  EXPECT_EQ(o.d.vars.DecSaida, "S");
  EXPECT_EQ(o.d.vars.USAPADRAO, "N");
  EXPECT_LE(o.d.vars.QTD_QUOTA, Decimal(1));
  // Leaving it without the departure date says so; a date outside the base year is refused.
  EXPECT_EQ(base::cp850_to_utf8(leaving_problem(o, 58).at(0)), "Informe a data de saída. Sem ela o cálculo estará errado");
  read(departure_form(), "DataSaida", "1 0 0 3 2 0 1 9 Enter Esc");
  EXPECT_TRUE(boxed("O programa destina-se apenas a saída Definitiva ocorrida em 2018"));
  EXPECT_TRUE(o.d.vars.DataSaida.empty());
  read(departure_form(), "DataSaida", "1 0 0 3 2 0 1 8 1 0 0 4 2 0 1 8 Enter Esc");
  EXPECT_EQ(o.d.vars.DataSaida, base::Date(2018, 3, 10));
  EXPECT_TRUE(boxed("A data de residente deve ser anterior a de saída"));
  EXPECT_TRUE(o.d.vars.Datadecis.empty());
  EXPECT_TRUE(leaving_problem(o, 58).empty());
}

TEST_F(FormsTest, EstateChecksThePartitionDates) {
  auto& v = o.d.vars;
  v.CpfInvent = "11144477735";
  v.DecFinal = "S";
  v.DecJudi = "S";
  v.DataParti = base::Date(2018, 6, 1);
  v.Datadecis = base::Date();
  read(estate_form(), "Datadecis", "0 1 0 5 2 0 1 8 Enter Esc");
  EXPECT_TRUE(boxed("A data da decisão em julgado deve"));
  EXPECT_TRUE(v.Datadecis.empty());
  v.DataParti = base::Date();
  EXPECT_EQ(base::cp850_to_utf8(leaving_problem(o, 57).at(0)), "Informe a data da partilha. Sem ela o cálculo estará errado");
  v.DecJudi = "N";
  EXPECT_EQ(base::cp850_to_utf8(leaving_problem(o, 57).at(0)), "Informe a data da lavratura. Sem ela o cálculo estará errado");
}

TEST_F(FormsTest, ComputationRecomputesAndSwitchesTheModel) {
  auto& v = o.d.vars;
  v.USAPADRAO = "N";
  v.DecFinal.clear();
  v.DecSaida.clear();
  o.TELA = 7;
  o.OPCIR_1 = 71;
  // Complementary tax typed: the tax paid grows by it.
  h.keys("1 0 0 Enter Esc");
  form_computation(c, o, true);
  EXPECT_EQ(v.I13_31, Decimal(100));
  EXPECT_EQ(v.I13_35, v.I13_27 + v.I13_28 + v.I13_29 + v.I13_30 + v.I13_31 + v.I13_32 + v.I13_33 + v.I13_34);
  // "S" in "Mudar para Simples" redraws the simplified layout.
  h.keys("Down Down Down Down S Esc");
  form_computation(c, o, true);
  EXPECT_EQ(v.USAPADRAO, "S");
  EXPECT_TRUE(h.shown().shows("Declaração Simplificada"_cps));
  // A departure declaration is complete on entering and its model cannot be switched.
  v.DecSaida = "S";
  v.DataSaida = base::Date(2018, 5, 1);
  h.keys("Esc");
  form_computation(c, o, true);
  EXPECT_EQ(v.USAPADRAO, "N");
}

TEST_F(FormsTest, IncomeTotalsSplitHolderAndDependants) {
  auto& d = o.d;
  d.IMP02.clear();
  store::imp02::Record holder, dep;
  holder.I1_1 = "J";
  holder.I1_11 = "S";
  holder.I1_4 = Decimal(30000);
  holder.I1_15 = Decimal(500);
  dep.I1_1 = "D";
  dep.I1_11 = "N";
  dep.I1_8 = "11144477735";
  dep.I1_4 = Decimal(10000);
  dep.I1_15 = Decimal(1000);
  d.IMP02 = {holder, dep};
  for (Decimal decl::Vars::*m : {&decl::Vars::I3_01, &decl::Vars::I3_02, &decl::Vars::I3_03, &decl::Vars::I3_04, &decl::Vars::I3_06,
                  &decl::Vars::I3_07, &decl::Vars::I3_08, &decl::Vars::I3_09, &decl::Vars::I3_10, &decl::Vars::I3_11,
                  &decl::Vars::I3_12, &decl::Vars::I3_13, &decl::Vars::I3_14, &decl::Vars::I3_15, &decl::Vars::I3_17,
                  &decl::Vars::I3_18, &decl::Vars::I3_19, &decl::Vars::I3_20, &decl::Vars::I3_21, &decl::Vars::I3_22,
                  &decl::Vars::I3_23, &decl::Vars::I3_24})
    d.vars.*m = Decimal();
  o.tax.calc()->BALANCO();
  o.TELA = 1;
  o.OPCIR_1 = 11;
  MTELA(c, o);
  h.keys("Esc");
  terminal.wait(0);  // presents the screen
  EXPECT_NE(row(17).find("30.000,00     10.000,00"), std::string::npos) << row(17);  // P. Jurídica
  EXPECT_NE(row(21).find("500,00      1.000,00"), std::string::npos) << row(21);     // Isentos
}

TEST_F(FormsTest, RemovedDependantLosesItsCarneLeaoMonths) {
  // Dependants are the codes below 98 everywhere: a code-97 dependant keeps its months, an
  // alimony recipient (98) has none of its own.
  store::imp03::Record a, b, c97, alimony;
  a.CPFDEPEN = "11144477735";
  a.CODIDEPEN = Decimal(21);
  b.CPFDEPEN = "52998224725";
  b.CODIDEPEN = Decimal(21);
  c97.CPFDEPEN = "39053344705";
  c97.CODIDEPEN = Decimal(97);
  alimony.CPFDEPEN = "86288366757";
  alimony.CODIDEPEN = Decimal(98);
  o.d.IMP03 = {a, c97, alimony};  // b was removed in the grid
  store::imp12::Record holder, ma, mb, m97, malimony;
  ma.CPFdepen = a.CPFDEPEN;
  mb.CPFdepen = b.CPFDEPEN;
  m97.CPFdepen = c97.CPFDEPEN;
  malimony.CPFdepen = alimony.CPFDEPEN;
  o.d.IMP12 = {holder, ma, mb, m97, malimony};
  o.TELA = 4;
  o.OPCIR_1 = 41;
  h.keys("PgDn");
  form_grid_host(c, o, true);
  std::vector<std::string> left;
  for (const auto& m : o.d.IMP12) left.push_back(m.CPFdepen);
  EXPECT_EQ(left, (std::vector<std::string>{"", a.CPFDEPEN, c97.CPFDEPEN}));
}

// The spouse's declaration saved in the folder, the open one pointing at it.
class SpouseTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    spouse = decl::make_demo_declaration(11, 1);
    spouse.IMP03.clear();
    spouse.vars.USAPADRAO = "N";
    spouse.vars.I9_4 = "N";
    save_spouse();
    o.d.vars.CPFCONJU = spouse.vars.CPF;
  }
  void save_spouse() {
    tax::DeclarationEngines engines;
    ASSERT_TRUE(decl::SALVATUDO(s, spouse, {}, engines.engines()));
  }
  std::string register_field(const char* name) {
    auto t = xbase::Table::open(xbase::Env::posix(), s.folders.LOCARQ + "IMP0919.DBF", xbase::Share::SHARED, true);
    const int fc = (*t)->field_index("CPF"), f = (*t)->field_index(name);
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
      if ((*t)->raw(fc) == spouse.vars.CPF) return std::string(base::ALLTRIM((*t)->text(f)));
    return "<none>";
  }
  void set_register_field(const char* name, const std::string& value) {
    auto t = xbase::Table::open(xbase::Env::posix(), s.folders.LOCARQ + "IMP0919.DBF", xbase::Share::SHARED);
    ASSERT_TRUE(t);
    const int fc = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
      if ((*t)->raw(fc) == spouse.vars.CPF) {
        ASSERT_TRUE((*t)->lock_record());
        ASSERT_TRUE((*t)->set_text((*t)->field_index(name), value));
        ASSERT_TRUE((*t)->unlock());
      }
  }
  decl::Declaration spouse;
};

TEST_F(SpouseTest, FoundBringsTheFiguresAndTheSumFollows) {
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::FOUND);
  const auto& v = o.d.vars;
  EXPECT_EQ(v.I13_1C, spouse.vars.I13_20);
  EXPECT_EQ(v.I13_4C, spouse.vars.I13_35);
  EXPECT_EQ(v.I13_2C, spouse.vars.I13_44);
  EXPECT_EQ(v.I13_3C, spouse.vars.I13_45);
  EXPECT_EQ(v.I13_5C, spouse.vars.EXGSUSP);
  o.d.vars.I9_4 = "S";
  o.tax.calc()->CALC(7, 0);
  EXPECT_EQ(v.I9_2, spouse.vars.I13_20 + spouse.vars.I13_44 + spouse.vars.I13_45 + spouse.vars.EXGSUSP - spouse.vars.I13_35);
}

TEST_F(SpouseTest, NotFoundAndWithoutModelSaySo) {
  o.d.vars.CPFCONJU = "11144477735";
  h.keys("Esc Enter");  // no folder chosen from the list
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::NOT_FOUND);
  EXPECT_TRUE(boxed("CPF do conjuge não foi localizado nenhuma pasta"));
  o.d.vars.CPFCONJU = spouse.vars.CPF;
  spouse.vars.USAPADRAO.clear();
  save_spouse();
  o.d.vars.I13_1C = Decimal(5);
  h.keys("Enter");
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::NO_MODEL);
  EXPECT_TRUE(boxed("A declaração do conjuge não foi feita ou ainda "));
  EXPECT_EQ(o.d.vars.I13_1C, Decimal());
}

TEST_F(SpouseTest, FoundInAFolderTheOperatorChoosesWhichIsRemembered) {
  // The spouse's declaration in a second folder of the terminal's list, not remembered yet.
  const std::string home = s.folders.LOCARQ, other = dir.path() + "/outra/";
  std::filesystem::create_directories(other);
  decl::Declaration elsewhere = decl::make_demo_declaration(11, 2);
  elsewhere.vars.USAPADRAO = "N";
  elsewhere.vars.I9_4 = "N";
  s.folders.LOCARQ = other;
  tax::DeclarationEngines engines;
  ASSERT_TRUE(decl::SALVATUDO(s, elsewhere, {}, engines.engines()));
  s.folders.LOCARQ = home;
  xbase::Table& list = *s.table(50);
  ASSERT_TRUE(list.append_blank());
  ASSERT_TRUE(list.set_text(list.field_index("DIRETOR"), store::without_slash(other)));
  ASSERT_TRUE(list.commit());
  o.d.vars.CPFCONJU = elsewhere.vars.CPF;
  o.d.vars.DIRCONJU.clear();

  h.keys("Ctrl+PgDn Enter");  // the last folder of the list
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::FOUND);
  EXPECT_EQ(o.d.vars.I13_1C, elsewhere.vars.I13_20);
  EXPECT_EQ(o.d.vars.DIRCONJU, "outra");  // inside the data folder: kept relative
  // The next search goes straight to the remembered folder, no list.
  o.d.vars.I13_1C = Decimal();
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::FOUND);
  EXPECT_EQ(o.d.vars.I13_1C, elsewhere.vars.I13_20);
}

TEST_F(SpouseTest, TheOtherMarkIsClearedUnderALockOrKept) {
  spouse.vars.I9_4 = "S";
  save_spouse();
  // "N": this declaration gives its mark up.
  h.keys("N");
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::MARK_KEPT);
  EXPECT_EQ(register_field("I9_4"), "S");
  // Open on another terminal: told, and the other register is not touched.
  set_register_field("NUSUAT", "02");
  h.keys("S Enter");
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::MARK_KEPT);
  EXPECT_TRUE(boxed("está aberta no terminal 02"));
  EXPECT_EQ(register_field("I9_4"), "S");
  // Not open anywhere: "S" clears the mark there and brings the figures here.
  set_register_field("NUSUAT", "");
  h.keys("S");
  EXPECT_EQ(BUSCA_CONJU(c, o).outcome, SpouseSearch::FOUND);
  EXPECT_EQ(register_field("I9_4"), "N");
}

TEST_F(FormsTest, LoopGoesFromTheComputationToTheBalanceNotesAndFirstForm) {
  o.d.vars.ESTATUS = Decimal(7);  // a status of the office's list
  o.TELA = 7;
  o.OPCIR_1 = 71;
  std::vector<int> forms;
  h.keys("PgDn");
  h.when_idle([&](term::HeadlessBackend& b) {
    forms.push_back(o.TELA);
    b.keys(forms.size() < 3 ? "PgDn" : "Esc");
  });
  GIRO(c, o);
  EXPECT_EQ(forms, (std::vector<int>{10, 11, 1}));
  EXPECT_EQ(o.OPCIR_1, 11);
}

TEST_F(FormsTest, DependantsOptionWithoutDependantsIsRefused) {
  o.TELA = 1;
  o.OPCIR_1 = 12;
  h.keys("Tab Enter Esc");
  GIRO(c, o);
  EXPECT_TRUE(boxed("Sem dependentes para usar essa opção"));
  EXPECT_EQ(o.OPCIR_1, 12);
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

TEST_F(FormsTest, CalculatorResultGoesIntoTheField) {
  o.d.vars.I3_02 = Decimal();
  read(exempt_form(), "I3_02", "Alt+S 5 * 3 = Ctrl+Enter Enter Esc");
  EXPECT_EQ(o.d.vars.I3_02, Decimal(15));
  read(exempt_form(), "I3_02", "Alt+K 6 * 3 = Ctrl+Enter Enter Esc");  // Alt+K: the same calculator
  EXPECT_EQ(o.d.vars.I3_02, Decimal(18));
}

// An amount is left by a key, as a grid cell is: typing its cents does not move on, so the
// Enter that follows goes to the next line, not the one after it.
TEST_F(FormsTest, AmountsAreLeftByAKey) {
  o.d.vars.I3_21 = Decimal();
  o.d.vars.I3_22 = Decimal();
  read(exempt_form(), "I3_21", "2 5 0 0 , 0 0 Enter 1 0 0 , 0 0 Enter Esc");
  EXPECT_EQ(o.d.vars.I3_21, Decimal(2500));
  EXPECT_EQ(o.d.vars.I3_22, Decimal(100));
}

TEST_F(FormsTest, TopBarChoiceInsideAFormGoesToItsForm) {
  // On the identification, Alt+C opens the "Cálculo" menu; Enter chooses the computation.
  o.TELA = 6;
  o.OPCIR_1 = 61;
  std::vector<int> forms;
  h.keys("Alt+C Enter");
  h.when_idle([&](term::HeadlessBackend& b) {
    forms.push_back(o.TELA);
    b.keys("Esc");
  });
  GIRO(c, o);
  EXPECT_EQ(forms, (std::vector<int>{7}));
  EXPECT_EQ(o.OPCIR_1, 71);
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

// The register's NOMECONTR of `cpf` in the declaration folder; "<none>" when not there.
std::string registered_name(store::Session& s, const std::string& cpf) {
  auto t = xbase::Table::open(xbase::Env::posix(), s.folders.LOCARQ + "IMP0919.DBF", xbase::Share::SHARED, true);
  if (!t) return "<none>";
  const int fc = (*t)->field_index("CPF"), fn = (*t)->field_index("NOMECONTR");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
    if ((*t)->raw(fc) == cpf) return std::string(base::ALLTRIM((*t)->text(fn)));
  return "<none>";
}

TEST_F(FormsTest, AutomaticSaveWhileTheCursorWaitsInAField) {
  s.define.TEMP_SAL = Decimal(15);
  o.clock.start(clock);
  o.d.vars.NOMECONTR = "FULANO DO RELOGIO";
  // Fourteen minutes: nothing yet; sixteen: the save is due and made while the cursor waits.
  clock.advance(std::chrono::minutes(14));
  h.tick();
  bool waited = false;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (waited) return;
    waited = true;
    EXPECT_EQ(registered_name(s, o.d.vars.CPF), "<none>");
    clock.advance(std::chrono::minutes(2));
    b.tick().keys("Esc");
  });
  read(identification_form(), "NOMECONTR", "");
  EXPECT_EQ(registered_name(s, o.d.vars.CPF), "FULANO DO RELOGIO");
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

TEST_F(FormsTest, ReachingTheIncomeOrComputationFormWritesTheWorkSet) {
  struct Case {
    int tela, opcao;
    bool written;
  };
  const Case cases[] = {{6, 61, false}, {3, 31, false}, {1, 11, true}, {7, 71, true}};
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tela);
    // A fresh work folder for each case.
    s.folders.LOCTRAB = dir.path() + "/work" + std::to_string(n++) + "/";
    std::filesystem::create_directories(s.folders.LOCTRAB);
    o.d.vars.NOMECONTR = "NOME DO MOMENTO " + std::to_string(n);
    o.TELA = k.tela;
    o.OPCIR_1 = k.opcao;
    o.LSAI = false;
    h.keys("Esc");
    GIRO(c, o);
    auto state = decl::work_set_state(s);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->cpf == o.d.vars.CPF && state->complete, k.written);
    if (!k.written) continue;
    decl::Declaration back;
    ASSERT_TRUE(decl::read_work_set(s, back));
    EXPECT_EQ(base::RTRIM(back.vars.NOMECONTR), o.d.vars.NOMECONTR);
    EXPECT_EQ(back.IMP06.size(), o.d.IMP06.size());
  }
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

// Alt+W in a field saves and says so on the message line, where the save's own lines left it blank.
TEST_F(FormsTest, AltWSaysTheDeclarationWasSaved) {
  std::string said;
  h.when_idle([&](term::HeadlessBackend& b) {
    said = base::cp850_to_utf8(b.shown().status());
    b.keys("Esc");
  });
  read(exempt_form(), "I3_02", "Alt+W");
  EXPECT_EQ(said, "Declaração salva.");
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

// Windows and forms inside their frames: form 3's gains window keeps its right edge with both
// columns and their headings inside; form 11's labels whole, with nothing of the check that
// runs on entering left at its bottom-left corner.
TEST_F(FormsTest, WindowsAndLabelsStayInsideTheirFrames) {
  term::Screen shot;
  // Opens option `opcao`; with `label`, moves down to the field on its row and presses Enter
  // there. The screen is kept when nothing more is to be done, then Esc leaves.
  auto look = [&](int opcao, std::string_view label) {
    decl::MENUCOMUM(c, o, opcao);
    o.LSAI = false;
    int phase = label.empty() ? 1 : 0, idles = 0;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (++idles > 40) throw std::runtime_error("field not reached");
      if (phase == 0) {
        const int r = b.shown().cursor_row();
        if (base::cp850_to_utf8(b.shown().row_text(r)).find(label) == std::string::npos) {
          b.keys("Down");
        } else {
          b.keys("Enter");
          phase = 1;
        }
        return;
      }
      if (phase == 1) shot = b.shown();
      phase = 2;
      b.keys("Esc");
    });
    GIRO(c, o);
    h.when_idle({});
  };
  auto text = [&](int r) { return base::cp850_to_utf8(shot.row_text(r)); };
  look(31, "Ganhos de capitais isentos (tecle");
  ASSERT_NE(text(6).find("Ganhos de capitais isentos"), std::string::npos) << shot.dump();
  for (int r = 7; r <= 16; ++r) EXPECT_EQ(shot.at(r, 76).ch, 0xB3) << text(r);  // "│"
  EXPECT_NE(text(7).find("Transportado   │"), std::string::npos) << text(7);  // inside the edge
  look(62, "");
  EXPECT_NE(text(7).find(" Validade:"), std::string::npos) << text(7);
  EXPECT_NE(shot.at(22, 0).ch, 'C') << shot.dump();
}

}  // namespace
}  // namespace kardo::entry
