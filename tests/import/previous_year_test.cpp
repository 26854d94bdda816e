// Last year's declarations carried into this year's folder: the carry rules on a folder of
// last-year tables built here, item renumbering and line merging, gains and notes, and a run
// that leaves last year's folder untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/declaration.h"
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
