/*
 * Checks the declaration printout page by page and column by column. The Printing fixture keeps a
 * declaration and its computation in memory, reruns the balance, and sends each chosen page of a
 * layout into one shared Report. The tests split the result into CRLF lines and find rows by the
 * text they hold, searching from an anchor row where order matters. They then check fixed columns
 * against amounts formatted with the printer's money mask, and count form feeds to tell where
 * pages end.
 */
#include "print/declaration_print.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/xtext.h"
#include "store/install.h"
#include "store/store_test_util.h"
#include "tax/fixture.h"

namespace kardo::print {
namespace {

using base::Decimal;
using tax::testing::D;

// Splits only on CRLF, so any text after the last CRLF is dropped. A form feed is not removed and
// stays at the front of the line that follows it, which the page-break test relies on.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) out.push_back(text.substr(at, nl - at));
  return out;
}
// Counts page breaks. In these tests each printed page ends with one, so the count equals the
// number of pages printed.
int form_feeds(const std::string& text) { return int(std::count(text.begin(), text.end(), FORM_FEED)); }
// The first line holding `text`, or npos.
size_t find_line(const std::vector<std::string>& lines, std::string_view text, size_t from = 0) {
  // Starting from `from` lets a test look for a row only below an anchor, which both checks order
  // and avoids matching an earlier row with the same text.
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return std::string::npos;
}
// Expected amounts are built with the same mask as the printout, so comparisons cover the exact
// padded text of a column.
std::string amount(Decimal v) { return money_mask().format(v); }

// A declaration in memory, its computation, and the printout of chosen pages.
struct Printing : tax::testing::Fixture {
  // Members are built in declaration order, so the scratch folder exists before the terminal is
  // opened on its path.
  store::testing::ScratchDir dir;
  // The session `t.s` is handed to every PageJob and to the data-folder setup in the country test.
  store::testing::Terminal t{dir.path()};

  Printing() {
    d.vars.NOMECONTR = "JOSE DA SILVA";
    d.vars.CPF = "12345678909";
  }
  // Each page number is printed into one Report, one after another, and the text is read only
  // after `finish`. `lines` sets the page length, and `quepag` fills the third field of the
  // selection.
  std::string print(std::vector<int> pages, int layout = 1, int quepag = ALL_PAGES_CHOICE, int lines = 60,
                    std::map<std::string, std::string> options = {}) {
    // The balance is recomputed on every call, so fields a test changes after an earlier
    // computation are taken into account before printing.
    calc.BALANCO();
    RunSettings settings;
    settings.sel = {layout, 1, quepag, INDIVIDUAL};
    settings.lines = lines;
    settings.options = std::move(options);
    // The page length drives the page breaks: 200 keeps page 2 on a single page, while 50 forces
    // the long asset on page 3 across a break.
    Report report({.NROLINHAS = lines, .nao_dos = true});
    const KindPrinter kind = declaration_kind(layout);
    for (int page : pages) {
      PageJob j{t.s, d, report, settings, page, 1};
      j.calc = &calc;
      // A page call that returns false fails the test. The page-17 case with pf "2" still expects
      // empty text rather than a failure.
      EXPECT_TRUE(kind.page(j));
    }
    report.finish();
    return report.text();
  }
  static constexpr int ALL_PAGES_CHOICE = 1;
};

TEST(DeclarationPrint, PageHeader) {
  Printing p;
  const std::vector<std::string> l = lines_of(p.print({1}, 1, 5));
  ASSERT_GE(l.size(), 5u);
  // The first row starts with the 0x12 control byte before its 80 dashes. Later rules carry no
  // such prefix.
  EXPECT_EQ(l[0], "\x12" + std::string(80, '-'));
  EXPECT_EQ(l[1], "Nome: JOSE DA SILVA");
  // The CPF at column 6, the titles at column 44.
  EXPECT_EQ(l[2], base::PADR("CPF:  123.456.789-09", 44) + "IMPOSTO DE RENDA - PESSOA FISICA");
  EXPECT_EQ(l[3], base::PADR("DECLARACAO DE AJUSTE ANUAL", 44) + "EXERCICIO 2019 Ano-Calendario 2018");
  EXPECT_EQ(l[4], std::string(80, '-'));
  // The estate and departure returns name themselves in the header.
  p.d.vars.DecFinal = "S";
  EXPECT_EQ(lines_of(p.print({1}, 1, 5))[3].substr(0, 30), "DECLARACAO DE FINAL DE ESPOLIO");
}

TEST(DeclarationPrint, EmptyListsSayNoInformationInTheFirstLayoutOnly) {
  Printing p;
  for (int layout : {1, 2}) {
    const std::vector<std::string> l = lines_of(p.print({1}, layout, 5));
    const size_t deps = find_line(l, "DEPENDENTES "), fed = find_line(l, "ALIMENTANDOS");
    ASSERT_NE(deps, std::string::npos);
    ASSERT_NE(fed, std::string::npos);
    // "Sem informacoes" is looked for two rows below each section title. Only layout 1 prints it
    // for an empty list.
    EXPECT_EQ(l[deps + 2].find("Sem informacoes") != std::string::npos, layout == 1) << layout;
    EXPECT_EQ(l[fed + 2].find("Sem informacoes") != std::string::npos, layout == 1) << layout;
  }
}

TEST(DeclarationPrint, StatusPrintsItsDescriptionAndCompaniesTheirColumns) {
  Printing p;
  // The source kind "J" and the three amounts passed here reappear at columns 46 and 64, and on
  // the TOTAIS row below.
  auto& src = p.income("J", "50000.00", "4000.00", "5500.00");
  src.I1_2 = "EMPRESA ALFA LTDA";
  src.I1_3 = "11.222.333/0001-81";
  src.I1_7 = D("4000.00");
  src.I1_39 = D("300.00");
  const std::vector<std::string> l = lines_of(p.print({1}, 1, 5));
  const size_t row = find_line(l, "EMPRESA ALFA LTDA");
  ASSERT_NE(row, std::string::npos);
  EXPECT_EQ(l[row].substr(1, 17), "EMPRESA ALFA LTDA");
  // The six expectations pin the columns of the row: the name at 1, then amounts at 46, 64, 81,
  // 102 and 117, each 14 characters wide.
  EXPECT_EQ(l[row].substr(46, 14), amount(D("50000.00")));
  EXPECT_EQ(l[row].substr(64, 14), amount(D("5500.00")));
  EXPECT_EQ(l[row].substr(81, 14), amount(D("4000.00")));
  EXPECT_EQ(l[row].substr(102, 14), amount(D("4000.00")));
  EXPECT_EQ(l[row].substr(117, 14), amount(D("300.00")));
  // The CNPJ goes on the row below the company name, not on the same row.
  EXPECT_NE(l[row + 1].find("CNPJ/CPF: 11.222.333/0001-81"), std::string::npos);
  EXPECT_NE(l[find_line(l, "TOTAIS", row)].find(amount(D("50000.00"))), std::string::npos);
}

// Page 2: the 27 exempt lines with their amounts at 64 (the capital-gain lines also at 49),
// each detail block's sources after its line with the value at 61, and the exclusive lines.
TEST(DeclarationPrint, PageTwoExemptLinesAndDetailBlocks) {
  Printing p;
  struct Exempt {
    const char* text;
    Decimal decl::Vars::*field;
    int block;
    Decimal store::imp02::Record::*source;
  };
  using S = store::imp02::Record;
  // Each case gives the label's start, the Vars field its amount comes from, its detail block (0
  // when the line has none) and the source field that feeds that block.
  const Exempt cases[] = {
      {"01.Bolsa de Estudo", &decl::Vars::I3_01, 1, &S::I1_29},  {"02.Bolsa de estudo", &decl::Vars::I3_15, 12, &S::I1_24},
      {"03.Capital ou Premio", &decl::Vars::I3_02, 0, nullptr},  {"04.Indenizacoes", &decl::Vars::I3_03, 2, &S::I1_30},
      {"09.Lucros e dividendos", &decl::Vars::I3_05, 3, &S::I1_15}, {"10.Parcela isenta", &decl::Vars::I3_06, 4, &S::I1_17},
      {"11.Pensao,aposentadoria", &decl::Vars::I3_07, 5, &S::I1_18}, {"12.Rendimentos de caderneta", &decl::Vars::I3_08, 6, &S::I1_37},
      {"13.Rendimentos de Socio", &decl::Vars::I3_09, 7, &S::I1_16}, {"14.Transferencia patrimonial ", &decl::Vars::I3_10, 8, &S::I1_23},
      {"15.Parcela isenta", &decl::Vars::I3_11, 0, nullptr},     {"16.IR de anos", &decl::Vars::I3_12, 9, &S::I1_31},
      {"17.75% rend.", &decl::Vars::I3_13, 10, &S::I1_13},       {"18.Incorporacao", &decl::Vars::I3_14, 11, &S::I1_14},
      {"19.Transferencia", &decl::Vars::I3_17, 14, &S::I1_26},   {"20.Ganhos liquido em mercado", &decl::Vars::I3_18, 15, &S::I1_27},
      {"21.Ganhos liquido em ouro", &decl::Vars::I3_19, 16, &S::I1_28}, {"22.Recuperacao", &decl::Vars::I3_20, 0, nullptr},
      {"23.Rendimentos bruto ate 90%", &decl::Vars::I3_21, 0, nullptr}, {"24.Rendimentos bruto ate 40%", &decl::Vars::I3_22, 0, nullptr},
      {"25.Restituicao", &decl::Vars::I3_23, 0, nullptr},        {"26.Outros", &decl::Vars::I3_24, 17, &S::I1_9},
  };
  // One source of the holder per block, its value 100 + block; the computation fills the lines.
  for (const Exempt& c : cases) {
    // Lines without a detail block get no source, so their printed amount comes only from the
    // computation.
    if (!c.source) continue;
    auto& s = p.income("J", "0");
    s.I1_2 = "FONTE DO BLOCO " + std::to_string(c.block);
    s.I1_3 = "11.222.333/0001-81";
    // The value encodes the block: block 12, for example, expects 112,00 at column 61 of its
    // detail row.
    s.*c.source = Decimal(100 + c.block);
    if (c.block == 17) s.I1_35 = "PREMIO DE LOTERIA";
  }
  // A page length of 200 keeps all of page 2 on one page. The "payments" option set to "all" lets
  // the payments section appear.
  const std::string text = p.print({2}, 1, 7, 200, {{"payments", "all"}});
  const std::vector<std::string> l = lines_of(text);
  EXPECT_EQ(form_feeds(text), 1);  // one page, ended by its break
  const size_t title = find_line(l, "RENDIMENTOS ISENTOS E NAO-TRIBUTAVEIS");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(l[title].substr(61), "(Valores em Reais)");
  size_t at = title;
  for (const Exempt& c : cases) {
    const size_t row = find_line(l, c.text, at);
    ASSERT_NE(row, std::string::npos) << c.text;
    EXPECT_EQ(l[row].find(c.text), 0u);
    EXPECT_EQ(l[row].substr(64), amount(p.d.vars.*c.field)) << c.text;
    if (c.block) {
      EXPECT_EQ(l[row + 1].substr(0, 5), "  CPF") << c.text;
      EXPECT_EQ(l[row + 2].substr(2, 14), "123.456.789-09") << c.text;
      EXPECT_EQ(l[row + 2].substr(61), amount(Decimal(100 + c.block))) << c.text;
      if (c.block == 17) {
        EXPECT_EQ(l[row + 3], "   Descricao: PREMIO DE LOTERIA");
      }
      // Blocks 14 to 16 print the holder's CPF without a source name.
      if (c.block >= 14 && c.block <= 16) {
        EXPECT_EQ(l[row + 2].find("FONTE"), std::string::npos) << c.text;
      } else {
        // Only 16 characters are compared, so block 12 expects "FONTE DO BLOCO 1": the
        // 15-character prefix plus the first digit of the number.
        EXPECT_EQ(l[row + 2].substr(37, 16), "FONTE DO BLOCO " + std::to_string(c.block).substr(0, 1));
      }
    }
    // Moving the search start past each found row makes the cases match in table order.
    at = row + 1;
  }
  const size_t total = find_line(l, "TOTAL", at);
  // The TOTAL row is searched for after the last label and must equal the computed I13_44.
  EXPECT_EQ(l[total].substr(64), amount(p.d.vars.I13_44));
  EXPECT_NE(find_line(l, "RENDIMENTOS SUJEITOS A TRIBUTACAO EXCLUSIVA /DEFINITIVA"), std::string::npos);
  EXPECT_NE(find_line(l, "IMPOSTO PAGO"), std::string::npos);
  EXPECT_NE(find_line(l, "PAGAMENTOS E DOACOES EFETUADOS"), std::string::npos);
}

// Page 3: a description of 200 characters prints in pieces of 90, 90 and 20 from column 11;
// when it crosses a page break the page ends with a SUBTOTAL of both columns, and the new page
// repeats the header and the table's columns.
TEST(DeclarationPrint, PageThreeLongAssetCrossesAPageBreak) {
  // 200 characters split into pieces of 90, 90 and 20, each a different letter so every piece can
  // be found on its own.
  const std::string long_text = std::string(90, 'A') + std::string(90, 'B') + std::string(20, 'C');
  // The filler count grows until the page break falls inside the long description. The first count
  // where it does is checked, then the test returns; if no count from 20 to 49 does, the test
  // fails.
  for (int fillers = 20; fillers < 50; ++fillers) {
    Printing p;
    auto asset = [&](int item, const std::string& text, const char* before, const char* now) {
      store::imp04::Record a;
      a.CPF = p.d.vars.CPF;
      a.I7_1 = item;
      a.I7_5 = 61;
      a.I7_2 = text;
      a.I7_3 = D(before);
      a.I7_4 = D(now);
      p.d.IMP04.push_back(a);
    };
    for (int i = 1; i <= fillers; ++i) asset(i, "CONTA " + std::to_string(i), "10.00", "20.00");
    asset(fillers + 1, long_text, "1000.00", "2000.00");
    const std::string text = p.print({3}, 2, 8, 50);
    const std::vector<std::string> l = lines_of(text);
    const size_t first = find_line(l, long_text.substr(0, 90));
    const size_t second = find_line(l, long_text.substr(90, 90));
    const size_t third = find_line(l, long_text.substr(180));
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(l[first].substr(11, 90), long_text.substr(0, 90));
    EXPECT_EQ(l[first].substr(102, 14), amount(D("1000.00")));
    EXPECT_EQ(l[first].substr(118, 14), amount(D("2000.00")));
    EXPECT_EQ(l[second].substr(11), long_text.substr(90, 90));
    EXPECT_EQ(l[third].substr(11), long_text.substr(180));
    // When the three pieces sit on consecutive rows, the break fell elsewhere, and the next filler
    // count is tried.
    if (second == first + 1 && third == second + 1) continue;  // no break inside: more fillers
    // The break fell inside the text.
    const size_t subtotal = find_line(l, "SUBTOTAL");
    ASSERT_NE(subtotal, std::string::npos);
    EXPECT_LT(subtotal, third);
    EXPECT_GT(subtotal, first);
    EXPECT_EQ(l[subtotal].substr(11, 8), "SUBTOTAL");
    // The subtotal covers every filler plus the long asset: with 30 fillers, 1010 + 10 × 29 = 1300
    // and 2020 + 20 × 29 = 2600.
    EXPECT_EQ(l[subtotal].substr(102, 14), amount(D("1010.00") + Decimal(10) * Decimal(fillers - 1)));
    EXPECT_EQ(l[subtotal].substr(118, 14), amount(D("2020.00") + Decimal(20) * Decimal(fillers - 1)));
    const size_t header = find_line(l, "Nome: JOSE DA SILVA", subtotal);
    ASSERT_NE(header, std::string::npos);
    // The form feed is kept at the start of the row above the repeated header, which is why the
    // previous row begins with it.
    EXPECT_EQ(l[header - 1][0], FORM_FEED);
    EXPECT_NE(find_line(l, "ITEM CODIGO", header), std::string::npos);
    EXPECT_LT(find_line(l, "ITEM CODIGO", header), third);
    // Two breaks are expected: the one inside the text and the one that ends page 3.
    EXPECT_EQ(form_feeds(text), 2);  // the break inside and the end of the page
    return;
  }
  FAIL() << "the long asset never crossed a page break";
}

TEST(DeclarationPrint, PageFourInBothModels) {
  for (const char* model : {"S", "N"}) {
    Printing p;
    p.d.vars.USAPADRAO = model;
    p.income("J", "80000.00", "9000.00", "8000.00");
    const std::vector<std::string> l = lines_of(p.print({4}, 1, 10));
    // The model "S" must show the simplified-discount block and no deductions block; the model "N"
    // must show the reverse.
    const bool simplified = std::string(model) == "S";
    EXPECT_EQ(find_line(l, "-REND. TRIBUTAVEIS/DESC. SIMPLIFICADO-") != std::string::npos, simplified) << model;
    EXPECT_EQ(find_line(l, "------ DEDUCOES") != std::string::npos, !simplified) << model;
    const size_t income = find_line(l, "Rec.P.Juridica Titular  ");
    ASSERT_NE(income, std::string::npos);
    EXPECT_EQ(l[income].substr(25, 13), "    80.000,00");
    const size_t withheld = find_line(l, "Imposto Retido Titular  ");
    ASSERT_NE(withheld, std::string::npos);
    // The withheld-tax label starts at column 40, on the same row as other text to its left, and
    // its amount is at column 64.
    EXPECT_EQ(l[withheld].substr(40, 24), "Imposto Retido Titular  ");
    EXPECT_EQ(l[withheld].substr(64, 13), "     9.000,00");
    EXPECT_NE(find_line(l, "EVOLUCAO PATRIMONIAL"), std::string::npos);
    EXPECT_EQ(find_line(l, "B A L A N C O"), std::string::npos);
  }
}

// A balance of exactly 0: "Deficit" on page 4 without the cash warning, "DEFICIT" with it on
// page 5.
TEST(DeclarationPrint, BalanceOfExactlyZero) {
  Printing p;
  p.income("J", "60000.00", "3000.00", "6000.00");
  p.calc.BALANCO();
  // Adding the remaining balance to OUTRDES spends it exactly, so the balance rerun in `print`
  // brings the balance to zero.
  p.d.vars.OUTRDES = p.d.vars.OUTRDES + p.calc.cash_flow().SALDO;  // spend exactly what is left
  const std::string text = p.print({4, 5}, 1, 1);
  // This is checked after `print`, because only that call's rerun of the balance includes the
  // change to OUTRDES.
  ASSERT_TRUE(p.calc.cash_flow().SALDO.is_zero()) << p.calc.cash_flow().SALDO.text(2);
  const std::vector<std::string> l = lines_of(text);
  const size_t deficit = find_line(l, "Deficit.......");
  ASSERT_NE(deficit, std::string::npos);
  // On page 4 a zero balance reads "Deficit" but carries no cash warning. The warning searched
  // after the page-5 DEFICIT row is the one that must appear.
  EXPECT_EQ(find_line(l, "MUITA ATENCAO"), std::string::npos);
  const size_t five = find_line(l, "DEFICIT .........");
  ASSERT_NE(five, std::string::npos);
  EXPECT_GT(five, deficit);
  EXPECT_NE(find_line(l, "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO", five), std::string::npos);
  // Pages 4 and 5 are printed into the same report, and each one ends with its own break.
  EXPECT_EQ(form_feeds(text), 2);  // page 4 and page 5 each end with a break
}

TEST(DeclarationPrint, PageFiveWarnsOfAHighReserve) {
  Printing p;
  p.income("J", "60000.00", "3000.00", "6000.00");
  const std::vector<std::string> l = lines_of(p.print({5}, 1, 11));
  const size_t reserve = find_line(l, "RESERVA .........");
  ASSERT_NE(reserve, std::string::npos);
  // Both warning lines are searched below the RESERVA row, so they must follow it.
  EXPECT_NE(find_line(l, "% da receita esta alto.", reserve), std::string::npos);
  EXPECT_NE(find_line(l, "Recomenda-se lancar despesas nao declaradas nos gastos pessoais.", reserve), std::string::npos);
  const size_t total = find_line(l, "TOTAL DAS RECEITAS");
  // The value at column 64 of the receipts total is written with a period, not in the comma form
  // of the money columns.
  EXPECT_EQ(l[total].substr(64), "100.00");
}

// Page 3: an asset abroad shows its country's name; one in Brazil "BRASIL" in the first layout.
TEST(DeclarationPrint, AssetsShowTheirCountry) {
  Printing p;
  // The data folder supplies the country names. Without it, the test could not check a name
  // against a code.
  ASSERT_TRUE(store::prepare_data_folder(p.t.s, KARDO_SOURCE_DIR "/data").ok());
  for (const char* country : {"249", "105", "999"}) {
    store::imp04::Record a;
    a.CPF = p.d.vars.CPF;
    // Item numbers run 1, 2 and 3 as the assets are added.
    a.I7_1 = int(p.d.IMP04.size()) + 1;
    a.I7_5 = 61;
    a.I7_2 = std::string("CONTA EM ") + country;
    a.I7_4 = D("100.00");
    a.I7_8 = country;
    p.d.IMP04.push_back(a);
  }
  const std::vector<std::string> l = lines_of(p.print({3}, 1, 8));
  for (auto [item, shown] : {std::pair{"CONTA EM 249", "ESTADOS UNIDOS"}, {"CONTA EM 105", "BRASIL"},
                             {"CONTA EM 999", "Pais: 999"}}) {
    const size_t at = find_line(l, item);
    ASSERT_NE(at, std::string::npos) << item;
    // The country goes on the row below each asset, from column 11.
    EXPECT_EQ(l[at + 1].substr(11), shown) << item;
  }
}

// Page 5 of the complete model: the declared payments by kind, only the kinds paid.
TEST(DeclarationPrint, PageFiveListsTheDeclaredPaymentsByKind) {
  Printing p;
  p.d.vars.USAPADRAO = "N";
  p.income("J", "90000.00", "9000.00", "8000.00");
  p.pay(50, "100.00");   // the domestic employee's contribution: 100 / 0.088 + 100
  // The expected sums follow from these calls: 1000 + 500 = 1500 and 1200 + 300 = 1500.
  p.pay(60, "1000.00"), p.pay(66, "500.00");
  p.pay(70, "1200.00"), p.pay(76, "300.00");
  // The expected "Outros" amount of 250,00 is 400 less the 150 of the second payment.
  p.pay(99, "400.00"), p.pay(72, "150.00");  // brokerage already counted in the gains
  const std::vector<std::string> l = lines_of(p.print({5}, 1, 11));
  struct Case {
    const char* label;
    const char* amount;  // "" when the line is not printed
  } cases[] = {
      {"Salario Anual do Empr.Domestico+INSS", "1.236,36"}, {"Advogados, Engenheiros etc", "1.500,00"},
      {"Alugueis e Arrendamentos rurais", "1.500,00"},       {"Outros ....", "250,00"},
      {"Doacoes em dinheiro ou bens", ""},                   {"Valor usado para ajustes no caixa", ""},
  };
  for (const Case& c : cases) {
    const size_t at = find_line(l, c.label);
    // An empty expected amount means the label must not appear at all.
    if (*c.amount == 0) {
      EXPECT_EQ(at, std::string::npos) << c.label;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << c.label;
    // The amount is read from a 16-character field at column 49 and trimmed before it is compared.
    EXPECT_EQ(std::string(base::ALLTRIM(l[at].substr(49, 16))), c.amount) << c.label;
  }
}

// The carnê-leão block marks with an asterisk the column the annual summary counts.
TEST(DeclarationPrint, CarneLeaoMarksTheColumnThatCounts) {
  for (bool paid_only : {false, true}) {
    Printing p;
    // SO_REC moves the asterisk on the column header between the paid and the due carnê-leão
    // columns.
    p.d.vars.SO_REC = paid_only;
    store::imp12::Record g;
    g.CPF = p.d.vars.CPF;
    g.I2_103 = D("1500.00");
    g.I2_503 = D("20.00");
    p.d.IMP12.push_back(g);
    const std::vector<std::string> l = lines_of(p.print({1}, 1, 5));
    const size_t columns = find_line(l, "  MES  PES. FISICA");
    ASSERT_NE(columns, std::string::npos);
    EXPECT_NE(l[columns].find(paid_only ? "LEAO PAGO* LEAO DEV. " : "LEAO PAGO  LEAO DEV.*"), std::string::npos) << l[columns];
    const size_t march = find_line(l, "03-Mar", columns);
    ASSERT_NE(march, std::string::npos);
    // The March row shows I2_103 at column 7 and I2_503 at column 55, each 11 characters wide.
    EXPECT_EQ(l[march].substr(7, 11), "   1.500,00");
    EXPECT_EQ(l[march].substr(55, 11), "      20,00");
  }
}

// Page 17: income from individuals and cash-book expenses of the holder and the dependants,
// by the choice of what to print; nothing at all when there is nothing of that kind.
TEST(DeclarationPrint, PageSeventeenByIncomeOrExpenses) {
  Printing p;
  store::imp03::Record child;
  child.CPF = p.d.vars.CPF;
  child.CODIDEPEN = 21;
  child.NOMEDEPEN = "FILHO";
  child.CPFDEPEN = "52998224725";
  p.d.IMP03.push_back(child);
  p.income("F", "700.00").I1_2 = "ALUGUEL RECEBIDO";
  auto& dep = p.income("F", "300.00");
  dep.I1_2 = "AULAS PARTICULARES";
  // A source marked with the dependant's CPF is printed in the dependant's block, after the
  // holder's income.
  dep.I1_8 = "52998224725";
  struct Case {
    const char* pf;
    bool printed;
  } cases[] = {{"1", true}, {"2", false}, {"3", true}};
  for (const Case& c : cases) {
    const std::string text = p.print({17}, 1, 6, 60, {{"pf", c.pf}});
    EXPECT_EQ(!text.empty(), c.printed) << c.pf;
    if (!c.printed) continue;
    const std::vector<std::string> l = lines_of(text);
    const size_t holder = find_line(l, "Rendimento recebido de pessoa fisica pelo titular");
    const size_t child_block = find_line(l, "Dependente CPF 529.982.247-25");
    ASSERT_NE(holder, std::string::npos);
    ASSERT_NE(child_block, std::string::npos);
    EXPECT_LT(find_line(l, "ALUGUEL RECEBIDO"), child_block);
    EXPECT_GT(find_line(l, "AULAS PARTICULARES"), child_block);
    // One form feed is expected: page 17 ends with a single break.
    EXPECT_EQ(form_feeds(text), 1);
  }
}

}  // namespace
}  // namespace kardo::print
