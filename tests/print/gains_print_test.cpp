/*
 * Tests for the capital gains statement. The Gains fixture builds a declaration of sales (IMP07)
 * and cost lots (IMP08), runs gains::recompute and prints the result through the gains kind into a
 * Report. The text is then compared byte for byte with golden files, or split into lines and pages
 * so amounts can be cut at fixed columns by their labels. Most checks compare a printed figure
 * with the field the engine stored, so the engine has to run before printing. Helpers that build
 * sales are shared by several tests.
 */
#include "print/gains_print.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/xtext.h"
#include "store/monthly.h"
#include "store/store_test_util.h"

namespace kardo::print {
namespace {

using base::Date;
using base::Decimal;
using gains::Gain;
using gains::Lot;

// The parse result is dereferenced unchecked, so every literal given here must be a valid decimal.
Decimal dec(const char* s) { return *Decimal::parse(s); }
// Formats with the report's own money mask, so expected amounts match the printed grouping and
// decimals.
std::string amount(Decimal v) { return money_mask().format(v); }

// `n` characters of `s` from 0-based `col`.
std::string cut(std::string_view s, size_t col, size_t n) { return col >= s.size() ? std::string() : std::string(s.substr(col, n)); }
std::string golden(const std::string& name) {
  // Binary mode keeps the CRLF bytes. A missing file reads as empty, so the comparison fails
  // instead of throwing.
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Only text ended by CRLF becomes a line; anything after the last CRLF is dropped.
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) out.push_back(text.substr(at, nl - at));
  return out;
}
// The lines of each page (split at the form feeds).
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
  // Starts with one page. A line beginning with FORM_FEED opens the next page, and the feed is
  // erased so labels still match at column 0.
  std::vector<std::vector<std::string>> pages(1);
  for (std::string l : lines_of(text)) {
    if (!l.empty() && l[0] == FORM_FEED) {
      pages.emplace_back();
      l.erase(0, 1);
    }
    pages.back().push_back(l);
  }
  return pages;
}
// The line that starts with `label`, or "" when none.
std::string line_starting(const std::vector<std::string>& lines, std::string_view label) {
  for (const std::string& l : lines)
    if (l.starts_with(label)) return l;
  return {};
}
// The amount printed at `col` (14 columns) of the line starting with `label`.
std::string amount_of(const std::vector<std::string>& lines, std::string_view label, int col = 62) {
  const std::string l = line_starting(lines, label);
  // A missing or too short line gives a marker that names the label, so a failure shows which line
  // was absent.
  return l.size() < size_t(col) ? std::string("<no line ") + std::string(label) + ">" : cut(l, size_t(col), 14);
}

// A declaration with gains, recomputed by the gains engine, printed by the gains kind.
struct Gains {
  // Declared before `t`, so the directory exists when the terminal is built from its path.
  store::testing::ScratchDir dir;
  store::testing::Terminal t{dir.path()};
  decl::Declaration d;

  Gains() {
    // The variables are cleared first. The CPF ties sales and lots to the taxpayer, and the name
    // heads every page.
    decl::LIMPVAR(d.vars);
    d.vars.CPF = "12345678909";
    d.vars.NOMECONTR = "JOSE DA SILVA";
  }
  // Defaults to a cash sale of an asset in Brazil, bought in one go. The returned reference points
  // into IMP07 and holds only until the next sale is added.
  Gain& sale(int number, int kind, const char* value, Date sold) {
    Gain g;
    g.CPF = g.CPFALIEN = d.vars.CPF;
    g.BEM_NRO = Decimal(number);
    g.TIPO_BEM = Decimal(kind);
    g.BEMBRASIL = "S";
    g.VEN_PRAZO = "N";
    g.PARCOMPRA = "N";
    g.VAL_ALI = dec(value);
    g.DATA_ALI = sold;
    d.IMP07.push_back(g);
    return d.IMP07.back();
  }
  // Lots with the sale's BEM_NRO make up its cost breakdown. Share and currency lots also pass an
  // operation code and a quantity.
  void lot(int number, const char* cost, Date date, int op = 0, long long qty = 0) {
    Lot l;
    l.CPF = d.vars.CPF;
    l.BEM_NRO = Decimal(number);
    l.VALOR_CUST = dec(cost);
    l.DATA_CUST = date;
    l.TIPO_OPER = Decimal(op);
    l.MOV_ACAO = Decimal(qty);
    d.IMP08.push_back(l);
  }
  const Gain& gain(int number) const {
    for (const Gain& g : d.IMP07)
      if (g.BEM_NRO.whole() == number) return g;
    // Throwing turns a missing gain into a test error instead of a null reference.
    throw std::runtime_error("no gain");
  }
  std::string print(std::map<std::string, std::string> options = {}, base::Status* status = nullptr) {
    // Printing reads the stored results, so recompute must run first.
    gains::recompute(d);
    RunSettings settings;
    settings.sel = {GAINS, 1, 1, INDIVIDUAL};
    settings.options = std::move(options);
    Report report;
    PageJob j{t.s, d, report, settings, 6, 1};
    const base::Status st = gains_kind().page(j);
    // With a status pointer the caller checks the outcome. Without one, any failure fails the
    // test.
    if (status) *status = st;
    else EXPECT_TRUE(st) << st.message();
    // The text is only read after `finish`.
    report.finish();
    return report.text();
  }
};

// Real estate bought in two lots (1985 and 2010), sold in 2018 in three instalments of which
// two were received.
void property_in_instalments(Gains& x) {
  Gain& g = x.sale(1, 1, "500000", {2018, 6, 15});
  g.ESPC_BEM = "CASA TERREA COM QUINTAL";
  g.RUAIMO = "RUA", g.ENDEIMO = "DAS FLORES", g.NUMIMO = "120", g.BAIRIMO = "CENTRO", g.CEPIMO = "01310100";
  g.MUNICIMO = "SAO PAULO", g.UFIMO = "SP";
  g.NATUOPER = "Compra e venda";
  g.DATA_ADQ = Date(1985, 5, 10);
  g.PARCOMPRA = "S";
  g.VEN_PRAZO = "S";
  g.CPFADQ = "98765432100", g.NOME_ADQ = "MARIA SOUZA";
  // GainMonths exposes the sale's monthly fields as pointers indexed from 0 for January, so index
  // 5 is June, the month of the sale.
  store::GainMonths m(g);
  *m.REC_MES[5] = dec("200000"), *m.DIA_REC[5] = Decimal(15);
  *m.REC_MES[8] = dec("150000"), *m.DIA_REC[8] = Decimal(15);
  *m.IMP_PAG[5] = dec("10000");
  // Two lots of the same asset, one on the acquisition date.
  x.lot(1, "60000", {1985, 5, 10});
  x.lot(1, "40000", {2010, 3, 1});
}

TEST(GainsStatement, PropertyWithLotsSoldInInstalments) {
  Gains x;
  property_in_instalments(x);
  EXPECT_EQ(x.print(), golden("gains_property_instalments.txt"));
}

TEST(GainsStatement, SharesSoldForCashWithTheTaxWithheld) {
  Gains x;
  // A share sale with no sale date. Its four lots have operation codes 1, 2, 3 and 3, and only the
  // first two carry a cost.
  Gain& g = x.sale(2, 3, "90000", {});
  g.TIPOPART = Decimal(1);
  g.PARCOMPRA = "S";
  g.NATUOPER = "Acoes";
  g.NOME_SOCIE = "INDUSTRIAS REUNIDAS SA", g.CGC_SOCIE = "11222333000181", g.CID_SOCIE = "CAMPINAS", g.EST_SOCIE = "SP";
  g.MAISDE1 = "S";
  // With MAISDE1 set, several buyers are given in one comma list.
  g.CPFNOME = "98765432100, MARIA SOUZA, 11222333000181, COMERCIO LTDA";
  g.VAL_PARTE = dec("4.50");
  x.lot(2, "20000", {2016, 1, 5}, 1, 1000);
  x.lot(2, "30000", {2017, 6, 5}, 2, 1000);
  x.lot(2, "0", {2018, 2, 5}, 3, 800);
  x.lot(2, "0", {2018, 5, 5}, 3, 700);
  EXPECT_EQ(x.print(), golden("gains_shares_cash.txt"));
}

TEST(GainsStatement, ForeignCurrencyEndsAfterItsConsolidation) {
  Gains x;
  Gain& g = x.sale(3, 5, "9000", {});
  g.ESPC_BEM = "Euro";
  x.lot(3, "3000", {2018, 1, 5}, 2, 1000);
  x.lot(3, "0", {2018, 2, 5}, 3, 1000);
  x.lot(3, "6000", {2018, 3, 5}, 2, 1000);
  x.lot(3, "0", {2018, 4, 5}, 3, 500);
  EXPECT_EQ(x.print(), golden("gains_currency.txt"));
}

// Every figure of the statement is the one the gains engine stored.
TEST(GainsStatement, FiguresAreTheStoredOnes) {
  Gains x;
  Gain& one = x.sale(1, 1, "500000", {2018, 6, 15});  // a single cost of 1985
  one.DATA_ADQ = Date(1985, 5, 10);
  one.CUS_ATUAL = dec("100000");
  x.lot(1, "100000", {1985, 5, 10});
  Gain& re = x.sale(2, 1, "500000", {2018, 6, 15});  // reinvested in part
  re.DATA_ADQ = Date(2010, 5, 10);
  re.CUS_ATUAL = dec("100000");
  re.USA_ART31 = "S", re.VAL_PARTE = dec("200000");
  x.lot(2, "100000", {2010, 5, 10});
  Gain& car = x.sale(3, 2, "100000", {2018, 3, 1});  // movable goods, half received
  car.VEN_PRAZO = "S";
  car.CUS_ATUAL = dec("60000");
  *store::GainMonths(car).REC_MES[2] = dec("50000");
  *store::GainMonths(car).IMP_PAG[2] = dec("3000");
  property_in_instalments(x);
  // The property's sale and its two lots (the last two) are renumbered to 4 so they do not merge
  // with gain 1's lot.
  x.d.IMP07.back().BEM_NRO = Decimal(4);
  x.d.IMP08[x.d.IMP08.size() - 1].BEM_NRO = x.d.IMP08[x.d.IMP08.size() - 2].BEM_NRO = Decimal(4);
  const auto pages = pages_of(x.print());

  // Each gain on pages of its own; the figures by label.
  auto gain_lines = [&](int number) {
    std::vector<std::string> out;
    // A gain can run over several pages; each page whose third line carries its title and
    // two-digit number is collected.
    const std::string mark = "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N." + base::STR(Decimal(number), 2);
    for (const auto& p : pages)
      if (p.size() > 2 && p[2].starts_with(mark)) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  for (int n = 1; n <= 4; ++n) {
    const Gain& g = x.gain(n);
    const auto l = gain_lines(n);
    ASSERT_FALSE(l.empty()) << n;
    const Decimal r1 = gains::RESUL_I(g);
    // Gain 3 is movable goods. Its statement shows Resultado 1 under a lower-case label and no
    // reductions.
    if (n != 3) {
      EXPECT_EQ(amount_of(l, "Valor passivel de reducao - Resultado 1"), amount(r1)) << n;
      EXPECT_EQ(amount_of(l, "Valor de reducao (Lei n. 7.713"), amount(g.REDUCAO)) << n;
      EXPECT_EQ(amount_of(l, "Valor de reducao (Lei n. 11.196, de 2005 - FR1"), amount(g.FATOR1)) << n;
      EXPECT_EQ(amount_of(l, "Valor de reducao (Lei n. 11.196, de 2005 - FR2)"), amount(g.FATOR2)) << n;
      // Result 4 is Result 1 less the three reductions, e.g. 500,000 − 100,000 less any reductions
      // for gain 1.
      EXPECT_EQ(amount_of(l, "Ganhos de Capital - Resultado 4"), amount(r1 - g.REDUCAO - g.FATOR1 - g.FATOR2)) << n;
      EXPECT_EQ(amount_of(l, "Ganhos de Capital - Resultado 5"), amount(g.GAN_TRIV)) << n;
    } else {
      EXPECT_EQ(amount_of(l, "Ganhos de capital - Resultado 1"), amount(r1));
    }
    EXPECT_EQ(amount_of(l, "Ganho de capital de alineacao atual:"), amount(g.GAN_TRIV)) << n;
    // These lines appear only when the sale has a tax in cash.
    if (!g.VAL_IMPOSV.is_zero()) {
      EXPECT_EQ(amount_of(l, "Referente a alienacao em 2018"), amount(g.VAL_IMPOSV)) << n;
      EXPECT_EQ(amount_of(l, "Rendimentos isentos e nao tributaveis"), amount(g.VAL_NAOTRI)) << n;
      EXPECT_EQ(amount_of(l, "Rendimento sujeiro a tributacao definitiva"), amount(g.VAL_TRIBU)) << n;
      EXPECT_EQ(amount_of(l, "Imposto Pago em 2018"), amount(g.IMPPAGO)) << n;
    }
    if (g.VEN_PRAZO == "S") {
      EXPECT_EQ(amount_of(l, "Devido em 2018"), amount(g.VAL_IMPOSP)) << n;
      // Row 3 of the deferral table is the part carried to later years. The "Tot " line has the
      // taxable amount at column 29 and the tax at column 52, each 12 wide.
      EXPECT_EQ(amount_of(l, "Diferido para anos posteriores"), amount(gains::deferral_rows(g)[3].tax)) << n;
      const std::string total = line_starting(l, "Tot ");
      EXPECT_EQ(cut(total, 29, 12), base::Mask::parse("@Ez 9,999,999.99").format(g.VAL_TRIBU)) << n;
      EXPECT_EQ(cut(total, 52, 12), base::Mask::parse("@Ez 9,999,999.99").format(g.VAL_IMPOSP)) << n;
    } else {
      const std::string tax = line_starting(l, "Imposto devido ");
      EXPECT_EQ(cut(tax, 62, 14), amount(g.VAL_IMPOSV)) << n;
      // Cash sales print the tax with the rate PERIMP to six decimals followed by '%'.
      EXPECT_NE(tax.find(base::Mask::parse("@Ez 99.999999").format(g.PERIMP) + "%"), std::string::npos) << tax;
    }
  }
  // The reinvestment: the share applied and the amount.
  const auto l2 = gain_lines(2);
  EXPECT_EQ(amount_of(l2, "Valor Aplicado na aquisicao imovel residencial"), amount(dec("200000")));
  EXPECT_NE(line_starting(l2, "Percentual de Reducao - Aplicacao em Outro Imovel")
                .find(base::Mask::parse("@Ez 999.999999").format(x.gain(2).PERART31)),
            std::string::npos);
}

// The bands as the engine taxes them: earlier sales of the asset fill the bands first and the
// gain goes on from where they end, through every band it reaches.
TEST(GainsStatement, BandsFollowTheEarlierSalesAcrossEveryBand) {
  Gains x;
  // 40,000,000 sold at a cost of 10,000,000 gives a gain of 30,000,000. The 4,000,000 of earlier
  // sales fill the first band before it.
  Gain& g = x.sale(1, 2, "40000000", {2018, 6, 15});
  g.CUS_ATUAL = dec("10000000");
  g.GANHOAN = dec("4000000");
  const auto l = lines_of(x.print());
  const Gain& s = x.gain(1);
  ASSERT_EQ(s.GAN_TRIV, dec("30000000"));
  auto row = [&](std::string_view band) {
    const std::string r = line_starting(l, band);
    // The three columns are the total up to this sale, the earlier sales and this gain.
    return cut(r, 32, 14) + "|" + cut(r, 49, 14) + "|" + cut(r, 64, 14);
  };
  auto a = [](const char* v) { return amount(dec(v)); };
  // The first band holds 5,000,000: 4,000,000 from earlier sales and 1,000,000 from this gain. The
  // gain then takes 5M, 20M and its last 4M from the next bands.
  EXPECT_EQ(row(" ate 5 milhoes"), a("5000000") + "|" + a("4000000") + "|" + a("1000000"));
  EXPECT_EQ(row(" de  5 ate 10 milhoes"), a("5000000") + "|" + amount({}) + "|" + a("5000000"));
  EXPECT_EQ(row(" de 10 ate 30 milhoes  20%"), a("20000000") + "|" + amount({}) + "|" + a("20000000"));
  EXPECT_EQ(row(" Acima de  30 milhoes"), a("4000000") + "|" + amount({}) + "|" + a("4000000"));
  EXPECT_EQ(row(" Total"), a("34000000") + "|" + a("4000000") + "|" + a("30000000"));
  // The answer to the earlier-sale question starts at column 40.
  EXPECT_EQ(line_starting(l, "Ja houve venda parcial desse bem?").substr(40), "Sim(x) Nao( )");
  // The tax is the engine's, tax(34M) − tax(4M), at its average rate.
  EXPECT_EQ(s.VAL_IMPOSV, dec("5925000"));
  EXPECT_EQ(cut(line_starting(l, "Imposto devido "), 62, 14), a("5925000"));
}

// The exchange's cash balance: its share of the cost at 6 decimals, as the engine has it.
TEST(GainsStatement, ExchangeCostOfTheCashBalanceAtSixDecimals) {
  Gains x;
  Gain& g = x.sale(1, 1, "30000", {2018, 6, 15});
  g.NATUOPER = "Permuta com torna";
  g.DATA_ADQ = Date(2010, 1, 1);
  g.PARCOMPRA = "S";
  x.lot(1, "100000", {2010, 1, 1});
  const auto l = lines_of(x.print());
  // 30,000 ÷ 130,000 = 0.230769 (not 0.2307): the balance carries 23,076.90 of the cost.
  EXPECT_EQ(gains::CUS_TORNA(x.gain(1)), dec("23076.90"));
  EXPECT_EQ(amount_of(l, "Custo de aquisicao da torna"), amount(dec("23076.90")));
  // Result 1 is the balance less its share of the cost: 30,000 − 23,076.90 = 6,923.10.
  EXPECT_EQ(amount_of(l, "Valor passivel de reducao - Resultado 1"), amount(dec("6923.10")));
  EXPECT_EQ(amount_of(l, "Valor da Torna"), amount(dec("30000")));
}

// The tax deferred to later years is at the sale's own rate (PERIMP), not a flat 15 %.
TEST(GainsStatement, DeferredTaxAtTheRateOfTheSale) {
  Gains x;
  // 20,000,000 sold at a cost of 14,000,000 is a gain of 6,000,000, with half the price received
  // in March.
  Gain& g = x.sale(1, 2, "20000000", {2018, 3, 1});
  g.CUS_ATUAL = dec("14000000");
  g.VEN_PRAZO = "S";
  *store::GainMonths(g).REC_MES[2] = dec("10000000");
  const auto l = lines_of(x.print());
  const Gain& s = x.gain(1);
  ASSERT_EQ(s.GAN_TRIV, dec("6000000"));
  // 925,000 ÷ 6,000,000 = 15.416667 %, the average rate over the bands the gain reaches.
  ASSERT_EQ(s.PERIMP, dec("15.416667"));
  // Whole tax 925,000.00 less the tax of the half received (5,000,000 taxable at the rate).
  const Decimal deferred = gains::deferral_rows(s)[3].tax;
  EXPECT_EQ(deferred, dec("462499.99"));
  EXPECT_EQ(amount_of(l, "Diferido para anos posteriores"), amount(deferred));
  // A flat 15 % on the received part's taxable share would give a different deferral.
  EXPECT_NE(deferred, s.VAL_IMPOSV - base::DESPREZA(dec("10000000") * s.PER_TRI / Decimal(100) * Decimal::of(15, 2)));
}

// Both kinds are printed so that the withholding law line and the band labels appear together.
TEST(GainsStatement, LabelsOfTheBandsAndTheWithholdingLaw) {
  Gains x;
  Gain& g = x.sale(1, 3, "90000", {});
  g.TIPOPART = Decimal(1);
  g.PARCOMPRA = "S";
  g.VAL_PARTE = dec("4.50");
  x.lot(1, "50000", {2017, 6, 5}, 2, 1000);
  x.lot(1, "0", {2018, 5, 5}, 3, 1000);
  Gain& h = x.sale(2, 1, "500000", {2018, 6, 15});
  h.DATA_ADQ = Date(2010, 1, 1);
  h.CUS_ATUAL = dec("100000");
  x.lot(2, "100000", {2010, 1, 1});
  const std::string text = x.print();
  EXPECT_NE(text.find("Ir na fonte (Lei 11.033/2004)"), std::string::npos);
  // These guard the law's year and the band's upper limit against earlier wrong texts.
  EXPECT_EQ(text.find("11.033/2014"), std::string::npos);
  EXPECT_NE(text.find(" de 10 ate 30 milhoes  20%"), std::string::npos);
  EXPECT_EQ(text.find("10 ate 20 milhoes"), std::string::npos);
}

TEST(GainsStatement, ZeroTaxAndEarlierYearSale) {
  Gains x;
  // With PEQ_VALOR set, the tax line carries the zero note and the statement has no consolidation.
  Gain& small = x.sale(1, 2, "30000", {2018, 2, 1});  // small value: no tax
  small.PEQ_VALOR = "S";
  small.CUS_ATUAL = dec("20000");
  // Sold in 2016 for 0 this year, with earlier values and PER_TRI. Index 3 is April, so the final
  // instalment reads 20/04/2018.
  Gain& old = x.sale(2, 1, "0", {2016, 5, 1});  // sold in 2016, the rest received in 2018
  old.DATA_ADQ = Date(2010, 1, 1);
  old.VENDAANT = "S";
  old.VEN_PRAZO = "S";
  old.PER_TRI = dec("40");
  old.VAL_ANTE = dec("300000");
  old.VAL_DIFE = dec("100000");
  *store::GainMonths(old).REC_MES[3] = dec("100000");
  *store::GainMonths(old).DIA_REC[3] = Decimal(20);
  x.lot(2, "180000", {2010, 1, 1});
  const auto pages = pages_of(x.print());
  // One page per gain.
  ASSERT_EQ(pages.size(), 2u);
  const auto& p1 = pages[0];
  EXPECT_NE(line_starting(p1, "Imposto devido ").find("(Zero devido aos dados digitados)"), std::string::npos);
  EXPECT_EQ(line_starting(p1, "CONSOLIDACAO DO BEM"), "");
  const auto& p2 = pages[1];
  // The asset, the questions and the buyers, then only the instalments and the consolidation.
  EXPECT_NE(line_starting(p2, "DADOS DO IMOVEL"), "");
  EXPECT_NE(line_starting(p2, " ADQUIRENTE"), "");
  EXPECT_EQ(line_starting(p2, "APURACAO DOS GANHOS DE CAPITAL"), "");
  EXPECT_EQ(line_starting(p2, "Faixa do G.Capital"), "");
  EXPECT_NE(line_starting(p2, "CALCULO DO IMPOSTO A PRAZO"), "");
  const Gain& s = x.gain(2);
  EXPECT_EQ(line_starting(p2, "A parcela final foi recebida em 2018").substr(40), "SIM(x) Nao( )   20/04/2018");
  EXPECT_EQ(amount_of(p2, "Diferido de anos anteriores"), amount(s.IMP_DIFE));
  EXPECT_EQ(amount_of(p2, "Referente a alienacao em 2018"), amount({}));  // the sale was not of 2018
  EXPECT_EQ(amount_of(p2, "Devido em 2018"), amount(s.VAL_IMPOSP));
}

// TESTA_QUEBRA: pages of 60 lines; the lot list goes on under the title and its header.
TEST(GainsStatement, PagesOfSixtyLinesAndTheLotListContinued) {
  Gains x;
  Gain& g = x.sale(1, 1, "900000", {2018, 6, 15});
  g.DATA_ADQ = Date(1990, 1, 1);
  g.PARCOMPRA = "S";
  // 70 lots dated from 2000 to 2017, in months 1 to 12, each costing 1,000, are enough to break
  // the cost table over pages.
  for (int i = 0; i < 70; ++i) x.lot(1, "1000", {2000 + i % 18, unsigned(1 + i % 12), 1});
  const auto pages = pages_of(x.print());
  ASSERT_GE(pages.size(), 3u);
  for (size_t p = 0; p < pages.size(); ++p) {
    // Every page has at most 60 lines, starts with the taxpayer header and, unless it is the last,
    // ends with an 80-dash rule.
    EXPECT_LE(pages[p].size(), 60u) << p;
    EXPECT_TRUE(pages[p][0].starts_with("Nome: JOSE DA SILVA")) << p;
    if (p + 1 < pages.size()) {
      EXPECT_EQ(pages[p].back(), std::string(80, '-')) << p;
    }
  }
  // The cost table breaks after line 57 and goes on with its header.
  EXPECT_EQ(pages[1][4], " DESDOBRAMENTO DO CUSTO DE AQUISICAO");
  // The continued page repeats the table's title and column header before its rows.
  EXPECT_EQ(pages[1][6], " Ano   Mes        Custo aquisicao      custo/total");
  int rows = 0;
  for (const auto& p : pages)
    for (const std::string& l : p)
      if (l.starts_with(" 20") && cut(l, 19, 13) == "     1.000,00") ++rows;
  EXPECT_EQ(rows, 70);
}

TEST(GainsStatement, ChoiceAndNumberOfTheGainsPrinted) {
  Gains x;
  // Kinds 3, 1, 5 and 1 are numbered 3, 1, 2 and 4, out of order.
  x.sale(3, 3, "1000", {2018, 1, 1}).TIPOPART = Decimal(2);
  x.sale(1, 1, "1000", {2018, 1, 1});
  x.sale(2, 5, "1000", {2018, 1, 1});
  x.sale(4, 1, "1000", {2018, 1, 1});
  Gain rv;
  rv.TIPO_BEM = Decimal(4), rv.RVAR_NRO = Decimal(1);
  // An entry with only RVAR_NRO, which must be left out of every choice below.
  x.d.IMP07.push_back(rv);
  auto numbers = [&](int choice, int number) {
    std::string out;
    for (const Gain* g : chosen_gains(x.d, choice, number)) out += std::to_string(g->BEM_NRO.whole());
    return out;
  };
  // Choice 5 gives every gain in number order. A number keeps only that gain within the choice,
  // and a number outside the choice gives nothing.
  EXPECT_EQ(numbers(5, 0), "1234");
  EXPECT_EQ(numbers(1, 0), "14");
  EXPECT_EQ(numbers(4, 0), "2");  // choice 4 is foreign currency
  EXPECT_EQ(numbers(1, 4), "4");
  EXPECT_EQ(numbers(3, 4), "");
  // The option of the run: "C" or "C,NN"; anything else is refused.
  auto printed = [&](std::map<std::string, std::string> options) {
    std::string out;
    for (const auto& p : pages_of(x.print(std::move(options))))
      if (p.size() > 2 && p[2].starts_with("DEMONSTRATIVO") && out.find(p[2].substr(51, 1)) == std::string::npos)
        out += p[2].substr(51, 1);
    return out;
  };
  EXPECT_EQ(printed({{"gains", "1,4"}}), "4");
  EXPECT_EQ(printed({{"gains", "1"}}), "14");
  EXPECT_EQ(printed({}), "1234");  // without the option, every gain
  // Refused: a choice out of range, a trailing comma, a letter, a three-digit number and an empty
  // value.
  for (const char* bad : {"6", "1,", "x", "1,123", ""}) {
    base::Status st;
    x.print({{"gains", bad}}, &st);
    EXPECT_EQ(st.code(), base::Code::INVALID) << bad;
  }
}

TEST(GainsStatement, AssetAbroadBoughtWithBothMoneys) {
  Gains x;
  Gain& g = x.sale(1, 2, "0", {2018, 8, 1});
  g.BEMBRASIL = "N";
  g.ESPC_BEM = "APARTAMENTO EM LISBOA";
  g.AQUI_BR = dec("10000"), g.AQUI_US = dec("10000");
  g.DOLARAQU = dec("2"), g.DOLARVEN = dec("4");
  g.VALALIUS = dec("30000");
  g.CODEXTE = "607";
  g.VAL_PARTE = dec("500");
  // IMPRGAN is called directly here, without the fixture's print, so recompute is run by hand
  // first.
  gains::recompute(x.d);
  Report r;
  // The context supplies the country names; only code 607 is known to it.
  GainContext c{"JOSE DA SILVA", {}, [](std::string_view code) { return code == "607" ? "PORTUGAL" : ""; }};
  IMPRGAN(r, x.gain(1), c);
  r.finish();
  const auto l = lines_of(r.text());
  const Gain& s = x.gain(1);
  EXPECT_TRUE(line_starting(l, "PORTUGAL").starts_with("PORTUGAL "));
  EXPECT_NE(line_starting(l, "   Custo em US$    Moeda Nacional"), "");
  const std::string both = line_starting(l, "Ganho de capital total em Reais");
  // With both origins the line shows the Brazilian-money gain at column 40 and the foreign-money
  // gain at column 58, and the total line is their sum.
  EXPECT_EQ(cut(both, 40, 14), amount(s.GCAP_BR));
  EXPECT_EQ(cut(both, 58, 14), amount(s.GCAP_US));
  EXPECT_EQ(amount_of(l, "Ganho de capital total R$"), amount(s.GCAP_BR + s.GCAP_US));
  EXPECT_EQ(amount_of(l, "Imposto Pago no Brasil e exterior"), amount(s.IMPPAGO));
  EXPECT_EQ(amount_of(l, "Rendimento sujeiro a tributacao definitiva"), amount(s.VAL_TRIBU));
}

// An asset abroad bought half with money earned in Brazil and half abroad, sold for US$
// 30,000 in two instalments at different dollar rates with tax paid abroad, the last received
// on 20/07: the instalments, what they carry of each origin and the adjustment of the tax.
void abroad_in_instalments(Gains& x) {
  // Index 2 is March and index 6 is July, matching the sale month and the 20/07 receipt.
  Gain& g = x.sale(1, 2, "0", {2018, 3, 10});
  g.BEMBRASIL = "N";
  g.VEN_PRAZO = "S";
  g.ESPC_BEM = "APARTAMENTO EM LISBOA";
  g.NATUOPER = "Compra e venda";
  g.DATA_ADQ = Date(2010, 2, 1);
  g.AQUI_BR = dec("10000"), g.AQUI_US = dec("10000");
  g.DOLARAQU = dec("2"), g.DOLARVEN = dec("4");
  g.VALALIUS = dec("30000");
  g.CODEXTE = "607";
  g.CPFADQ = "98765432100", g.NOME_ADQ = "MARIA SOUZA";
  store::GainMonths m(g);
  *m.REC_USA[2] = dec("10000"), *m.VAL_USA[2] = dec("3.5"), *m.DIA_REC[2] = Decimal(10);
  *m.REC_USA[6] = dec("20000"), *m.VAL_USA[6] = dec("4"), *m.DIA_REC[6] = Decimal(20);
  *m.IMP_PAG[2] = dec("2400");
  *m.IMP_LEI[2] = dec("100");   // paid abroad, below the month's tax
  *m.IMP_LEI[6] = dec("7000");  // above it: the month's tax is all set off
}

TEST(GainsStatement, AssetAbroadInInstalmentsByOriginAndTheAdjustment) {
  Gains x;
  abroad_in_instalments(x);
  EXPECT_EQ(x.print(), golden("gains_abroad_instalments.txt"));
}

// Bought with one money only: one column of amounts; before the last instalment no
// adjustment.
TEST(GainsStatement, AssetAbroadInInstalmentsOfOneOrigin) {
  struct Case { const char* national; const char* foreign; const char* july; const char* only; const char* never; };
  const Case cases[] = {
      {"0", "20000", "20000", "Ganho de capital em Dolar", "Custo proporcional em R$"},
      {"20000", "0", "20000", "Custo proporcional em R$", "Ganho de capital em Dolar"},
      {"10000", "10000", "19000", "Moeda Nacional    Moeda Estrangeira", "AJUSTES"},
  };
  // Each case builds the sale again, then changes how the cost splits between the two moneys and
  // how much is received in July.
  for (const Case& c : cases) {
    Gains x;
    abroad_in_instalments(x);
    Gain& g = x.d.IMP07.front();
    g.AQUI_BR = dec(c.national), g.AQUI_US = dec(c.foreign);
    *store::GainMonths(g).REC_USA[6] = dec(c.july);
    const std::string text = x.print();
    SCOPED_TRACE(std::string(c.national) + "/" + c.foreign + " " + c.july);
    const size_t received = text.find("APURACAO (relativa as parcelas recebidas)");
    ASSERT_NE(received, std::string::npos);
    // Lines are taken only from the instalments header on, so amounts from the earlier part cannot
    // match.
    const auto l = lines_of(text.substr(received));  // the instalments' part of the statement
    const Gain& s = x.gain(1);
    EXPECT_NE(text.find(c.only, received), std::string::npos);
    EXPECT_EQ(text.find(c.never, received), std::string::npos);
    EXPECT_EQ(amount_of(l, s.AQUI_BR.is_zero() || s.AQUI_US.is_zero() ? "Ganho de capital em Reais"
                                                                     : "Ganho de capital total em Reais"),
              amount(s.VAL_TRIBU));
    // DATA_PAR is set once the final instalment is received; only then are the totals and the
    // adjustment printed.
    if (!s.DATA_PAR.empty()) {
      EXPECT_EQ(amount_of(l, "Ganho de capital total"), amount(s.VAL_TRIBU));
      EXPECT_EQ(amount_of(l, "Imposto total devido no Brasil"), amount(s.VAL_IMPOSP));
      EXPECT_EQ(amount_of(l, "Imposto total pago no Brasil"), amount(s.IMPPAGO));
    }
  }
}

}  // namespace
}  // namespace kardo::print
