#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/install.h"
#include "store/store_test_util.h"

using namespace kardo;
using namespace base::literals;
using base::Date;
using base::Decimal;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

Decimal D(const char* text) { return *Decimal::parse(text); }

// The shipped catalogue and asset kinds, read once from a data folder installed from data/.
struct Shipped {
  check::Catalogue catalogue;
  check::AssetKinds kinds;
};
const Shipped& shipped() {
  static Shipped s = [] {
    static ScratchDir dir;
    Terminal t(dir.path());
    EXPECT_TRUE(store::install_reference_tables(t.s, std::string(KARDO_SOURCE_DIR) + "/data").ok());
    Shipped out;
    auto c = check::Catalogue::read(t.s);
    auto k = check::read_asset_kinds(t.s);
    EXPECT_TRUE(c && k);
    if (c) out.catalogue = *c;
    if (k) out.kinds = *k;
    t.s.close_all();
    return out;
  }();
  return s;
}

// A complete declaration without any finding.
decl::Declaration clean() {
  decl::Declaration d;
  decl::Vars& v = d.vars;
  v.CPF = "11144477735";
  v.NOMECONTR = "JOSE DA SILVA";
  v.ENDERECO = "RUA A", v.CEP = "01001-000", v.MUNICIPIO = "SAO PAULO", v.UF = "SP", v.CODMUNI = "7107";
  v.TITULO = "123456789012", v.RECIBOANT = "123456789012", v.EBRASIL = "S", v.EMAIL = "a@b.c";
  v.NASCIMENTO = Date(1970, 5, 1);
  v.USAPADRAO = "S";
  v.DESPADRAO = D("5000");
  v.CODAT = "31";
  v.DEBITAUT = "N";
  store::imp02::Record j;
  j.CPF = v.CPF, j.I1_1 = "J", j.I1_2 = "EMPRESA LTDA", j.I1_3 = "11.222.333/0001-81", j.I1_4 = D("50000");
  j.I1_5 = D("3000");
  d.IMP02.push_back(j);
  return d;
}

std::vector<int> codes_of(const check::Result& r) {
  std::vector<int> out;
  for (const auto& f : r.findings) out.push_back(f.code);
  return out;
}

check::Result run(decl::Declaration& d) { return check::CONFERE(d, shipped().catalogue, shipped().kinds); }

struct Case {
  const char* name;
  std::function<void(decl::Declaration&)> change;
  std::vector<int> codes;  // in the order the rules find them
};

store::imp03::Record member(int code, Date birth, const char* cpf = "52998224725") {
  store::imp03::Record f;
  f.NOMEDEPEN = "FILHO", f.CODIDEPEN = Decimal(code), f.DATADEPEN = birth, f.CPFDEPEN = cpf;
  return f;
}
store::imp06::Record payment(int code, const char* paid, const char* number = "111.444.777-35") {
  store::imp06::Record p;
  p.I6_1 = "CLINICA", p.I6_2 = number, p.I6_3 = Decimal(code), p.I6_4 = D(paid);
  return p;
}

}  // namespace

TEST(Check, CleanDeclarationHasNoFinding) {
  decl::Declaration d = clean();
  check::Result r = run(d);
  EXPECT_EQ(codes_of(r), std::vector<int>{}) << (r.findings.empty() ? "" : r.findings[0].text);
  EXPECT_EQ(check::summary_message(r.counts, 1), std::vector<std::string>{"Declaração OK e pronta para transferir"_cps});
  EXPECT_EQ(check::summary_message(r.counts, 2), std::vector<std::string>{"Declaração OK e pronta para transferir"_cps});
  EXPECT_TRUE(check::summary_message(r.counts, 3).empty());
}

// Each rule at its boundary and just below it.
TEST(Check, RulesFireAtTheirBoundaries) {
  const Case cases[] = {
      // calculations
      {"children's fund limit, complete model", [](auto& d) { d.vars.USAPADRAO = "N"; d.vars.I13_21 = D("1000"); }, {99}},
      {"fund limit used up", [](auto& d) {
         d.vars.USAPADRAO = "N", d.vars.I13_21 = D("1000");
         d.IMP06.push_back(payment(40, "60", "11.222.333/0001-81"));
       }, {}},
      {"negative exempt and exclusive lines", [](auto& d) { d.vars.I3_05 = D("-1"); d.vars.I4_03 = D("-0.01"); }, {2, 1}},
      {"month above 3 × the average", [](auto& d) {
         d.vars.I2_101 = d.vars.I2_102 = d.vars.I2_103 = D("100"), d.vars.I2_104 = D("1000");
         d.vars.I13_03 = D("1300");  // average 325: 1000 > 975
         d.vars.totTrabT = D("1300");
       }, {10}},
      {"month at 3 × the average", [](auto& d) {
         d.vars.I2_101 = d.vars.I2_102 = d.vars.I2_103 = D("100"), d.vars.I2_104 = D("300");
         d.vars.I13_03 = D("400");  // average 100: 300 is not above 300
         d.vars.totTrabT = D("400");
       }, {}},
      {"three months only", [](auto& d) {
         d.vars.I2_101 = d.vars.I2_102 = D("1"), d.vars.I2_103 = D("1000"), d.vars.I13_03 = D("1002");
         d.vars.totTrabT = D("1002");
       }, {}},
      {"cash book above work income", [](auto& d) { d.vars.I13_18 = D("0.01"); }, {73}},
      {"executor without address", [](auto& d) { d.vars.CpfInvent = "11144477735", d.vars.NomInvent = "X"; }, {28}},
      {"final estate: co-owner without CPF, deed data missing", [](auto& d) {
         d.vars.DecFinal = "S", d.vars.Meeiro = "S";
       }, {83, 32}},
      {"final estate: income after the deed", [](auto& d) {
         auto& v = d.vars;
         v.DecFinal = "S", v.DataLavra = Date(2018, 6, 10), v.NomeCarto = "C", v.CnpjCarto = "X", v.MuniCarto = "M";
         v.Livrcarto = Decimal(1), v.FolhCarto = Decimal(2), v.UFProces = "SP";
         v.I2_107 = D("10");
       }, {91}},
      // income lines
      {"placeholders 0.01 and the serious-illness pension", [](auto& d) {
         auto& j = d.IMP02[0];
         j.I1_4 = D("0.01"), j.I1_5 = Decimal(), j.I1_18 = D("0.01"), j.I1_37 = D("0.01");
       }, {83, 99, 83, 83}},
      {"no payer name", [](auto& d) { d.IMP02[0].I1_2 = ""; d.IMP02[0].I1_38 = D("5"); }, {81, 81}},
      {"payer without any value", [](auto& d) { d.IMP02[0].I1_4 = Decimal(), d.IMP02[0].I1_5 = Decimal(); }, {26}},
      {"no payer number", [](auto& d) { d.IMP02[0].I1_3 = ""; d.IMP02[0].I1_32 = D("1"); }, {84, 84}},
      {"tax withheld above income", [](auto& d) { d.IMP02[0].I1_5 = D("50000.01"); }, {14}},
      {"tax withheld equal to income", [](auto& d) { d.IMP02[0].I1_5 = D("50000"); }, {}},
      {"dependant's line without CPF; dividends from a CPF", [](auto& d) {
         d.IMP02[0].I1_1 = "D", d.IMP02[0].I1_3 = "111.444.777-35", d.IMP02[0].I1_15 = D("1");
       }, {45, 74}},
      {"accumulated line", [](auto& d) {
         d.IMP02[0].I1_1 = "A";
         store::imp02::Record a = d.IMP02[0];
         a.TIPOCR = "N";
         d.IMP02.push_back(a);
       }, {83, 75}},
      {"individual lines", [](auto& d) {
         d.vars.CDPRO = "225", d.vars.REGPROF = "CRM 1";
         store::imp02::Record f;
         f.I1_1 = "F", f.I1_41 = "T", f.I1_4 = D("10");
         d.IMP02.push_back(f);
         f.I1_3 = "111.444.777-35", f.I1_40 = "52998224725";
         d.IMP02.push_back(f);
         f.I1_3 = "52998224725";
         d.IMP02.push_back(f);
       }, {83, 99, 99}},
      // family
      {"code 22 aged exactly 21", [](auto& d) { d.IMP03.push_back(member(22, Date(1997, 12, 31))); }, {55}},
      {"code 22 aged 22", [](auto& d) { d.IMP03.push_back(member(22, Date(1996, 1, 1))); }, {}},
      {"code 22 aged 26", [](auto& d) { d.IMP03.push_back(member(22, Date(1992, 1, 1))); }, {56}},
      {"code 21 aged 22 and 21", [](auto& d) {
         d.IMP03.push_back(member(21, Date(1996, 1, 1)));
         d.IMP03.push_back(member(21, Date(1997, 1, 1), "11144477735"));
       }, {57}},
      {"code 41 aged 22", [](auto& d) { d.IMP03.push_back(member(41, Date(1996, 1, 1))); }, {56}},
      {"parent younger than the taxpayer + 10", [](auto& d) { d.IMP03.push_back(member(31, Date(1961, 1, 1))); }, {85}},
      {"parent 10 years older", [](auto& d) { d.IMP03.push_back(member(31, Date(1960, 1, 1))); }, {}},
      {"blank member", [](auto& d) { d.IMP03.push_back(member(0, Date(), "")); d.IMP03[0].NOMEDEPEN = ""; }, {15, 16, 17, 46}},
      {"spouse differs", [](auto& d) { d.vars.CPFCONJU = "11144477735"; d.IMP03.push_back(member(11, Date(1970, 1, 1))); }, {92}},
      {"parents' limit", [](auto& d) { d.vars.I13_02 = D("22847.77"); d.IMP03.push_back(member(31, Date(1940, 1, 1))); }, {99}},
      {"parents at the limit", [](auto& d) { d.vars.I13_02 = D("22847.76"); d.IMP03.push_back(member(31, Date(1940, 1, 1))); }, {}},
      {"departure without the together mark", [](auto& d) { d.vars.DecSaida = "S"; d.IMP03.push_back(member(21, Date(2005, 1, 1))); }, {99}},
      {"dependant with social security and no NIT", [](auto& d) {
         d.IMP03.push_back(member(21, Date(2005, 1, 1)));
         store::imp12::Record m;
         m.CPFdepen = "52998224725", m.I2_403 = D("10");
         d.IMP12.push_back(m);
       }, {83}},
      // assets, payments
      {"asset without code, incomplete property", [](auto& d) {
         store::imp04::Record a;
         a.I7_1 = Decimal(1), a.JA_FEZ = "S";
         d.IMP04.push_back(a);
         a.I7_1 = Decimal(2), a.I7_5 = Decimal(11), a.ENDEIMO = "RUA";
         d.IMP04.push_back(a);
         d.vars.DESPNAO = D("1");
       }, {83, 83}},
      {"real estate without expenses", [](auto& d) {
         store::imp04::Record a;
         a.I7_1 = Decimal(1), a.I7_5 = Decimal(21), a.RENAVAM = "12345678901";
         d.IMP04.push_back(a);
       }, {24}},
      {"assets abroad above US$ 99,999", [](auto& d) {
         store::imp04::Record a;
         a.I7_1 = Decimal(1), a.I7_5 = Decimal(99), a.I7_8 = "249", a.I7_4 = D("379236.21");
         d.IMP04.push_back(a);
       }, {50}},
      {"assets abroad at US$ 99,999", [](auto& d) {
         store::imp04::Record a;
         a.I7_1 = Decimal(1), a.I7_5 = Decimal(99), a.I7_7 = "S", a.I7_4 = D("379236.20");
         d.IMP04.push_back(a);
       }, {}},
      {"debt without code", [](auto& d) { store::imp05::Record b; b.I8_1 = Decimal(3); d.IMP05.push_back(b); }, {83}},
      {"no deduction at all; estate executor", [](auto& d) { d.vars.DESPADRAO = Decimal(); d.vars.CODAT = "81"; }, {58, 51}},
      {"self-employed without NIT, mode 4", [](auto& d) {
         d.vars.CODAT = "11", d.vars.totTrabT = D("1"), d.vars.CDPRO = "226", d.vars.CAL_AUTO = Decimal(4);
       }, {83, 99, 83}},
      {"payment checks", [](auto& d) {
         store::imp06::Record p = payment(50, "0", "");
         p.I6_1 = "";
         d.IMP06.push_back(p);
         d.IMP06.push_back(payment(1, "10", "111.444.777-35"));
         d.IMP06.push_back(payment(10, "10", "11.222.333/0001-81"));
       }, {18, 19, 59, 30, 27, 61, 62}},
      {"code 50 without NIT: one finding", [](auto& d) { d.IMP06.push_back(payment(50, "100")); }, {59}},
      {"alimony and persons", [](auto& d) {
         d.IMP03.push_back(member(21, Date(2005, 1, 1)));
         auto p = payment(30, "10");
         d.IMP06.push_back(p);
         p.I6_6 = Decimal(2);
         d.IMP06.push_back(p);
         auto q = payment(9, "10");
         q.I6_6 = Decimal(2);
         d.IMP06.push_back(q);
         auto r = payment(40, "10", "11.222.333/0001-81");
         r.I6_6 = Decimal(1);
         d.IMP06.push_back(r);
       }, {35, 48, 47, 77}},
      {"donations", [](auto& d) {
         d.IMP06.push_back(payment(80, "30000"));
         d.IMP06.push_back(payment(80, "29999.99"));
         d.IMP06.push_back(payment(81, "1"));
       }, {80, 86, 80, 80}},
      {"medical above 18,000 and health plan above 10,000", [](auto& d) {
         d.IMP06.push_back(payment(26, "10000.01", "11.222.333/0001-81"));
         d.IMP06.push_back(payment(10, "8000"));
       }, {49, 52}},
      {"medical at 18,000", [](auto& d) { d.IMP06.push_back(payment(10, "18000")); }, {}},
      // gains
      {"exempt transfers", [](auto& d) { d.vars.I3_10 = D("30000"); }, {79, 87}},
      {"exempt transfers below 30,000", [](auto& d) { d.vars.I3_10 = D("29999.99"); }, {79}},
      {"previous values differ", [](auto& d) {
         store::imp04::Record a;
         a.I7_1 = Decimal(1), a.I7_5 = Decimal(99), a.I7_3 = D("10"), a.I7_9 = D("9");
         d.IMP04.push_back(a);
         store::imp05::Record b;
         b.I8_1 = Decimal(1), b.I8_5 = Decimal(11), b.I8_3 = D("1");
         d.IMP05.push_back(b);
       }, {40, 41}},
      {"rectifying without receipt", [](auto& d) { d.vars.RETIFICA = "S"; }, {53}},
      {"instalment sale", [](auto& d) {
         store::imp07::Record g;
         g.TIPO_BEM = Decimal(3), g.BEM_NRO = Decimal(2), g.VEN_PRAZO = "S", g.ESPC_BEM = "ACOES";
         g.VAL_RECOL = D("1");
         g.REC_MES03 = D("5"), g.REC_MES05 = D("5"), g.DIA_REC05 = Decimal(10);
         d.IMP07.push_back(g);
       }, {83, 99, 78, 23}},
      {"taxed gain without a gain record", [](auto& d) { d.vars.I4_02 = D("1"); }, {6}},
      // registration
      {"registration", [](auto& d) {
         auto& v = d.vars;
         v.CEP = "", v.TITULO = "", v.DEBITAUT = "", v.QTD_QUOTA = Decimal(2), v.SALDO = D("-1"), v.CODMUNI = "";
         v.RECIBOANT = "", v.EBRASIL = "", v.EXTERIOR = "S", v.EMAIL = "";
       }, {21, 8, 83, 22, 34, 54, 83, 83, 83, 83, 83}},
      {"refund without bank", [](auto& d) { d.vars.IMPPGRE = D("-1"); }, {83, 83, 83}},
      {"tax due, no automatic debit", [](auto& d) { d.vars.IMPPGRE = D("1"); }, {}},
      {"rural activity", [](auto& d) {
         d.vars.TEMRURAL = "S";
         d.IMP16.emplace_back();
       }, {66, 67, 68, 69, 70, 71, 72}},
      {"rural activity without property", [](auto& d) { d.vars.TEMRURAL = "S"; }, {65}},
  };
  for (const Case& c : cases) {
    decl::Declaration d = clean();
    c.change(d);
    EXPECT_EQ(codes_of(run(d)), c.codes) << c.name;
  }
}

TEST(Check, TextsSeveritiesAndPages) {
  decl::Declaration d = clean();
  d.IMP02[0].I1_4 = D("0.01"), d.IMP02[0].I1_5 = Decimal();
  d.vars.CDPRO = "241";
  check::Result r = run(d);
  ASSERT_EQ(r.findings.size(), 2u);
  // The catalogue's base text and the given text read as one sentence; given severity and page.
  EXPECT_EQ(r.findings[0].text, "Preencha o Rendimento Tributado na fonte Titular");
  EXPECT_EQ(r.findings[0].severity, check::ERRO);
  EXPECT_EQ(r.findings[0].page, 1);
  EXPECT_EQ(r.findings[1].text, "Preencha o registro profissional");
  EXPECT_EQ(r.findings[1].page, 6);
  EXPECT_EQ(r.counts.erro, 2);
  EXPECT_EQ(check::severity_name(check::ATENCAO), "Atenção"_cps);

  // A code missing from the catalogue: the given text only, no severity, not counted.
  check::Catalogue empty;
  decl::Declaration e = clean();
  e.vars.EMAIL = "";
  check::Result bare = check::CONFERE(e, empty, {});
  ASSERT_EQ(bare.findings.size(), 1u);
  EXPECT_EQ(bare.findings[0].text, " o email opcional na receita");
  EXPECT_EQ(bare.findings[0].severity, 0);
  EXPECT_EQ(bare.counts.total(), 0);

  // Every code the rules use is in the shipped catalogue with a severity.
  for (int code : {1, 2, 6, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 34,
                   35, 40, 41, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                   67, 68, 69, 70, 71, 72, 73, 74, 75, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 91, 92, 93, 99}) {
    const check::CatalogueEntry* e = shipped().catalogue.find(code);
    ASSERT_NE(e, nullptr) << code;
    EXPECT_GE(e->grau, 1) << code;
    EXPECT_EQ(e->descri.empty(), code == 99) << code;
  }
}

TEST(Check, SummaryMessagesBySeverity) {
  auto first = [](int e, int p, int a) { return check::summary_message({e, p, a}, 2).at(0); };
  EXPECT_EQ(first(1, 1, 0), "Atenção! O programa localizou alguns erros que devem"_cps);
  EXPECT_EQ(first(2, 0, 0), "Atenção! Essa declaração tem erro que não irá passar no programa da"_cps);
  EXPECT_EQ(first(0, 3, 0), "Atenção! Declaração com problemas embora passe no programa da"_cps);
  EXPECT_EQ(first(0, 0, 1), "Atenção! Há algum item que pode ser erro de digitação. Ela passará "_cps);
  EXPECT_TRUE(check::summary_message({1, 0, 0}, 1).empty());
  EXPECT_TRUE(check::summary_message({1, 0, 0}, 3).empty());
}

// The marks the check leaves: completeness of assets, abroad flag, spouse CPF, numbering.
TEST(Check, MarksTheDeclaration) {
  decl::Declaration d = clean();
  store::imp04::Record a;
  a.I7_1 = Decimal(1), a.I7_5 = Decimal(41), a.AGENCBAN = "1", a.CONTABAN = "2", a.DVBAN = "3",
  a.CPF_CNPJ = "00.000.000/0001-91";
  d.IMP04.push_back(a);
  a.I7_1 = Decimal(2), a.CPF_CNPJ = "";
  d.IMP04.push_back(a);
  a.I7_1 = Decimal(3), a.I7_5 = Decimal(99), a.I7_8 = "249", a.JA_FEZ = "";
  d.IMP04.push_back(a);
  d.IMP03.push_back(member(11, Date(1971, 1, 1)));
  d.IMP03.push_back(member(21, Date(2005, 1, 1), "11144477735"));
  d.IMP03[1].NRODEPEN = Decimal(7);
  check::Result r = run(d);
  EXPECT_EQ(d.IMP04[0].JA_FEZ, "S");
  EXPECT_EQ(d.IMP04[1].JA_FEZ, "P");
  EXPECT_EQ(d.IMP04[2].JA_FEZ, "S");
  EXPECT_EQ(d.IMP04[2].I7_7, "S");
  EXPECT_EQ(d.vars.CPFCONJU, "52998224725");
  EXPECT_EQ(d.IMP03[0].NRODEPEN, Decimal(1));
  EXPECT_EQ(d.IMP03[1].NRODEPEN, Decimal(7));
  EXPECT_EQ(codes_of(r), (std::vector<int>{83}));  // the partial bank account
  EXPECT_NE(r.findings[0].text.find("no Item 2"), std::string::npos);
}

// Running twice leaves one set of findings; the operator's notes stay; the separator carries
// the CPF and goes with the findings.
TEST(Check, FindingsReplaceTheEarlierOnes) {
  std::vector<store::imp11::Record> rows(1);
  rows[0].CPF = "11144477735", rows[0].OBSERV = base::PADR("ligar para o cliente", 75);
  store::imp11::Record other;
  other.CPF = "52998224725", other.OBSERV = base::PADR("outro", 75), other.CODERR = Decimal(8);
  rows.push_back(other);
  std::vector<check::Finding> findings = {{8, "Falta o titulo", 1, 6}, {21, "Falta o endereco", 1, 6}};
  check::write_findings(rows, "11144477735", findings);
  check::write_findings(rows, "11144477735", findings);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].CODERR, Decimal(0));
  EXPECT_EQ(rows[1].CPF, "52998224725");  // another taxpayer's rows untouched
  EXPECT_EQ(rows[2].CPF, "11144477735");
  EXPECT_EQ(rows[2].CODERR, Decimal(99));
  EXPECT_EQ(rows[2].OBSERV, "+" + std::string(74, '-'));
  EXPECT_EQ(rows[4].OBSERV, base::PADR("Falta o endereco", 75));
  check::write_findings(rows, "11144477735", {});
  EXPECT_EQ(rows.size(), 2u);
}
