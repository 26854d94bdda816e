// Last year's declarations carried into this year's folder: the carry rules on a folder of
// last-year tables built here, item renumbering and line merging, gains and notes, and a run
// that leaves last year's folder untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/declaration.h"
#include "import/irm_fixture.h"
#include "import/last_year_fixture.h"
#include "import/previous_year.h"
#include "store/store_test_util.h"

using namespace kardo;
using import::testing::LastYearTables;
using import::testing::money;
using store::testing::ScratchDir;

namespace {

const std::string kCpf = "12345678909";

std::string trim(std::string_view s) { return std::string(base::RTRIM(s)); }

struct Converted {
  decl::Declaration d;
  import::CarryResult r;
};

// Writes the tables, reads `cpf` back through the folder reader and converts it.
Converted convert(const LastYearTables& t, import::CarryAnswers answers = {}, const std::string& cpf = kCpf,
                  base::ScriptedOperator* given = nullptr) {
  ScratchDir dir;
  t.write(dir.path());
  auto folder = import::LastYearFolder::open(xbase::Env::posix(), dir.path());
  EXPECT_TRUE(folder) << folder.status().message();
  import::LastYear y;
  base::Status st = (*folder)->read(cpf, y);
  EXPECT_TRUE(st) << st.message();
  store::testing::CountingClock clock;
  base::ScriptedOperator own(clock);
  Converted c;
  decl::LIMPVAR(c.d.vars);
  c.d.vars.CPF = cpf;
  c.r = import::CONV_TRELIR(y, c.d, answers, given ? *given : own);
  return c;
}

}  // namespace

TEST(PreviousYear, CarryRulesOfAFullClient) {
  LastYearTables t;
  t.full(kCpf, "Maria da Silva");
  t.t01.back().VALFUTUR = money("200000");
  t.t01.back().DESPNAO = money("99");
  t.t01.back().CpfInvent = "98765432100";
  t.t01.back().NomInvent = "Joao Inventariante";
  t.t01.back().EndInvent = "Rua do Espolio 10";
  t.t20.back().NRODEPEN = 2;  // the daughter's share
  store::testing::CountingClock clock;
  base::ScriptedOperator op(clock);
  Converted c = convert(t, {}, kCpf, &op);
  const decl::Declaration& d = c.d;
  ASSERT_TRUE(c.r.converted);

  // Register and declaration record.
  EXPECT_EQ(trim(d.vars.NOMECONTR), "Maria da Silva");
  EXPECT_EQ(trim(d.vars.RECIBOANT), "123456789012");
  EXPECT_EQ(d.vars.ESTATUS, base::Decimal(1));
  EXPECT_EQ(trim(d.vars.NOVO), "S");
  EXPECT_EQ(trim(d.vars.DDDTEL), "11");
  EXPECT_EQ(d.vars.I3_23, money("350.25"));  // last year's refund
  EXPECT_TRUE(d.vars.IMPOANTER.is_zero());
  EXPECT_TRUE(d.vars.SO_REC);
  EXPECT_EQ(trim(d.vars.CpfInvent) + "|" + trim(d.vars.NomInvent) + "|" + trim(d.vars.EndInvent),
            "98765432100|Joao Inventariante|Rua do Espolio 10");  // the estate's executor

  // Income: the company's line with 0.01 where there was a value; individuals and rural not.
  ASSERT_EQ(d.IMP02.size(), 1u);
  EXPECT_EQ(trim(d.IMP02[0].I1_1), "J");
  EXPECT_EQ(d.IMP02[0].I1_4, money("0.01"));
  EXPECT_EQ(d.IMP02[0].I1_15, money("0.01"));
  EXPECT_TRUE(d.IMP02[0].I1_5.is_zero());
  EXPECT_TRUE(d.IMP02[0].I1_16.is_zero());
  EXPECT_EQ(trim(d.IMP02[0].I1_11), "S");

  // Family: the son past 25 is left out with the message; the daughter becomes number 1, and
  // her payment follows her; the son's payment belongs to no one and a note names him.
  EXPECT_TRUE(op.showed("completou 25 anos"));
  ASSERT_EQ(d.IMP03.size(), 1u);
  EXPECT_EQ(trim(d.IMP03[0].NOMEDEPEN), "Filha");
  EXPECT_EQ(d.IMP03[0].NRODEPEN, base::Decimal(1));
  ASSERT_EQ(d.IMP06.size(), 3u);  // code 39 is not carried
  EXPECT_EQ(d.IMP06[0].I6_6, base::Decimal(0));
  EXPECT_EQ(d.IMP06[1].I6_6, base::Decimal(1));
  for (const auto& p : d.IMP06) EXPECT_TRUE(p.I6_4.is_zero());
  bool named = false;
  for (const auto& n : d.IMP11) named |= trim(n.OBSERV).find("Filho Velho") != std::string::npos;
  EXPECT_TRUE(named);

  // Assets: the car sold last year dropped, the account after it renumbered 3 → 2 with 0.01.
  ASSERT_EQ(d.IMP04.size(), 2u);
  EXPECT_EQ(trim(d.IMP04[0].I7_2), "Casa");
  EXPECT_EQ(d.IMP04[0].I7_0, base::Decimal(1));
  EXPECT_EQ(d.IMP04[0].I7_3, money("200000"));
  EXPECT_EQ(d.IMP04[0].I7_4, money("200000"));
  EXPECT_EQ(d.IMP04[0].I7_9, money("200000"));
  EXPECT_EQ(d.IMP04[1].I7_0, base::Decimal(11));
  EXPECT_EQ(d.IMP04[1].I7_1, base::Decimal(2));
  EXPECT_EQ(d.IMP04[1].I7_3, money("2500"));
  EXPECT_EQ(d.IMP04[1].I7_4, money("0.01"));
  ASSERT_EQ(d.IMP05.size(), 1u);
  EXPECT_EQ(d.IMP05[0].I8_3, money("3000"));
  EXPECT_EQ(d.IMP05[0].I8_4, money("3000"));
  EXPECT_EQ(d.IMP05[0].I8_6, money("3000"));

  // Gains: the instalment sale with what is still to be received; the variable-income loss.
  ASSERT_EQ(d.IMP07.size(), 2u);
  EXPECT_EQ(d.IMP07[0].BEM_NRO, base::Decimal(1));
  EXPECT_EQ(d.IMP07[0].VAL_DIFE, money("200000"));
  EXPECT_EQ(trim(d.IMP07[0].VENDAANT), "S");
  EXPECT_EQ(d.IMP07[1].RVAR_NRO, base::Decimal(15));
  EXPECT_EQ(d.IMP07[1].REC_MES01, money("-1500"));

  // Notes: the operator's note copied, the check's finding not; the pending gain told.
  std::vector<std::string> notes;
  for (const auto& n : d.IMP11) notes.push_back(trim(n.OBSERV));
  EXPECT_NE(std::find(notes.begin(), notes.end(), "Cliente pede recibo"), notes.end());
  EXPECT_EQ(std::find(notes.begin(), notes.end(), "Achado da conferencia"), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), "Existe ganho de capital a receber R$     200.000,00"), notes.end())
      << ::testing::PrintToString(notes);

  // Expense estimates once, and DESPNAO = 12 × their monthly sum.
  ASSERT_EQ(d.IMP10.size(), 2u);
  EXPECT_EQ(d.vars.DESPNAO, money("5400"));

  // Rural activity: loss and advances carried, final stock as initial, only the assets kept
  // and the debts still open.
  EXPECT_EQ(trim(d.vars.TEMRURAL), "S");
  ASSERT_EQ(d.IMP15.size(), 1u);
  EXPECT_EQ(d.IMP15[0].I4R_04, money("4000"));
  EXPECT_EQ(d.IMP15[0].I5_10, money("700"));
  EXPECT_EQ(d.IMP15[0].I7_1B, base::Decimal(92));
  ASSERT_EQ(d.IMP16.size(), 1u);
  ASSERT_EQ(d.IMP17.size(), 1u);
  EXPECT_EQ(trim(d.IMP17[0].I8R_1), "Trator");
  EXPECT_TRUE(d.IMP17[0].I8R_2.is_zero());
  EXPECT_EQ(d.IMP17[0].I8R_0, base::Decimal(10));
  ASSERT_EQ(d.IMP18.size(), 1u);
  EXPECT_EQ(d.IMP18[0].I9R_2, money("12000"));
  EXPECT_TRUE(d.IMP18[0].I9R_3.is_zero());
  ASSERT_EQ(d.IMP20.size(), 1u);
  EXPECT_EQ(d.IMP20[0].NRODEPEN, base::Decimal(1));  // follows the daughter to her new number
}

// The run's two answers: sold assets and income from individuals.
TEST(PreviousYear, AnswersCarrySoldAssetsAndIndividualIncome) {
  LastYearTables t;
  t.full(kCpf, "Maria");
  Converted c = convert(t, {.carry_sold = true, .individual_income = true});
  ASSERT_EQ(c.d.IMP04.size(), 3u);
  EXPECT_EQ(trim(c.d.IMP04[1].I7_2), "Carro vendido");
  EXPECT_TRUE(c.d.IMP04[1].I7_3.is_zero());
  EXPECT_TRUE(c.d.IMP04[1].I7_4.is_zero());
  EXPECT_EQ(c.d.IMP04[2].I7_1, base::Decimal(3));
  ASSERT_EQ(c.d.IMP02.size(), 2u);
  EXPECT_EQ(trim(c.d.IMP02[1].I1_1), "F");
  EXPECT_EQ(c.d.IMP02[1].I1_4, money("0.01"));
}

// Items of several lines, lines without values, renumbering after a dropped item and the
// merge of a line into the one before it (never past the description's width).
TEST(PreviousYear, AssetBlocksRenumberedAndMerged) {
  LastYearTables t;
  t.taxpayer(kCpf, "Joao");
  t.asset(kCpf, 1, 11, "Casa na praia,", "0", "0");
  t.asset(kCpf, 0, 0, " com garagem", "100", "150");
  t.asset(kCpf, 2, 21, "Moto vendida", "50", "0");
  t.asset(kCpf, 3, 0, "Sem valor", "0", "0");
  t.asset(kCpf, 4, 31, "Acoes", "10", "20");
  t.asset(kCpf, 5, 11, std::string(505, 'x'), "0", "0");
  t.asset(kCpf, 0, 0, " continua", "1", "1");
  t.asset(kCpf, 0, 0, "Sobra sem valor", "0", "0");
  t.debt(kCpf, 1, 11, "Quitada", "10", "0");
  t.debt(kCpf, 2, 12, "Aberta", "10", "5");
  Converted c = convert(t);
  const auto& a = c.d.IMP04;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(trim(a[0].I7_2), "Casa na praia, com garagem");
  EXPECT_EQ(a[0].I7_3, money("150"));
  EXPECT_EQ(a[0].I7_4, money("150"));
  EXPECT_EQ(a[0].I7_0, base::Decimal(1));
  EXPECT_EQ(trim(a[1].I7_2), "Sem valor");
  EXPECT_EQ(a[1].I7_1, base::Decimal(2));
  EXPECT_EQ(a[1].I7_0, base::Decimal(21));
  EXPECT_EQ(trim(a[2].I7_2), "Acoes");
  EXPECT_EQ(a[2].I7_1, base::Decimal(3));
  EXPECT_EQ(a[2].I7_3, money("20"));
  // 505 + 9 characters do not fit 512: the two lines stay apart.
  EXPECT_EQ(a[3].I7_1, base::Decimal(4));
  EXPECT_EQ(trim(a[4].I7_2), " continua");
  EXPECT_EQ(a[4].I7_1, base::Decimal(0));
  ASSERT_EQ(c.d.IMP05.size(), 1u);
  EXPECT_EQ(trim(c.d.IMP05[0].I8_2), "Aberta");
  EXPECT_EQ(c.d.IMP05[0].I8_1, base::Decimal(1));
}

// Which sales are carried and with what still to be received; the latest property sale date
// kept in the register.
TEST(PreviousYear, GainsCarriedAndLatestSaleDateKept) {
  LastYearTables t;
  store::imp09::Record& r = t.taxpayer(kCpf, "Ana");
  r.ULTIMOV = base::Date(2015, 1, 10);
  r.ULTRESI = base::Date(2018, 2, 1);
  t.gain(kCpf, 1, "300000", "300000").VEN_PRAZO = "S";  // fully received: not carried
  store::imp07::Record& g = t.gain(kCpf, 1, "400000", "50000");
  g.VEN_PRAZO = "S";
  g.VAL_DIFE = money("150000");
  g.DATA_ALI = base::Date(2017, 9, 3);
  store::imp07::Record& done = t.gain(kCpf, 2, "90000", "20000");
  done.VENDAANT = "S";
  done.VAL_DIFE = money("20000");  // the rest was received: not carried
  store::imp07::Record& resi = t.gain(kCpf, 1, "100000", "100000");
  resi.PERART31 = money("1");
  resi.DATA_ALI = base::Date(2016, 4, 4);  // older than the register's: the register's stays
  store::imp07::Record& earlier = t.gain(kCpf, 2, "80000", "10000");
  earlier.VENDAANT = "S";
  Converted c = convert(t);
  ASSERT_EQ(c.d.IMP07.size(), 2u);
  EXPECT_EQ(c.d.IMP07[0].VAL_DIFE, money("100000"));
  EXPECT_EQ(c.d.IMP07[0].BEM_NRO, base::Decimal(1));
  EXPECT_EQ(c.d.IMP07[1].VAL_DIFE, money("70000"));
  EXPECT_EQ(c.d.IMP07[1].BEM_NRO, base::Decimal(2));
  EXPECT_EQ(c.d.vars.ULTIMOV, base::Date(2017, 9, 3));
  EXPECT_EQ(c.d.vars.ULTRESI, base::Date(2018, 2, 1));
  ASSERT_FALSE(c.d.IMP11.empty());
  EXPECT_EQ(trim(c.d.IMP11.back().OBSERV), "Existem ganhos de capital a receber com data anterior ao ano base");
}

// A final or departure declaration is converted only when the operator confirms.
TEST(PreviousYear, FinalDeclarationAsked) {
  LastYearTables t;
  t.taxpayer(kCpf, "Espolio");
  ScratchDir dir;
  t.write(dir.path());
  // The kind of declaration lives in a field this year's layout lacks: added to last year's table.
  auto fields = store::field_defs(store::imp01::Record::fields());
  fields.push_back({"DECFINAL", 'C', 1, 0});
  auto tab = xbase::Table::create(xbase::Env::posix(), dir.path() + "/IMP0118.DBF", fields, xbase::Share::EXCLUSIVE, true);
  ASSERT_TRUE(tab);
  (*tab)->begin_append();
  (*tab)->set_text((*tab)->field_index("CPF"), kCpf);
  (*tab)->set_text((*tab)->field_index("DECFINAL"), "S");
  ASSERT_TRUE((*tab)->commit());
  (*tab)->close();
  auto folder = import::LastYearFolder::open(xbase::Env::posix(), dir.path());
  ASSERT_TRUE(folder);
  import::LastYear y;
  ASSERT_TRUE((*folder)->read(kCpf, y));
  EXPECT_TRUE(y.final_estate);
  for (const char* answer : {"N", "S"}) {
    store::testing::CountingClock clock;
    base::ScriptedOperator op(clock);
    op.answer(answer);
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    import::CarryResult r = import::CONV_TRELIR(y, d, {}, op);
    EXPECT_EQ(r.converted, std::string(answer) == "S");
    EXPECT_TRUE(op.showed("final de espolio"));
  }
}

TEST(PreviousYear, MissingTablesNamed) {
  LastYearTables t;
  ScratchDir dir;
  t.write(dir.path());
  std::filesystem::remove(dir.path() + "/IMP0318.DBF");
  EXPECT_EQ(import::LastYearFolder::first_missing(xbase::Env::posix(), dir.path()), "IMP0318.DBF");
  auto f = import::LastYearFolder::open(xbase::Env::posix(), dir.path());
  ASSERT_FALSE(f);
  EXPECT_NE(f.status().message().find("IMP0318.DBF"), std::string::npos);
}

// --- the cash-book program's clients ---

namespace {

using import::testing::IrmTables;

// Writes the tables, reads `cpf` back through the folder reader and converts it into `d`
// (cleared, or as the test left it with `again`).
import::IrmTaxpayer read_irm(const IrmTables& t, const std::string& cpf) {
  ScratchDir dir;
  t.write(dir.path());
  auto folder = import::IrmFolder::open(xbase::Env::posix(), dir.path());
  EXPECT_TRUE(folder) << folder.status().message();
  import::IrmTaxpayer y;
  base::Status st = (*folder)->read(cpf, y);
  EXPECT_TRUE(st) << st.message();
  return y;
}

decl::Declaration convert_irm(const IrmTables& t, const std::string& cpf) {
  import::IrmTaxpayer y = read_irm(t, cpf);
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = cpf;
  store::testing::CountingClock clock;
  base::ScriptedOperator op(clock);
  EXPECT_TRUE(import::CONV_TRELIR(y, d, {}, false, op).converted);
  return d;
}

std::string line_of(const store::imp02::Record& r) {
  return trim(r.I1_1) + "|" + trim(r.I1_2) + "|" + r.I1_4.text(2) + "|" + r.I1_5.text(2) + "|" + r.I1_6.text(2) + "|" +
         r.I1_7.text(2) + "|" + trim(r.I1_40) + "|" + trim(r.I1_11) + "|" + trim(r.TIPOCR) + "|" +
         (r.DT_LC.empty() ? "" : std::to_string(r.DT_LC.day())) + "|" + trim(r.I1_41);
}

}  // namespace

// One client of every kind: each carried value as a row of the table.
TEST(CashBooks, CarryRulesOfAFullClient) {
  IrmTables t;
  t.full(kCpf, "Ana Caixa");
  const decl::Declaration d = convert_irm(t, kCpf);
  const decl::Vars& v = d.vars;
  std::vector<std::string> payments, gains, estimates;
  for (const auto& p : d.IMP06)
    payments.push_back(p.I6_3.text(0) + "|" + trim(p.I6_1) + "|" + p.I6_6.text(0) + "|" + trim(p.I6_7) + "|" +
                       p.I6_401.text(2) + "|" + p.I6_406.text(2) + "|" + p.I6_4.text(2));
  for (const auto& g : d.IMP07)
    gains.push_back(g.BEM_NRO.text(0) + "|" + trim(g.ESPC_BEM) + "|" + g.PER_TRI.text(2) + "|" + g.VAL_ALI.text(2) +
                    "|" + g.VAL_IMPOSV.text(2) + "|" + g.GAN_TRIV.text(2) + "|" + g.GAN_TRIP.text(2));
  for (const auto& e : d.IMP10) estimates.push_back(e.CODDESP.text(0) + "|" + trim(e.DESCDESP) + "|" + e.VALODESP.text(2));
  std::vector<std::string> income;
  for (const auto& r : d.IMP02) income.push_back(line_of(r));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UF", trim(v.UF)},
      {"EXTERIOR/EBRASIL", trim(v.EXTERIOR) + trim(v.EBRASIL)},
      {"ESTATUS", v.ESTATUS.text(0)},
      {"I9_5/USAPADRAO/NOVO", trim(v.I9_5) + trim(v.USAPADRAO) + trim(v.NOVO)},
      {"DDDTEL", trim(v.DDDTEL)},
      {"NASCIMENTO", std::to_string(v.NASCIMENTO.year())},
      {"CAL_AUTO", v.CAL_AUTO.text(0)},
      {"income", ::testing::PrintToString(income)},
      {"I13_31 (code 69 summed)", v.I13_31.text(2)},
      {"payments", ::testing::PrintToString(payments)},
      {"grid month 1", v.I2_101.text(2) + "|" + v.I2_301.text(2)},
      {"grid month 3", v.I2_103.text(2) + "|" + v.I2_603.text(2)},
      {"grid month 2", v.I2_102.text(2)},
      {"gains", ::testing::PrintToString(gains)},
      {"lots", d.IMP08.size() == 1 ? d.IMP08[0].BEM_NRO.text(0) + "|" + d.IMP08[0].VALOR_CUST.text(2) : "?"},
      {"estimates", ::testing::PrintToString(estimates)},
      {"DESPNAO", v.DESPNAO.text(2)},
      {"TEMRURAL/ATV_BRASIL", trim(v.TEMRURAL) + trim(v.ATV_BRASIL)},
  };
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"UF", ""},
      {"EXTERIOR/EBRASIL", "SN"},
      {"ESTATUS", "4"},
      {"I9_5/USAPADRAO/NOVO", "NNS"},
      {"DDDTEL", "11"},
      {"NASCIMENTO", "1970"},
      {"CAL_AUTO", "2"},
      {"income", ::testing::PrintToString(std::vector<std::string>{
                     "J|Empresa Ltda|50000.00|5000.00|3000.00|4000.00||S|||",
                     "F|Aluguel|1200.00|0.00|0.00|0.00|98765432100|S|X|10|T",
                     "L|Livro|300.00|0.00|0.00|0.00||S|D|5|E",
                     "D|Estagio|300.00|15.00|0.00|0.00||S|||"})},
      {"I13_31 (code 69 summed)", "175.00"},
      {"payments", ::testing::PrintToString(std::vector<std::string>{
                       "10|Clinica|1||100.00|200.00|300.00", "50|Alimentando|0|22233344405|0.00|0.00|80.00"})},
      {"grid month 1", "1000.00|200.00"},
      {"grid month 3", "3000.00|40.00"},
      {"grid month 2", "0.00"},
      {"gains", ::testing::PrintToString(std::vector<std::string>{
                    "1|Apartamento no centro da cidade|15.00|300000.00|4500.00|30000.00|20000.00",
                    "2|Carro azul|0.00|0.00|0.00|0.00|0.00"})},
      {"lots", "1|100000.00"},
      {"estimates", ::testing::PrintToString(std::vector<std::string>{"5|Condominio|300.00", "7|IPTU|50.00"})},
      {"DESPNAO", "4200.00"},
      {"TEMRURAL/ATV_BRASIL", "SS"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].second, expected[i].second) << cases[i].first;

  // The dependant's line keeps its months.
  ASSERT_EQ(d.IMP02.size(), 4u);
  EXPECT_EQ(d.IMP02[3].I1_403, money("200"));
  EXPECT_EQ(d.IMP02[3].I1_512, money("5"));
  // Rural part: the property, the Brazil totals and one cash-book entry (the zero line none).
  ASSERT_EQ(d.IMP16.size(), 1u);
  EXPECT_EQ(trim(d.IMP16[0].I2R_01), "Sitio Boa Vista");
  EXPECT_EQ(d.IMP16[0].I2R_02, money("12.5"));
  EXPECT_EQ(trim(d.IMP16[0].I2R_06), "Lavoura");
  ASSERT_EQ(d.IMP15.size(), 1u);
  EXPECT_EQ(d.IMP15[0].I4R_04, money("4000"));
  EXPECT_EQ(d.IMP15[0].I4R_07, money("100"));
  EXPECT_EQ(d.IMP15[0].I5_09, money("700"));
  EXPECT_EQ(d.IMP15[0].I5_10, money("50"));
  EXPECT_EQ(d.IMP15[0].I3_01OR, money("1000"));
  EXPECT_EQ(d.IMP15[0].I3_02OD, money("300"));
  EXPECT_FALSE(d.IMP15[0].SO_TOTAL);
  ASSERT_EQ(d.IMP19.size(), 1u);
  EXPECT_EQ(trim(d.IMP19[0].DESCR), "Venda de gado");
  EXPECT_EQ(d.IMP19[0].VALOR, money("8000"));
  EXPECT_EQ(trim(d.IMP19[0].TIPOCR), "R");
  EXPECT_EQ(trim(d.IMP19[0].ATV_BRASIL), "S");
}

// A client in Brazil without IRM1 record (no monthly flag: cash book computed, the grid not
// read), without rural property (rural lines not carried), in tables lacking fields.
TEST(CashBooks, PlainClientAndMissingFields) {
  IrmTables t;
  t.add(9, {{"CPF", kCpf}, {"NOMECONTR", "Bruno"}, {"UF", "SP"}, {"TEMRURAL", "N"}});
  t.add(2, {{"CPF", kCpf}, {"I1_1", "R"}, {"I1_413", "500"}});
  t.add(16, {{"CPF", kCpf}, {"MES", "1"}, {"I2_1", "1000"}});
  t.layouts[11] = {{"CPF", 'C', 11, 0}, {"CODDESP", 'N', 3, 0}};  // no description, no value
  t.add(11, {{"CPF", kCpf}, {"CODDESP", "12"}});
  t.layouts[9].erase(t.layouts[9].begin() + 4);  // no DDDTEL
  const decl::Declaration d = convert_irm(t, kCpf);
  EXPECT_EQ(trim(d.vars.UF), "SP");
  EXPECT_EQ(trim(d.vars.EXTERIOR) + trim(d.vars.EBRASIL), "NS");
  EXPECT_EQ(d.vars.CAL_AUTO, base::Decimal(3));
  EXPECT_TRUE(d.vars.I2_101.is_zero());
  EXPECT_TRUE(d.IMP02.empty());
  EXPECT_TRUE(d.IMP19.empty());
  EXPECT_TRUE(d.IMP15.empty());
  EXPECT_EQ(trim(d.vars.TEMRURAL), "N");
  ASSERT_EQ(d.IMP10.size(), 1u);
  EXPECT_EQ(d.IMP10[0].CODDESP, base::Decimal(12));
  EXPECT_TRUE(d.vars.DESPNAO.is_zero());
  EXPECT_TRUE(trim(d.vars.DDDTEL).empty());
}

// The rural part on a declaration that has rows: the existing property kept (none added),
// the Brazil totals updated, the cash book's Brazil entries replaced or kept beside the new
// one, the entries abroad never touched; no rural income: only the totals.
TEST(CashBooks, RuralPartWithAndWithoutReplace) {
  IrmTables t;
  t.full(kCpf, "Ana Caixa");
  const import::IrmTaxpayer y = read_irm(t, kCpf);
  auto existing = [] {
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = kCpf;
    store::imp16::Record p;
    p.ATV_BRASIL = "S";
    p.I2R_01 = "Fazenda antiga";
    d.IMP16.push_back(p);
    store::imp15::Record tot;
    tot.ATV_BRASIL = "S";
    tot.I4R_04 = money("1");
    d.IMP15.push_back(tot);
    for (const char* where : {"S", "N"}) {
      store::imp19::Record e;
      e.ATV_BRASIL = where;
      e.DESCR = std::string("Antigo ") + where;
      e.VALOR = money("10");
      d.IMP19.push_back(e);
    }
    return d;
  };
  struct Case {
    bool replace;
    std::vector<std::string> entries;
  };
  for (const Case& c : {Case{true, {"Antigo N", "Venda de gado"}}, Case{false, {"Antigo S", "Antigo N", "Venda de gado"}}}) {
    decl::Declaration d = existing();
    import::CONV_IRM_AAR(y, d, c.replace);
    std::vector<std::string> entries;
    for (const auto& e : d.IMP19) entries.push_back(trim(e.DESCR));
    EXPECT_EQ(entries, c.entries) << "replace " << c.replace;
    ASSERT_EQ(d.IMP16.size(), 1u);
    EXPECT_EQ(trim(d.IMP16[0].I2R_01), "Fazenda antiga");
    ASSERT_EQ(d.IMP15.size(), 1u);
    EXPECT_EQ(d.IMP15[0].I4R_04, money("4000"));
    EXPECT_EQ(trim(d.vars.TEMRURAL) + trim(d.vars.ATV_BRASIL), "SS");
  }
  import::IrmTaxpayer quiet = y;
  quiet.income.clear();
  decl::Declaration d = existing();
  import::CONV_IRM_AAR(quiet, d, true);
  EXPECT_TRUE(d.IMP15[0].SO_TOTAL);
  EXPECT_EQ(d.IMP19.size(), 1u);  // only the entry abroad
}

// A departure declaration in the cash-book program is asked about as last year's is.
TEST(CashBooks, DepartureDeclarationAsked) {
  IrmTables t;
  t.full(kCpf, "Ana Caixa");
  t.layouts[1].push_back({"DECSAIDA", 'C', 1, 0});
  t.rows[1][0]["DECSAIDA"] = "S";
  const import::IrmTaxpayer y = read_irm(t, kCpf);
  for (const char* answer : {"N", "S"}) {
    store::testing::CountingClock clock;
    base::ScriptedOperator op(clock);
    op.answer(answer);
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = kCpf;
    EXPECT_EQ(import::CONV_TRELIR(y, d, {}, false, op).converted, std::string(answer) == "S");
    EXPECT_TRUE(op.showed("saida definitiva"));
    EXPECT_EQ(d.IMP02.empty(), std::string(answer) == "N");
  }
}
