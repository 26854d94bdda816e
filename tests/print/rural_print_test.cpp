/*
 * Tests the rural annex printouts FAZ_RURAL1, FAZ_RURAL2 and IMPRECDEC through the text of a
 * Report. Farm builds a tax fixture with one Brazil property and sets rural totals directly. print
 * lets the rural engine recompute, then prints Brazil pages 1 and 2 and the abroad location, which
 * has no records; asset and debt append records before that. The output is split into CRLF lines
 * and checked against a golden file or at fixed columns with cut and line_starting. The cases
 * cover the engine's totals, empty sections, continuation pages, the abroad layout and the month
 * table.
 */
#include "print/rural_print.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/xtext.h"
#include "tax/fixture.h"
#include "tax/rural.h"

namespace kardo::print {
namespace {

using base::Decimal;
using tax::testing::D;

// `n` characters of `s` from 0-based `col`.
std::string cut(std::string_view s, size_t col, size_t n) { return col >= s.size() ? std::string() : std::string(s.substr(col, n)); }
std::string golden(const std::string& name) {
  // Binary mode keeps the golden file's CRLF bytes unchanged for the exact comparison.
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Text after the last CRLF is not returned as a line.
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) out.push_back(text.substr(at, nl - at));
  return out;
}
std::string line_starting(const std::vector<std::string>& lines, std::string_view start) {
  for (const std::string& l : lines)
    if (l.starts_with(start)) return l;
  // Returns empty when no line matches, so cut gives an empty string and the expectation fails.
  return {};
}

// A rural annex in Brazil computed by the rural engine.
struct Farm : tax::testing::Fixture {
  tax::Rural rural{d, op, D("3.8748")};
  RuralHeader header{"JOSE DA SILVA", "12345678909", {}};

  Farm() {
    d.vars.NOMECONTR = "JOSE DA SILVA";
    d.vars.TEMRURAL = "S";
    d.vars.ATV_BRASIL = "S";
    auto& t = rural.totals();
    t.ATV_BRASIL = "S";
    t.SO_TOTAL = true;
    t.I3_01OR = D("50000"), t.I3_01OD = D("20000");
    t.I3_06OR = D("30000"), t.I3_06OD = D("25000");
    t.I4R_04 = D("5000");
    t.I5_09 = D("1200");
    t.I7_1B = D("10"), t.I7_2B = D("5"), t.I7_3B = D("3"), t.I7_4B = D("1"), t.I7_5B = D("7");
    store::imp16::Record p;
    p.ATV_BRASIL = "S";
    p.I2R_01 = "FAZENDA BOA VISTA";
    p.I2R_02 = D("120.5");
    p.I2R_03 = "12345678";
    p.I2R_04 = D("100");
    p.I2R_05 = Decimal(1);
    p.I2R_06 = "ESTRADA MUNICIPAL KM 12, ITU - SP";
    p.I2R_07 = Decimal(1);
    d.IMP16.push_back(p);
  }
  void asset(int code, std::string text, const char* value) {
    store::imp17::Record a;
    a.ATV_BRASIL = "S";
    a.CODIGO = Decimal(code);
    a.I8R_1 = std::move(text);
    a.I8R_2 = D(value);
    d.IMP17.push_back(a);
  }
  void debt(std::string text, const char* before, const char* after) {
    store::imp18::Record x;
    x.ATV_BRASIL = "S";
    x.I9R_1 = std::move(text);
    x.I9R_2 = D(before);
    x.I9R_3 = D(after);
    d.IMP18.push_back(x);
  }
  std::string print(int lines = 60) {
    rural.recompute();
    Report r({.NROLINHAS = lines, .nao_dos = true});
    // "S" selects the Brazil records and "N" the abroad ones, matching the ATV_BRASIL values of
    // the records.
    const RuralLocation loc = rural_location(d, "S");
    FAZ_RURAL1(r, header, loc);
    FAZ_RURAL2(r, header, loc);
    FAZ_RURAL1(r, header, rural_location(d, "N"));  // no record abroad: nothing
    FAZ_RURAL2(r, header, rural_location(d, "N"));
    r.finish();
    return r.text();
  }
};

// A 250-character asset description in pieces of 103 with its value on the last, and a herd
// whose final stock is 10 + 5 + 3 − 1 − 7 = 10.
std::string long_description() {
  std::string text;
  // Each word such as "TRATOR0 " is 8 bytes, so 32 words give 256 bytes; the text is cut to 249
  // and ends in "X" to make exactly 250.
  for (int i = 0; text.size() < 250; ++i) text += "TRATOR" + std::to_string(i % 10) + " ";
  return text.substr(0, 249) + "X";
}

TEST(RuralPrint, BrazilPagesOneAndTwo) {
  Farm f;
  f.asset(11, long_description(), "85000");
  f.debt("FINANCIAMENTO DE CUSTEIO BANCO DO POVO", "30000", "12000");
  EXPECT_EQ(f.print(), golden("rural_brazil.txt"));
}

// The printed result is the one the rural form shows.
TEST(RuralPrint, ResultIsTheRuralEnginesOne) {
  Farm f;
  const auto l = lines_of(f.print());
  const auto& t = f.rural.totals();
  // Finds the line that starts with a blank and the label, and takes the 14 bytes from column 64,
  // the amount column.
  auto at64 = [&](std::string_view label) { return cut(line_starting(l, std::string(" ") + std::string(label)), 64, 14); };
  auto amount = [](Decimal v) { return money_mask().format(v); };
  EXPECT_EQ(at64("Receita Bruta Total"), amount(t.I4R_01));
  EXPECT_EQ(at64("Despesas de custeio e investimentos"), amount(t.I4R_02));
  EXPECT_EQ(at64("Resultado I "), amount(t.I4R_03));
  EXPECT_EQ(at64("Resultado apos a comp. de prejuizo"), amount(t.I4R_05));
  EXPECT_EQ(at64("RESULTADO TRIBUTAVEL"), amount(t.I4R_07));
  EXPECT_EQ(at64("RESULTADO NAO-TRIBUTAVEL"), amount(t.I6_10));
  // The inputs give 50000 + 30000 in receipts and 20000 + 25000 in expenses, which are 35000
  // apart; the expected 30000 is 5000 below that, the I4R_04 set in Farm.
  EXPECT_EQ(t.I4R_07, D("30000"));
  // The herd's final stock, 10 + 5 + 3 − 1 − 7 = 10, from the totals set in Farm.
  EXPECT_EQ(f.rural.figures().I7_T[tax::HERD_B], 10);
}

TEST(RuralPrint, WithoutAssetsOrDebtsSaysSoBetweenDividers) {
  Farm f;
  const auto l = lines_of(f.print());
  size_t found = 0;
  // The first and last lines are skipped so that both neighbours of a match exist.
  for (size_t i = 1; i + 1 < l.size(); ++i)
    if (l[i] == " Sem informacoes") {
      EXPECT_EQ(l[i - 1], std::string(80, '-'));
      EXPECT_EQ(l[i + 1], std::string(80, '-'));
      ++found;
    }
  // Two: one for the empty assets section and one for the empty debts section.
  EXPECT_EQ(found, 2u);
}

// Assets that fill the page go on under the assets heading (kind 3) on the next page; each
// page keeps to its lines.
TEST(RuralPrint, AssetsAndDebtsContinuedOnNewPages) {
  Farm f;
  for (int i = 0; i < 30; ++i) f.asset(11, long_description(), "1000");
  for (int i = 0; i < 30; ++i) f.debt(std::string(150, 'D'), "100", "50");
  const std::string text = f.print(60);
  std::vector<std::vector<std::string>> pages(1);
  for (std::string l : lines_of(text)) {
    // A line starting with a form feed opens a new page; the byte is stripped so that p[0] can be
    // compared as text.
    if (!l.empty() && l[0] == FORM_FEED) pages.emplace_back(), l.erase(0, 1);
    pages.back().push_back(l);
  }
  int asset_pages = 0, debt_pages = 0, values = 0;
  for (const auto& p : pages) {
    EXPECT_LE(p.size(), 60u);
    // Every page, the first included, starts with \x12 and an 80-dash divider.
    EXPECT_EQ(p[0], "\x12" + std::string(80, '-'));
    // The sixth line of a page carries the heading of the section it continues.
    if (p.size() > 5 && p[5].starts_with(" BENS DA ATIVIDADE RURAL")) ++asset_pages;
    if (p.size() > 5 && p[5].starts_with(" DIVIDAS VINCULADAS")) ++debt_pages;
    for (const std::string& l : p)
      if (l.size() > 119 && cut(l, 119, 14) == money_mask().format(D("1000"))) ++values;
  }
  EXPECT_GE(asset_pages, 2);
  EXPECT_GE(debt_pages, 1);
  EXPECT_EQ(values, 30);
}

// Abroad: no NIRF column; the receipts by country with the result in dollars; the result
// lines in dollars and in reais; Brazil prints nothing when it has no record.
TEST(RuralPrint, AbroadReceiptsByCountryAndTheResultInDollars) {
  tax::testing::Fixture x;
  x.d.vars.TEMRURAL = "S";
  x.d.vars.ATV_BRASIL = "N";
  tax::Rural rural(x.d, x.op, D("3.8748"));
  store::imp16::Record p;
  p.ATV_BRASIL = "N";
  p.I2R_01 = "ESTANCIA DEL SUR";
  p.I2R_03 = "12345678";
  p.I2R_04 = D("100");
  p.I2R_07 = Decimal(2);
  p.CODPAIS = "063";
  p.RECEXT = D("10000"), p.DESEXT = D("4000"), p.VALUSE = D("2.00");
  x.d.IMP16.push_back(p);
  rural.recompute();
  const RuralHeader h{"JOSE DA SILVA", "12345678909",
                      [](std::string_view code) { return code == "063" ? std::string("ARGENTINA") : std::string(); }};
  Report r;
  FAZ_RURAL1(r, h, rural_location(x.d, "S"));
  FAZ_RURAL1(r, h, rural_location(x.d, "N"));
  r.finish();
  const auto l = lines_of(r.text());
  const auto& t = rural.totals();
  auto amount = [](Decimal v) { return money_mask().format(v); };
  EXPECT_EQ(l[3].substr(0, 26), "ATIVIDADE RURAL - EXTERIOR");
  // The property line starts with its code 2 (I2R_07) and a participation of 100,00.
  const std::string property = line_starting(l, "   2         100,00");
  EXPECT_EQ(cut(property, 42, 16), "ESTANCIA DEL SUR");
  EXPECT_LT(property.size(), 124u);  // no NIRF abroad
  const std::string country = line_starting(l, "  063   ARGENTINA");
  EXPECT_EQ(cut(country, 58, 14), amount(D("10000")));
  EXPECT_EQ(cut(country, 80, 14), amount(D("4000")));
  // 6000 is 10000 − 4000, and the 3000 in dollars is 6000 divided by VALUSE 2.00.
  EXPECT_EQ(cut(country, 100, 14), amount(D("6000")));
  EXPECT_EQ(cut(country, 119, 14), amount(D("3000")));
  EXPECT_EQ(cut(line_starting(l, " TOTAL"), 119, 14), amount(t.I4R_01));
  EXPECT_EQ(cut(line_starting(l, " Resultado I em US$"), 64, 14), amount(t.I4R_01));
  EXPECT_EQ(cut(line_starting(l, " Resultado I em R$ "), 64, 14), amount(t.I4R_03));
  EXPECT_EQ(cut(line_starting(l, " RESULTADO TRIBUTAVEL"), 64, 14), amount(t.I4R_07));
}

// Properties that fill page 1 go on under the properties heading (kind 1) on a new page.
TEST(RuralPrint, PropertiesContinuedUnderTheirHeading) {
  Farm f;
  for (int i = 0; i < 30; ++i) f.d.IMP16.push_back(f.d.IMP16.front());
  const auto l = lines_of(f.print());
  size_t next = 0;
  while (next < l.size() && (l[next].empty() || l[next][0] != FORM_FEED)) ++next;
  ASSERT_LT(next + 7, l.size());
  EXPECT_LE(next, 60u);
  EXPECT_EQ(l[next - 1], "");  // the blank row before the new page
  EXPECT_EQ(l[next + 3].substr(0, 24), "ATIVIDADE RURAL - BRASIL");
  // The properties table is drawn in condensed pitch under a 135-dash divider.
  EXPECT_EQ(l[next + 5], "\x0F" + std::string(135, '-'));
  EXPECT_TRUE(l[next + 6].starts_with(" CODIGO  PARTICIPACAO(%) COND. EXPLORACAO          NOME")) << l[next + 6];
  EXPECT_TRUE(l[next + 6].ends_with("AREA(ha)  Nro S.R.F"));
  // The first continued property has code 1, the I2R_07 of the copied record.
  EXPECT_EQ(l[next + 8].substr(0, 4), "   1");
}

TEST(RuralPrint, MonthTableForTheCashBooks) {
  Report r;
  std::array<Decimal, 12> in{}, out{};
  in[2] = D("1500.5");
  out[11] = D("99.99");
  // Monthly receipts and expenses with their totals; March has 1500,5 in receipts and December
  // 99,99 in expenses.
  IMPRECDEC(r, in, out, D("1500.5"), D("99.99"));
  r.finish();
  const auto l = lines_of(r.text());
  // Months run from l[3] for January to l[14] for December, so March is l[5]; TOTAL is on l[16].
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[0], " RECEITAS E DESPESAS");
  EXPECT_EQ(l[1], "\x12" + std::string(80, '-'));
  EXPECT_EQ(std::string(base::RTRIM(l[5])), base::PADR(" Marco", 18) + money_mask().format(D("1500.5")));
  EXPECT_EQ(l[14], base::PADR(" Dezembro", 64) + money_mask().format(D("99.99")));
  // Receipts sit at column 18 and expenses at 64; after 18 + 14 = 32 bytes, 32 blanks reach column
  // 64.
  EXPECT_EQ(l[16], base::PADR(" TOTAL", 18) + money_mask().format(D("1500.5")) + std::string(64 - 32, ' ') +
                       money_mask().format(D("99.99")));
}

}  // namespace
}  // namespace kardo::print
