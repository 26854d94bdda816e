// The rural, capital gains and variable-income printouts through the print run, as command
// 51 and `kardo --batch print --kind N` reach them.
#include <gtest/gtest.h>

#include "decl/demo.h"
#include "decl/workset.h"
#include "print/files.h"
#include "print/run.h"
#include "store/abertura.h"
#include "store/store_test_util.h"

namespace kardo::print {
namespace {

using base::Date;
using base::Decimal;

// One printout of one taxpayer chosen alone: `pages` of kind `kind`, in `copies` copies.
base::Result<RunReport> print_alone(store::Session& s, int kind, int pages, const std::string& cpf, int copies = 1) {
  RunSettings settings;
  settings.sel = {kind, 1, pages, INDIVIDUAL};
  settings.copies = copies;
  Chosen whom;
  whom.cpfs = {cpf};
  return run_print(s, built_kinds(), settings, whom);
}

TEST(StatementsRun, RuralGainsAndVariableIncomeArePrintedFromTheSavedDeclaration) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path());
  decl::Declaration d = decl::make_demo_declaration(31, 0);
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  d.IMP15.clear(), d.IMP16.clear(), d.IMP17.clear(), d.IMP18.clear(), d.IMP19.clear();
  store::imp15::Record farm;
  farm.CPF = d.vars.CPF;
  farm.ATV_BRASIL = "S";
  farm.SO_TOTAL = true;
  farm.I3_02OR = Decimal(40000);
  farm.I7_1B = Decimal(10);
  d.IMP15.push_back(farm);
  std::erase_if(d.IMP07, [](const store::imp07::Record&) { return true; });
  d.IMP08.clear();
  store::imp07::Record gain;
  gain.CPF = gain.CPFALIEN = d.vars.CPF;
  gain.BEM_NRO = Decimal(1), gain.TIPO_BEM = Decimal(2), gain.BEMBRASIL = "S", gain.VEN_PRAZO = "N";
  gain.VAL_ALI = Decimal(100000), gain.CUS_ATUAL = Decimal(60000), gain.DATA_ALI = Date(2018, 3, 1);
  d.IMP07.push_back(gain);
  store::imp07::Record rv;
  rv.CPF = d.vars.CPF;
  rv.TIPO_BEM = Decimal(4), rv.RVAR_NRO = Decimal(1), rv.DAY_TRADE = "1", rv.REC_MES03 = Decimal(10000);
  d.IMP07.push_back(rv);
  ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  // A rural activity abroad too: the declaration then holds that location and Brazil's rows
  // stay in the tables.
  ASSERT_TRUE(decl::MUDA_ATV(t.s, d, "N"));
  farm.ATV_BRASIL = "N";
  farm.I7_1B = Decimal(4);
  d.IMP15 = {farm};
  ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  store::close_all_but_mark(t.s);

  struct Case {
    int kind;
    const char* text;
  } cases[] = {
      {RURAL, "ATIVIDADE RURAL - BRASIL"},
      {RURAL, "ATIVIDADE RURAL - EXTERIOR"},
      {GAINS, "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N. 1"},
      {VARIABLE_INCOME, "GANHOS LIQUIDOS OU PERDAS EM MARCO"},
  };
  for (const Case& c : cases) {
    auto run = print_alone(t.s, c.kind, 1, d.vars.CPF);
    ASSERT_TRUE(run.is_ok()) << c.kind << ": " << run.status().message();
    ASSERT_EQ(run->outcomes.size(), 1u);
    EXPECT_EQ(run->outcomes[0].state, Outcome::PRINTED) << c.kind << ": " << run->outcomes[0].reason;
    const std::string text = *read_file(run->file);
    EXPECT_NE(text.find(c.text), std::string::npos) << c.kind;
  }

  // The rural page choices: both pages, only page 1, only page 2 (of each location).
  for (int pages : {1, 2, 3}) {
    auto run = print_alone(t.s, RURAL, pages, d.vars.CPF);
    ASSERT_TRUE(run.is_ok()) << run.status().message();
    const std::string text = *read_file(run->file);
    EXPECT_EQ(text.find("DADOS E IDENTIFICACAO DA ATIVIDADE") != std::string::npos, pages != 3) << pages;
    EXPECT_EQ(text.find("MOVIMENTACAO DO REBANHO") != std::string::npos, pages != 2) << pages;
  }

  // The whole declaration in two copies: pages 1–6 twice, then once the gains statement, the
  // variable-income statement and the rural pages.
  auto run = print_alone(t.s, DECL_RECEITA, 1, d.vars.CPF, 2);
  ASSERT_TRUE(run.is_ok()) << run.status().message();
  const std::string text = *read_file(run->file);
  auto count = [&](std::string_view what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("IDENTIFICACAO DO CONTRIBUINTE"), 2);
  const size_t gains = text.find("DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N. 1");
  const size_t income = text.find("GANHOS LIQUIDOS OU PERDAS EM JANEIRO");
  const size_t rural = text.find("ATIVIDADE RURAL - BRASIL");
  EXPECT_GT(gains, text.rfind("IDENTIFICACAO DO CONTRIBUINTE"));
  EXPECT_GT(income, gains);
  EXPECT_GT(rural, income);
  EXPECT_NE(rural, std::string::npos);
  EXPECT_EQ(count("GANHOS LIQUIDOS OU PERDAS EM JANEIRO"), 1);
  EXPECT_EQ(count("MOVIMENTACAO DO REBANHO"), 2);  // Brazil's page 2, then abroad's
  EXPECT_LT(text.find("ATIVIDADE RURAL - BRASIL"), text.find("ATIVIDADE RURAL - EXTERIOR"));
}

// A taxpayer chosen alone for a printout that has nothing of theirs is told why.
TEST(StatementsRun, ATaxpayerWithoutWhatTheKindPrintsIsSkippedWithTheReason) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path());
  decl::Declaration d = decl::make_demo_declaration(31, 0);
  d.vars.TEMRURAL = "N";
  d.IMP15.clear(), d.IMP16.clear(), d.IMP17.clear(), d.IMP18.clear(), d.IMP19.clear();
  d.IMP07.clear(), d.IMP08.clear();
  ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  store::close_all_but_mark(t.s);
  struct Case {
    int kind;
    const char* reason;
  } cases[] = {
      {RURAL, "Contribuinte sem atividade rural"},
      {RURAL_CASHBOOK, "Sem atividade rural para o Livro caixa"},
      {GAINS, "Nada para imprimir"},
  };
  for (const Case& c : cases) {
    auto run = print_alone(t.s, c.kind, 1, d.vars.CPF);
    ASSERT_TRUE(run.is_ok()) << c.kind << ": " << run.status().message();
    ASSERT_EQ(run->outcomes.size(), 1u) << c.kind;
    EXPECT_EQ(run->outcomes[0].state, Outcome::SKIPPED) << c.kind;
    EXPECT_EQ(run->outcomes[0].reason, c.reason) << c.kind;
    EXPECT_EQ(*read_file(run->file), "") << c.kind;
  }
}

}  // namespace
}  // namespace kardo::print
