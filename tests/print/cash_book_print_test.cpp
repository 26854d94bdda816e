#include "print/cash_book_print.h"

#include <gtest/gtest.h>

#include <fstream>

#include "decl/demo.h"
#include "decl/workset.h"
#include "print/files.h"
#include "store/abertura.h"
#include "store/store_test_util.h"

namespace kardo::print {
namespace {

using base::Date;
using base::Decimal;

Decimal D(const char* s) { return Decimal::parse(s).value(); }
std::string golden(const std::string& name) {
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The pages of a print file, each as its lines (the form feed dropped).
using Page = std::vector<std::string>;
std::vector<Page> pages_of(const std::string& text) {
  std::vector<Page> out(1);
  size_t at = 0;
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) {
    std::string line = text.substr(at, nl - at);
    if (!line.empty() && line[0] == FORM_FEED) out.emplace_back(), line.erase(0, 1);
    out.back().push_back(line);
  }
  return out;
}
std::string cut(const Page& p, size_t row, size_t col, size_t n) {
  if (row >= p.size() || col >= p[row].size()) return {};
  return p[row].substr(col, n);
}
int row_of(const Page& p, std::string_view text) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].find(text) != std::string::npos) return int(i);
  return -1;
}

// A taxpayer keeping the carnê-leão by dated entries.
struct Book {
  decl::Declaration d;
  Book() {
    decl::LIMPVAR(d.vars);
    d.vars.CPF = "12345678909";
    d.vars.NOMECONTR = "MARIA APARECIDA DOS SANTOS";
    d.vars.TIPOEND = "RUA", d.vars.ENDERECO = "DAS FLORES", d.vars.NUMERO = "120", d.vars.COMPLEM = "APTO 3";
    d.vars.BAIRRO = "CENTRO", d.vars.CEP = "13300000", d.vars.MUNICIPIO = "ITU", d.vars.UF = "SP";
    d.vars.DDDTEL = "11", d.vars.TELEFO = "40221234", d.vars.EMAIL = "maria@exemplo.com.br";
    d.vars.CAL_AUTO = Decimal(3);
  }
  // An income line of kind F (receipt, or expense when `tipocr` is "D") or L (expense).
  void line(const char* kind, Date date, const char* text, const char* amount, const char* tipocr = "") {
    store::imp02::Record r;
    r.CPF = d.vars.CPF;
    r.I1_1 = kind, r.I1_11 = "S", r.I1_2 = text, r.I1_4 = D(amount), r.TIPOCR = tipocr, r.DT_LC = date;
    d.IMP02.push_back(r);
  }
  std::string print(std::map<std::string, std::string> options) {
    RunSettings s;
    s.options = std::move(options);
    auto o = cash_book_options(s);
    EXPECT_TRUE(o.is_ok());
    Report r;
    LIVRO_CX(r, d.vars, normal_book_entries(d), *o, false);
    r.finish();
    return r.text();
  }
};

// The whole year with a page per month and entries in March and April only: an empty January
// page (struck from row 6), March, April, then the opening term 001 and the closing term 005.
TEST(CashBookPrint, WholeYearPagePerMonth) {
  Book b;
  b.line("F", Date(2018, 4, 2), "CONSULTA PACIENTE C", "500.00");
  b.line("F", Date(2018, 3, 10), "CONSULTA PACIENTE A", "1000.00");
  b.line("L", Date(2018, 3, 15), "ALUGUEL DO CONSULTORIO", "400.00");
  b.line("F", {}, "SEM DATA", "99.00");               // undated: skipped
  b.line("P", Date(2018, 3, 1), "OUTRA LINHA", "1.00");  // not a cash-book kind
  const std::string text = b.print({{"page", "yes"}});
  EXPECT_EQ(text, golden("cash_book_year.txt"));

  const auto pages = pages_of(text);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(cut(pages[0], 1, 55, 22), "Ref. Jan/2018 Pag. 002");
  EXPECT_EQ(cut(pages[1], 1, 55, 22), "Ref. Mar/2018 Pag. 003");
  EXPECT_EQ(cut(pages[2], 1, 55, 22), "Ref. Abr/2018 Pag. 004");
  EXPECT_NE(pages[3][1].find("Pag. 001"), std::string::npos);
  EXPECT_NE(pages[4][1].find("Pag. 005"), std::string::npos);
  EXPECT_EQ(cut(pages[3], 15, 5, 70), "Este livro contem 5 folhas numeradas sequencialmente de 1 a 5 e");
  // The strike of the empty January page.
  const Page& jan = pages[0];
  EXPECT_EQ(cut(jan, 6, 5, 3), "---");
  for (int row = 6; row <= 46; ++row) EXPECT_EQ(cut(jan, row, 10 + (row - 6), 3), "--") << row;
  for (int row = 47; row <= 50; ++row) EXPECT_EQ(jan[row].substr(51), "--") << row;
  EXPECT_EQ(cut(jan, 52, 22, 13), "Totais do Mes");
}

// One month: a page per month always, pages from 001, no terms. A month whose expenses exceed
// its receipts is a deficit, printed unsigned in the expenses column.
TEST(CashBookPrint, OneMonthWithADeficit) {
  Book b;
  b.line("F", Date(2018, 5, 3), "CONSULTA", "100.00");
  b.line("F", Date(2018, 5, 20), "MATERIAL", "250.00", "D");
  b.line("F", Date(2018, 6, 1), "FORA DO MES", "1.00");
  const auto pages = pages_of(b.print({{"months", "5"}}));
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  EXPECT_EQ(cut(p, 1, 55, 22), "Ref. Mai/2018 Pag. 001");
  EXPECT_EQ(cut(p, 6, 4, 8), "03/05/18");
  EXPECT_EQ(cut(p, 6, 52, 13), "       100,00");
  EXPECT_EQ(cut(p, 7, 66, 13), "       250,00");
  EXPECT_EQ(row_of(p, "FORA DO MES"), -1);
  const int deficit = row_of(p, "Deficit do Mes");
  ASSERT_GT(deficit, 0);
  EXPECT_EQ(cut(p, deficit, 66, 13), "       150,00");
  EXPECT_EQ(cut(p, deficit + 1, 22, 17), "Deficit Acumulado");
}

// April to December with the balance: "Saldo Anterior" of the months before April, negative here,
// so unsigned at column 66; the book is numbered from 001 and has no terms.
TEST(CashBookPrint, RangeWithBalanceBroughtForward) {
  Book b;
  b.line("L", Date(2018, 2, 10), "DESPESA DE FEVEREIRO", "300.00");
  b.line("F", Date(2018, 1, 5), "RECEITA DE JANEIRO", "100.00");
  b.line("F", Date(2018, 4, 8), "CONSULTA", "50.00");
  b.line("F", Date(2018, 5, 20), "MATERIAL DE ESCRITORIO", "20.00", "D");
  const std::string text = b.print({{"months", "4-12"}, {"balance", "yes"}});
  EXPECT_EQ(text, golden("cash_book_range_balance.txt"));
  const auto pages = pages_of(text);
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  EXPECT_EQ(cut(p, 1, 70, 9), " Pag. 001");
  EXPECT_EQ(p[6], std::string(80, '-'));
  EXPECT_EQ(cut(p, 7, 4, 8), "01/04/18");
  EXPECT_EQ(cut(p, 7, 13, 14), "Saldo Anterior");
  EXPECT_EQ(cut(p, 7, 52, 13), std::string(13, ' '));
  EXPECT_EQ(cut(p, 7, 66, 13), "       200,00");
  EXPECT_EQ(cut(p, 8, 13, 8), "CONSULTA");
  const int acc = row_of(p, "Deficit Acumulado");
  ASSERT_GT(acc, 0);
  EXPECT_EQ(cut(p, acc, 66, 13), "       150,00");
  EXPECT_EQ(row_of(p, "Pag. 002"), -1);
  // Without the option, no line and no balance brought forward.
  const auto plain = pages_of(b.print({{"months", "4-12"}}));
  EXPECT_EQ(row_of(plain[0], "Saldo Anterior"), -1);
  EXPECT_GT(row_of(plain[0], "Saldo Acumulado"), 0);
}

// Rows 6 to 49 take 44 entries; the 45th goes to a new page under a repeated header.
TEST(CashBookPrint, FullPageContinuesUnderARepeatedHeader) {
  Book b;
  for (int i = 0; i < 45; ++i) b.line("F", Date(2018, 1, 1 + i % 28), ("ENTRADA " + std::to_string(i)).c_str(), "10.00");
  const auto pages = pages_of(b.print({{"months", "1"}}));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(cut(pages[0], 49, 13, 7), "ENTRADA");
  EXPECT_EQ(pages[0][50], std::string(80, '-'));
  EXPECT_EQ(cut(pages[1], 1, 55, 22), "Ref. Jan/2018 Pag. 002");
  EXPECT_EQ(cut(pages[1], 6, 13, 7), "ENTRADA");
  EXPECT_EQ(cut(pages[1], 7, 5, 3), "---");  // the last page struck below its only entry
}

// The strike for every starting row: "---" at 5, runs of step + 1 dashes down to row 46, then
// "--" to row 50; the totals follow on row 51.
TEST(CashBookPrint, StrikeFromAnyRow) {
  for (int entries : {1, 20, 40, 43, 44}) {
    Book b;
    for (int i = 0; i < entries; ++i) b.line("F", Date(2018, 7, 1), "E", "1.00");
    const Page p = pages_of(b.print({{"months", "7"}}))[0];
    const int r = 6 + entries;
    const int n = 50 - r, step = n > 0 ? 45 / n : 0;
    EXPECT_EQ(cut(p, r, 5, 3), "---") << entries;
    int col = 10, row = r;
    for (; row <= 46; ++row, col += step) EXPECT_EQ(cut(p, row, col, step + 2), std::string(step + 1, '-')) << entries << " " << row;
    for (; row <= 50; ++row) EXPECT_EQ(p[row].substr(col), "--") << entries << " " << row;
    EXPECT_EQ(p[51], std::string(80, '-')) << entries;
    EXPECT_EQ(cut(p, 52, 22, 13), "Totais do Mes") << entries;
  }
}

TEST(CashBookPrint, NoBookWithoutDatedEntries) {
  Book b;
  b.line("F", Date(2018, 3, 10), "CONSULTA", "10.00");
  b.d.vars.CAL_AUTO = Decimal(1);
  EXPECT_EQ(b.print({}), "");
  b.d.vars.CAL_AUTO = Decimal(3);
  b.d.IMP02.clear();
  b.line("F", {}, "SEM DATA", "10.00");
  EXPECT_EQ(b.print({}), "");
}

TEST(CashBookPrint, RuralEntriesByPropertyShare) {
  decl::Declaration d;
  store::imp15::Record t;
  t.ATV_BRASIL = "S";
  d.IMP15.push_back(t);
  for (const char* share : {"100", "50"}) {
    store::imp16::Record p;
    p.ATV_BRASIL = "S", p.I2R_04 = D(share);
    d.IMP16.push_back(p);
  }
  for (int property : {2, 0, 7}) {
    store::imp19::Record e;
    e.ATV_BRASIL = "S", e.DT_LC = Date(2018, 2, 1), e.DESCR = "VENDA", e.VALOR = D("1000"), e.TIPOCR = "C";
    e.NROIMO = Decimal(property);
    d.IMP19.push_back(e);
  }
  d.IMP19.back().TIPOCR = "D";
  auto entries = rural_book_entries(d, "S");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].amount, D("500"));
  EXPECT_EQ(entries[1].amount, D("1000"));
  EXPECT_EQ(entries[2].amount, D("1000"));  // a property outside the list counts in full
  EXPECT_FALSE(entries[0].expense);
  EXPECT_TRUE(entries[2].expense);
  EXPECT_TRUE(rural_book_entries(d, "N").empty());

  // Printed: the shared amount, and the rural wording of the terms.
  decl::Vars who;
  decl::LIMPVAR(who);
  who.NOMECONTR = "JOSE DA SILVA";
  for (CashEntry& e : entries) e.date = Date(2018, 1, 15);
  Report r;
  LIVRO_CX(r, who, entries, CashBookOptions{}, true);
  r.finish();
  const auto pages = pages_of(r.text());
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(cut(pages[0], 6, 4, 8), "15/01/18");
  EXPECT_EQ(cut(pages[0], 6, 52, 13), "       500,00");
  EXPECT_EQ(cut(pages[0], 7, 52, 13), "     1.000,00");
  EXPECT_EQ(cut(pages[0], 8, 66, 13), "     1.000,00");
  EXPECT_EQ(cut(pages[0], 1, 70, 9), " Pag. 002");
  EXPECT_EQ(cut(pages[1], 16, 5, 80), "servira para o lancar as receitas e despesas na atividade rural,");
  EXPECT_EQ(cut(pages[2], 17, 5, 80), "serviu para o lancar as receitas e despesas na atividade rural,");
  EXPECT_NE(pages[2][1].find("Pag. 003"), std::string::npos);

  d.IMP15[0].SO_TOTAL = true;
  EXPECT_TRUE(rural_book_entries(d, "S").empty());
}

TEST(CashBookPrint, Options) {
  struct Case {
    std::map<std::string, std::string> given;
    bool ok;
    int quemes, first, last;
    bool page, balance;
  } cases[] = {
      {{}, true, 1, 1, 12, false, false},
      {{{"months", "all"}, {"balance", "yes"}}, true, 1, 1, 12, false, false},  // no balance from January
      {{{"months", "3"}}, true, 2, 3, 3, true, false},                       // one month: a page per month
      {{{"months", "1-6"}, {"balance", "yes"}}, true, 3, 1, 6, false, false},
      {{{"months", "4-12"}, {"balance", "yes"}, {"page", "yes"}}, true, 3, 4, 12, true, true},
      {{{"months", "13"}}, false, 0, 0, 0, false, false},
      {{{"months", "6-3"}}, false, 0, 0, 0, false, false},
      {{{"months", "x"}}, false, 0, 0, 0, false, false},
      {{{"page", "maybe"}}, false, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.sel.QUEIMP = CASHBOOK;
    s.options = c.given;
    auto o = cash_book_options(s);
    EXPECT_EQ(o.is_ok(), c.ok) << (c.given.empty() ? "" : c.given.begin()->second);
    EXPECT_EQ(bool(check_cash_book_options(s)), c.ok);
    if (!o || !c.ok) continue;
    EXPECT_EQ(o->QUEMES, c.quemes);
    EXPECT_EQ(o->MES_INIC, c.first);
    EXPECT_EQ(o->MES_FINAL, c.last);
    EXPECT_EQ(o->AVANCA_PAG, c.page);
    EXPECT_EQ(o->CALC_SALD, c.balance);
  }
}

// Through the print run, as `kardo --batch print --kind 10|4` reaches it: the normal book of a
// saved declaration and the rural book with its summary page.
TEST(CashBookPrint, ThroughThePrintRun) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path());
  decl::Declaration d = decl::make_demo_declaration(31, 0);
  d.vars.CAL_AUTO = Decimal(3);
  store::imp02::Record line;
  line.CPF = d.vars.CPF, line.I1_1 = "F", line.I1_11 = "S", line.I1_2 = "CONSULTA DATADA", line.I1_4 = D("321.00");
  line.DT_LC = Date(2018, 6, 4);
  d.IMP02.push_back(line);
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  d.IMP15.clear(), d.IMP16.clear(), d.IMP17.clear(), d.IMP18.clear(), d.IMP19.clear();
  store::imp15::Record farm;
  farm.CPF = d.vars.CPF, farm.ATV_BRASIL = "S", farm.I3_02OR = D("700"), farm.I4R_01 = D("700");
  d.IMP15.push_back(farm);
  store::imp19::Record e;
  e.CPF = d.vars.CPF, e.ATV_BRASIL = "S", e.DT_LC = Date(2018, 2, 9), e.DESCR = "VENDA DE MILHO", e.VALOR = D("700"),
  e.TIPOCR = "C";
  d.IMP19.push_back(e);
  ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
  store::close_all_but_mark(t.s);

  struct Case {
    int kind;
    std::map<std::string, std::string> options;
    std::vector<std::string> texts;
  } cases[] = {
      {CASHBOOK, {{"months", "6"}}, {"Ref. Jun/2018 Pag. 001", "04/06/18", "CONSULTA DATADA", "321,00"}},
      {RURAL_CASHBOOK,
       {{"months", "2"}, {"summary", "yes"}},
       {"VENDA DE MILHO", "700,00", "RECEITAS E DESPESAS", "ATIVIDADE RURAL - BRASIL"}},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    settings.sel = {c.kind, 1, 1, INDIVIDUAL};
    settings.options = c.options;
    Chosen whom;
    whom.cpfs = {d.vars.CPF};
    auto run = run_print(t.s, built_kinds(), settings, whom);
    ASSERT_TRUE(run.is_ok()) << c.kind << ": " << run.status().message();
    ASSERT_EQ(run->outcomes.size(), 1u);
    EXPECT_EQ(run->outcomes[0].state, Outcome::PRINTED) << run->outcomes[0].reason;
    const std::string text = *read_file(run->file);
    for (const std::string& want : c.texts)
      EXPECT_NE(text.find(want), std::string::npos) << c.kind << ": " << want;
  }
  RunSettings bad;
  bad.sel = {CASHBOOK, 1, 1, INDIVIDUAL};
  bad.options = {{"months", "0"}};
  Chosen whom;
  whom.cpfs = {d.vars.CPF};
  auto refused = run_print(t.s, built_kinds(), bad, whom);
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.status().code(), base::Code::INVALID);
}

}  // namespace
}  // namespace kardo::print
