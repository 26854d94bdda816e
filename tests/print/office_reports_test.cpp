/*
 * Tests the office reports printed through run_print: the fee calculation, the register filters
 * and six sort orders, the per-terminal temporary index, address labels, income statements, disc
 * labels, the values-to-charge list, special notes and the usage report. Office builds a scratch
 * folder of demo declarations and rewrites their register rows one at a time through slot 9.
 * settings() turns a kind, a selection and string options into RunSettings for run_text, which
 * runs the print and returns the text of the file it wrote. Output is checked at fixed columns, by
 * exact substrings, or against golden files once cpfs_marked has replaced the demo CPFs, so layout
 * changes need these expectations updated.
 */
#include "print/office_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/codepage.h"
#include "base/routines.h"
#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "print/fees.h"
#include "print/files.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/records.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::print {
namespace {

using base::Decimal;
using base::operator""_cps;
using store::testing::ScratchDir;
using store::testing::Terminal;

// Parses with no check, so it is only given well-formed constants.
Decimal dec(const char* s) { return *Decimal::parse(s); }

TEST(OfficeFee, TimeSizeMinimumAndNotMade) {
  store::define::Record office;
  // Rates used by every case: 4.00 per minute of work, 3.00 per thousand bytes, and a 120.00
  // minimum.
  office.VAL_SEG = dec("4.00");
  office.VAL_BYTE = dec("3.00");
  office.VAL_MIN = dec("120.00");
  struct Case {
    long long seconds, bytes;
    const char *time, *size, *computed;
    bool made;
  } cases[] = {
      {300, 10000, "20.00", "30.00", "120.00", true},    // 50.00 is below the minimum
      {0, 10000, "0.00", "30.00", "0.00", false},        // no working time: not made, nothing charged
      {3600, 50000, "240.00", "150.00", "390.00", true}, // above the minimum
      {61, 1001, "4.06", "3.00", "120.00", true},        // 4.0666… and 3.003 truncated to cents
  };
  // The cases cover a total under the minimum, no working time, a total over the minimum, and
  // truncation. 61 s give 4.0666… and 1001 bytes give 3.003, which are cut to 4.06 and 3.00 rather
  // than rounded.
  for (const Case& c : cases) {
    const OfficeFee f = office_fee(c.seconds, c.bytes, office);
    EXPECT_EQ(f.time_fee, dec(c.time)) << c.seconds;
    EXPECT_EQ(f.size_fee, dec(c.size)) << c.seconds;
    EXPECT_EQ(f.computed, dec(c.computed)) << c.seconds;
    EXPECT_EQ(f.made, c.made) << c.seconds;
  }
  // A zero minimum leaves the plain sum: 3661 s give 244.06 and 1999 bytes give 5.997, cut to
  // 5.99.
  office.VAL_MIN = Decimal();
  EXPECT_EQ(office_fee(3661, 1999, office).computed, dec("244.06") + dec("5.99"));
  // 90061 s is one day of 86400 s plus 3661 s, shown as days, hours and minutes.
  EXPECT_EQ(base::SEG_HOR_2(90061), "01D01h01m");
}

TEST(RegisterFilters, StatusRangeAndTax) {
  struct Case {
    int status;
    const char* tax;
    std::optional<StatusRange> range;
    int filter;
    bool passes;
  } cases[] = {
      {5, "0", std::nullopt, ANY_TAX, true},     {5, "-10.00", std::nullopt, REFUND, true},
      {5, "10.00", std::nullopt, REFUND, false}, {5, "0", std::nullopt, REFUND, false},
      {5, "0", std::nullopt, EXEMPT, true},      {5, "0.01", std::nullopt, EXEMPT, false},
      {5, "0.01", std::nullopt, TAX_DUE, true},  {5, "-0.01", std::nullopt, TAX_DUE, false},
      {3, "0", StatusRange{3, 7}, ANY_TAX, true}, {7, "0", StatusRange{3, 7}, ANY_TAX, true},
      {2, "0", StatusRange{3, 7}, ANY_TAX, false}, {8, "0", StatusRange{3, 7}, ANY_TAX, false},
      {4, "-1", StatusRange{4, 4}, REFUND, true}, {4, "1", StatusRange{4, 4}, REFUND, false},
  };
  // REFUND passes only a negative tax, EXEMPT only zero and TAX_DUE only a positive tax. A status
  // range includes both of its ends, and no range accepts every status.
  for (const Case& c : cases)
    EXPECT_EQ(passes_filters(c.status, dec(c.tax), c.range, c.filter), c.passes) << c.status << " " << c.tax;
}

// A folder of demo declarations whose register rows are then set as each test needs.
struct Office {
  ScratchDir dir;
  std::vector<std::string> cpfs;  // in the order made

  // Saves count demo declarations through one terminal, with the loop index as the demo's second
  // argument, and records the CPFs in that order.
  explicit Office(int count) {
    Terminal t(dir.path());
    for (int i = 0; i < count; ++i) {
      decl::Declaration d = decl::make_demo_declaration(31, uint32_t(i));
      d.vars.IMPRE = " ";
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      cpfs.push_back(d.vars.CPF);
    }
  }
  // Changes register fields of one taxpayer.
  void set(const std::string& cpf, const std::function<void(store::imp09::Record&)>& change) {
    // Opens a fresh terminal for each change and closes table 9 afterwards, so the change is
    // written out before the next terminal or report reads it. Order 1 is used to seek by CPF, and
    // the test stops if the CPF is not found.
    Terminal t(dir.path());
    ASSERT_TRUE(store::ABERTURA(t.s, 9, true));
    xbase::Table& reg = *t.s.table(9);
    reg.set_order(1);
    ASSERT_TRUE(reg.seek(cpf) && reg.found());
    store::imp09::Record r;
    ASSERT_TRUE(store::read_record(reg, r));
    change(r);
    ASSERT_TRUE(store::write_record(reg, r));
    ASSERT_TRUE(reg.close());
  }
  void name(const std::string& cpf, std::string name) {
    set(cpf, [&](store::imp09::Record& r) { r.NOMECONTR = base::PADR(name, 53); });
  }
};

// sel packs the kind, the sheet or model number, a fixed 1, and the selection (ALL or INDIVIDUAL).
// The sheet defaults to 1.
RunSettings settings(int kind, int quecon, std::map<std::string, std::string> options = {}, int sheet = 1) {
  RunSettings r;
  r.sel = {kind, sheet, 1, quecon};
  r.options = std::move(options);
  return r;
}

// After recording a failure it returns an empty string, so callers' checks fail on the text
// instead of dereferencing a failed result.
std::string run_text(Terminal& t, const RunSettings& r, const Chosen& whom = {}) {
  auto run = run_print(t.s, built_kinds(), r, whom);
  EXPECT_TRUE(run.is_ok()) << run.status().message();
  if (!run) return {};
  return *read_file(run->file);
}

// The CPFs of the summary rows (column 38) in the order printed.
std::vector<std::string> listed(const std::string& text) {
  std::vector<std::string> out;
  // The masked CPF of a summary row follows the first 38 characters of its line. The punctuation
  // is stripped so the results compare with the stored CPFs.
  std::regex row("\n.{38}(\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
    std::string d = (*it)[1].str();
    d.erase(std::remove_if(d.begin(), d.end(), [](char c) { return c == '.' || c == '-'; }), d.end());
    out.push_back(d);
  }
  return out;
}

// Five taxpayers with distinct names, statuses, birth dates, taxes and fees; the index of each
// in `c` is the expected position in each order.
struct RegisterOffice : Office {
  // Names sort as ANA, BRUNO, CARLOS, DORA, EVA. Statuses 1 to 5 give that same order. Months,
  // taxes and fees are all distinct, so every order is strict.
  RegisterOffice() : Office(5) {
    const char* names[] = {"DORA", "BRUNO", "EVA", "ANA", "CARLOS"};
    const int status[] = {4, 2, 5, 1, 3};
    const unsigned month[] = {7, 2, 11, 5, 3};
    const char* tax[] = {"50.00", "-20.00", "0", "-300.00", "900.00"};
    const char* fee[] = {"10.00", "500.00", "300.00", "200.00", "0"};
    for (size_t i = 0; i < 5; ++i)
      set(cpfs[i], [&](store::imp09::Record& r) {
        r.NOMECONTR = base::PADR(names[i], 53);
        r.ESTATUS = status[i];
        r.NASCIMENTO = base::Date(1970, month[i], 1);
        r.IMPPGRE = dec(tax[i]);
        r.VALOREC = dec(fee[i]);
        r.TELEFO = "33334444";
      });
  }
  // Maps expected positions to CPFs in the order they were made.
  std::vector<std::string> in(std::vector<int> idx) const {
    std::vector<std::string> out;
    for (int i : idx) out.push_back(cpfs[size_t(i)]);
    return out;
  }
};

TEST(RegisterReport, OrdersOneToSix) {
  RegisterOffice office;
  Terminal t(office.dir.path());
  std::vector<std::string> by_cpf = office.cpfs;
  std::sort(by_cpf.begin(), by_cpf.end());
  struct Case {
    std::string order;
    std::vector<std::string> expected;
  } cases[] = {
      {"1", by_cpf},
      {"2", office.in({3, 1, 4, 0, 2})},  // ANA BRUNO CARLOS DORA EVA
      {"3", office.in({3, 1, 4, 0, 2})},  // status 1 … 5
      {"4", office.in({1, 4, 3, 0, 2})},  // born in Feb, Mar, May, Jul, Nov
      {"5", office.in({3, 1, 2, 0, 4})},  // -300 -20 0 50 900
      {"6", office.in({4, 0, 3, 2, 1})},  // 0 10 200 300 500
  };
  for (const Case& c : cases) {
    const std::string text =
        run_text(t, settings(REGISTER, ALL, {{"order", c.order}, {"register", "summary"}}, 2));
    // Orders 4–6 print the complete list, whose entries carry the CPF at column 1.
    std::vector<std::string> got = listed(text);
    // The string comparison works because every order is a single digit. Orders 4 to 6 use the
    // complete list, where one leading character comes before the masked CPF.
    if (c.order >= "4") {
      got.clear();
      std::regex entry("\n.(\\d{3})\\.(\\d{3})\\.(\\d{3})-(\\d{2})");
      for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        got.push_back((*it)[1].str() + (*it)[2].str() + (*it)[3].str() + (*it)[4].str());
    }
    EXPECT_EQ(got, c.expected) << "order " << c.order;
    // No run may leave the temporary register index behind.
    EXPECT_FALSE(std::filesystem::exists(register_index_path(t.s))) << "order " << c.order;
  }
}

TEST(RegisterReport, FiltersHeaderTotalsAndNobody) {
  RegisterOffice office;
  Terminal t(office.dir.path());
  // Tax filter 3 keeps only refunds, which are ANA at -300 and BRUNO at -20, listed by name.
  std::string text =
      run_text(t, settings(REGISTER, ALL, {{"order", "2"}, {"register", "summary"}, {"tax", "3"}}, 2));
  EXPECT_EQ(listed(text), office.in({3, 1}));
  EXPECT_NE(text.find("RELACAO TOTAL/RESUMIDO DE PESSOAS NA PASTA "), std::string::npos);
  EXPECT_NE(text.find("INDEPENDENTE DO ESTATUS E COM DEVOLU\x80" "AO DO IMPOSTO"), std::string::npos);
  EXPECT_NE(text.find("Total de contribuintes....      2"), std::string::npos);

  // With this filter the complete list shows the refunds as Restituicao with their absolute value,
  // and has no Imp. devido line.
  text = run_text(t, settings(REGISTER, ALL, {{"order", "1"}, {"tax", "3"}}, 2));  // complete list
  EXPECT_NE(text.find("Restituicao     300,00"), std::string::npos) << text;
  EXPECT_NE(text.find("Restituicao      20,00"), std::string::npos);
  EXPECT_EQ(text.find("Imp. devido"), std::string::npos);

  // Statuses 2 to 4 keep BRUNO, CARLOS and DORA, printed in status order.
  text = run_text(t, settings(REGISTER, ALL, {{"order", "3"}, {"register", "summary"}, {"status", "2-4"}}, 2));
  EXPECT_EQ(listed(text), office.in({1, 4, 0}));
  EXPECT_NE(text.find("COM OS ESTATUS 02 ATE 04 E INDEPENDENTE DO IMPOSTO"), std::string::npos);

  text = run_text(t, settings(REGISTER, ALL, {{"order", "4"}, {"months", "3-7"}}, 2));
  EXPECT_NE(text.find("NASCIDAS ENTRE OS MESES DE MARCO E JULHO"), std::string::npos) << text.substr(0, 400);
  // Born in March, the month of the test clock.
  EXPECT_NE(text.find("Atencao! Aniversario nesse mes"), std::string::npos);

  // A filter that matches nobody gives a skipped outcome with the nobody message and zero pages,
  // not an error.
  auto run = run_print(t.s, built_kinds(), settings(REGISTER, ALL, {{"status", "90-99"}}, 2), {});
  ASSERT_TRUE(run.is_ok());
  ASSERT_EQ(run->outcomes.size(), 1u);
  EXPECT_EQ(run->outcomes[0].state, Outcome::SKIPPED);
  EXPECT_EQ(run->outcomes[0].reason, nobody_message());
  EXPECT_EQ(run->pages, 0);

  // Wrong options are refused before anything is printed.
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"order", "7"}, {"tax", "0"}, {"status", "5-3"}, {"months", "13"}, {"register", "short"}, {"labels", "1,2,3,60"}}) {
    std::map<std::string, std::string> options{{"order", "4"}};
    options[name] = value;
    run = run_print(t.s, built_kinds(), settings(REGISTER, ALL, options, 2), {});
    ASSERT_FALSE(run.is_ok()) << name;
    EXPECT_EQ(run.status().message().substr(0, name.size()), name);
  }
}

TEST(RegisterReport, TheTemporaryIndexIsPerTerminalAndGoneAfterEsc) {
  RegisterOffice office;
  Terminal t1(office.dir.path(), "01"), t7(office.dir.path(), "07");
  // The index file name carries the terminal number, so two terminals on one folder do not share
  // an index.
  EXPECT_NE(register_index_path(t1.s), register_index_path(t7.s));
  EXPECT_EQ(register_index_path(t7.s), office.dir.path() + "/IMPCAD07.CDX");
  // Escape is pressed during the run and the abandon prompt is answered yes. The call still
  // returns OK, marked cancelled, and the index must be removed on this path too.
  t1.op.press_escape_after(2);
  t1.op.answer("S");  // Abandona a impressão ? Sim
  auto run = run_print(t1.s, built_kinds(), settings(REGISTER, ALL, {{"order", "5"}}, 2), {});
  ASSERT_TRUE(run.is_ok()) << run.status().message();
  EXPECT_TRUE(run->cancelled);
  EXPECT_FALSE(std::filesystem::exists(register_index_path(t1.s)));
}

TEST(RegisterReport, AddressLabels) {
  Office office(2);
  // Address fields are padded to their widths. The label has to trim them, join the street parts
  // with a comma before the number, and mask the CEP.
  office.set(office.cpfs[0], [](store::imp09::Record& r) {
    r.NOMECONTR = base::PADR("MARIA DA SILVA", 53);
    r.TIPOEND = base::PADR("RUA", 11), r.ENDERECO = base::PADR("DAS FLORES", 37), r.NUMERO = base::PADR("12", 6);
    r.COMPLEM = base::PADR("AP 3", 21), r.BAIRRO = base::PADR("CENTRO", 20);
    r.MUNICIPIO = base::PADR("CAMPINAS", 30), r.UF = "SP", r.CEP = "13010100 ";
  });
  Terminal t(office.dir.path());
  RunSettings r = settings(REGISTER, INDIVIDUAL, {{"labels", "2,1,7,60"}}, 1);
  // The exact bytes are compared, including the leading control byte and the trailing blank lines.
  const std::string text = run_text(t, r, {{office.cpfs[0]}, false, ""});
  EXPECT_EQ(text, "\r\n\x12  MARIA DA SILVA\r\n   RUA DAS FLORES,12 AP 3\r\n   CENTRO\r\n   CAMPINAS - SP\r\n"
                  "   13010-100\r\n\r\n\r\n");
}

// --- golden files ---------------------------------------------------------------------

std::string golden(const std::string& name) {
  // Reads a golden file from the source tree named by KARDO_SOURCE_DIR. A missing file gives an
  // empty string, which then fails the comparison.
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The CPFs shown replaced by marks of their width ("<CPF01.......>"), so a golden file does not
// depend on the demo folder's numbers.
std::string cpfs_marked(std::string text, const std::vector<std::string>& cpfs) {
  for (size_t i = 0; i < cpfs.size(); ++i) {
    // Each mark is 14 characters, as wide as a masked CPF, so the columns in a golden file line up
    // with the real output.
    const std::string shown = base::Mask::parse("@R 999.999.999-99").format(cpfs[i]);
    char mark[40];
    std::snprintf(mark, sizeof mark, "<CPF%02zu.......>", i + 1);
    // Replaces every occurrence. Each search starts again from the beginning, which stops because
    // a mark can never contain a masked CPF.
    for (size_t at; (at = text.find(shown)) != std::string::npos;) text.replace(at, shown.size(), mark);
  }
  return text;
}

TEST(IncomeStatements, OnePagePerStatementAndTheMissingFile) {
  Office office(2);
  Terminal t(office.dir.path());
  // With no income statements stored, the single outcome fails with the first missing-file line as
  // its reason, and income_statements_exist agrees.
  auto run = run_print(t.s, built_kinds(), settings(INCOME_STATEMENT, ALL), {});
  ASSERT_TRUE(run.is_ok());
  ASSERT_EQ(run->outcomes.size(), 1u);
  EXPECT_EQ(run->outcomes[0].state, Outcome::FAILED);
  EXPECT_NE(run->outcomes[0].reason.find(income_statements_missing_lines()[0]), std::string::npos);
  EXPECT_FALSE(income_statements_exist(t.s));

  // Appends two statements for the same taxpayer from different sources. The slot is closed before
  // printing so the report reads the written rows.
  ASSERT_TRUE(store::ABERTURA(t.s, 63, true));
  xbase::Table& f = *t.s.table(63);
  for (int i = 0; i < 2; ++i) {
    store::folhapg::Record s;
    s.CPF = office.cpfs[0];
    s.NOMECONTR = base::PADR("MARIA DA SILVA", 47);
    s.NOMEFONTE = base::PADR(i == 0 ? "PADARIA BOM PAO LTDA" : "ESCRITORIO MODELO SS", 40);
    s.CNPJFONTE = base::PADR("12.345.678/0001-95", 18);
    s.RENDIMENT = dec(i == 0 ? "48000.00" : "1234.56");
    s.PREVOFICA = dec("5280.00"), s.IRRETIDO = dec("1520.33"), s.DIARIAS = dec("300.00");
    s.OUTROS = base::PADR("BOLSA AUXILIO", 40), s.VALOUTRO = dec("150.00");
    s.DECIMO3RO = dec("4000.00"), s.COMPLENTA = base::PADR("PLANO DE SAUDE 2.400,00", 40);
    ASSERT_TRUE(f.append_blank() && store::write_record(f, s));
  }
  EXPECT_EQ(f.record_count(), 2u);
  t.s.close_slot(63);
  const std::string text =
      run_text(t, settings(INCOME_STATEMENT, INDIVIDUAL, {{"responsible", "JOSE CONTADOR"}}), {{office.cpfs[0]}, false, ""});
  // One page per statement: the two statements give two pages, and only the first page, up to its
  // form feed, is compared with the golden file.
  EXPECT_EQ(count_pages(text), 2);
  const std::string first = text.substr(0, text.find('\x0C'));
  EXPECT_EQ(cpfs_marked(first, {office.cpfs[0]}), golden("income_statement.txt"));
  EXPECT_NE(text.find("ESCRITORIO MODELO SS"), std::string::npos);
}

TEST(DiscLabels, ModelThreeElevenTaxpayersFiveRowsThenOne) {
  Office office(11);
  std::vector<std::string> sorted = office.cpfs;
  std::sort(sorted.begin(), sorted.end());
  // Names are numbered in sorted CPF order, the same order in which cpfs_marked numbers its marks.
  for (size_t i = 0; i < sorted.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Contribuinte numero %02zu", i + 1);
    office.name(sorted[i], name);
  }
  Terminal t(office.dir.path());
  const std::string text = run_text(t, settings(DISC_LABELS, ALL, {}, 3));
  // On model 3, eleven taxpayers fill two pages.
  EXPECT_EQ(count_pages(text), 2);
  EXPECT_EQ(cpfs_marked(text, sorted), golden("disc_labels_model3.txt"));
}

TEST(DiscLabels, OneTaxpayerFillsTheRowAndAListEndingInsideARowLeavesItBlank) {
  Office office(4);
  Terminal t(office.dir.path());
  // On model 4 one chosen taxpayer is repeated across the row, giving three CPFs and three pairs
  // of 25-column rules.
  std::string one = run_text(t, settings(DISC_LABELS, INDIVIDUAL, {}, 4), {{office.cpfs[0]}, false, ""});
  const std::string cpf = base::Mask::parse("@R 999.999.999-99").format(office.cpfs[0]);
  EXPECT_EQ(std::count(one.begin(), one.end(), '='), 3 * 2 * 25);
  size_t n = 0;
  for (size_t at = 0; (at = one.find(cpf, at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 3u);
  // Four taxpayers fill one row of three and one place of the next row. The two empty places print
  // no rules, so only four pairs are counted.
  std::string four = run_text(t, settings(DISC_LABELS, ALL, {}, 4));
  EXPECT_EQ(std::count(four.begin(), four.end(), '='), 4 * 2 * 25);  // 3 + 1, two blank places
  // Every line within 80 columns: the third name starts with its label.
  for (size_t at = 0, end; (end = four.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 80u) << four.substr(at, end - at);
  const std::string name_line = "--Nome" + std::string(19, '-');
  // The name line of a full row is three 25-column rules set two blanks apart, 79 columns in all.
  EXPECT_NE(four.find("\r\n" + name_line + "  " + name_line + "  " + name_line + "\r\n"), std::string::npos) << four;
}

TEST(ValuesToCharge, RowsTotalsAndAverages) {
  Office office(2);
  office.set(office.cpfs[0], [](store::imp09::Record& r) {
    // The first taxpayer's 300 s and 10000 bytes cost 20,00 + 30,00 = 50,00, raised to the 120,00
    // minimum, and 150,00 is charged. The second taxpayer has no working time, so it counts as not
    // made.
    r.TEM_USO = 300, r.TAM_USO = 10000, r.VALOREC = dec("150.00");
  });
  office.set(office.cpfs[1], [](store::imp09::Record& r) { r.TEM_USO = 0, r.TAM_USO = 2000, r.VALOREC = Decimal(); });
  Terminal t(office.dir.path());
  ASSERT_TRUE(store::load_define(t.s));
  // The rates are written to the office definition before the run, because the expected fees
  // depend on them.
  ASSERT_TRUE(store::update_define(t.s, [&](store::define::Record& d) {
    d.VAL_SEG = dec("4.00"), d.VAL_BYTE = dec("3.00"), d.VAL_MIN = dec("120.00");
  }));
  const std::string text = run_text(t, settings(FEES, ALL));
  const std::string cpf = base::Mask::parse("@R 999.999.999-99").format(office.cpfs[0]);
  const size_t row = text.find(" " + cpf);
  ASSERT_NE(row, std::string::npos);
  const std::string line = text.substr(row, text.find('\r', row) - row);
  // Columns 57 to 65 hold the time, columns 69 to 79 the time fee, and from column 103 come the
  // computed fee and the amount charged.
  EXPECT_EQ(line.substr(57, 9), "00D00h05m");
  EXPECT_EQ(line.substr(69, 11), "      20,00");
  EXPECT_EQ(line.substr(103), "       120,00        150,00");
  EXPECT_NE(text.find("Declaracoes:Feitas   1 Nao   1 Total   2   TOTAIS..."), std::string::npos) << text;
  EXPECT_NE(text.find("MEDIAS......."), std::string::npos);
}

TEST(ValuesToCharge, TotalsOfALargeOfficeAreNotCutToTheirMasks) {
  Office office(11);
  for (const std::string& cpf : office.cpfs)
    office.set(cpf, [](store::imp09::Record& r) { r.TEM_USO = 999999, r.TAM_USO = 999999; });
  Terminal t(office.dir.path());
  const std::string text = run_text(t, settings(FEES, ALL));
  const size_t at = text.find(" Declaracoes:Feitas");
  ASSERT_NE(at, std::string::npos);
  const std::string line = text.substr(at, text.find('\r', at) - at);
  // 127 days of work in all (SEG_HOR_2 alone would show 28), 10,999.989 kilobytes ending at
  // the column where the 9999.999 field ends.
  EXPECT_EQ(line.substr(0, 53), " Declaracoes:Feitas  11 Nao     Total  11   TOTAIS...");
  EXPECT_EQ(line.substr(57, 10), "127D07h33m");
  EXPECT_EQ(line.substr(79, 10), " 10999,989");
  EXPECT_EQ(text.find('*'), std::string::npos);
}

TEST(SpecialNotes, HeaderNotesAndTheStatusRange) {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  {
    Terminal t(dir.path());
    for (int i = 0; i < 3; ++i) {
      decl::Declaration d = decl::make_demo_declaration(31, uint32_t(i));
      // Statuses are 1, 2 and 3. The demo's own notes are cleared and only the first two taxpayers
      // get new notes, so the third has none.
      d.vars.ESTATUS = i + 1;
      d.IMP11.clear();
      if (i < 2)
        for (const char* text : {"Trazer recibos medicos", "Conferir informe do banco"}) {
          store::imp11::Record n;
          n.CPF = d.vars.CPF, n.OBSERV = base::PADR(text, 75);
          d.IMP11.push_back(n);
        }
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      cpfs.push_back(d.vars.CPF);
    }
  }
  Terminal t(dir.path());
  std::string text = run_text(t, settings(NOTES, ALL));
  // Two taxpayers with notes, a page each; the third has none.
  EXPECT_EQ(count_pages(text), 2);
  // The header line is checked whole, so the test clock's fixed moment is part of the expectation.
  EXPECT_NE(text.find("\x12----------  EXERCICIO 2019 ---  Ano-Calendario 2018 ----- 11/03/2019  10:00:00"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\n   Trazer recibos medicos\r\n   Conferir informe do banco\r\n----"), std::string::npos);
  EXPECT_NE(text.find("Term. 01"), std::string::npos);
  // Statuses 2 to 9 leave only one taxpayer with notes: the one with status 2.
  text = run_text(t, settings(NOTES, ALL, {{"status", "2-9"}}));
  EXPECT_EQ(count_pages(text), 1);
  EXPECT_NE(text.find(base::Mask::parse("@R 999.999.999-99").format(cpfs[1])), std::string::npos);
}

TEST(UsageReport, RecordsOfTheUserAndTheirTotalBeyondADay) {
  Office office(2);
  Terminal t(office.dir.path());
  ASSERT_TRUE(store::ABERTURA(t.s, 73));
  xbase::Table& log = *t.s.table(73);
  struct Row {
    const char* who;
    size_t taxpayer;
    const char *start, *end, *took;
  } rows[] = {{"ANA", 0, "08:00:00", "20:00:00", "12:00:00"},
              {"ana", 0, "08:00:00", "21:30:00", "13:30:00"},
              {"PEDRO", 0, "09:00:00", "09:10:00", "00:10:00"},
              {"PEDRO", 1, "09:00:00", "09:10:00", "00:10:00"}};
  for (const Row& r : rows) {
    store::usolog::Record u;
    // All rows fall on the same day. ANA and ana differ only in case, and PEDRO has one row for
    // each taxpayer.
    u.NOMEAG = base::PADR(r.who, 22), u.CPF = office.cpfs[r.taxpayer], u.DATAUSO = base::Date(2019, 3, 1);
    u.INIUSO = r.start, u.FIMUSO = r.end, u.TEMUSO = r.took;
    ASSERT_TRUE(log.append_blank() && store::write_record(log, u) && log.unlock());
  }
  t.s.close_slot(73);
  // The user filter ignores case and takes ANA's 12:00 and ana's 13:30, both for the first
  // taxpayer, while the heading shows the name in capitals.
  std::string text = run_text(t, settings(USER_REPORT, ALL, {{"user", "Ana"}}));
  EXPECT_NE(text.find("Relatorio do acesso as declaracoes feita por ANA\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("PEDRO"), std::string::npos);
  EXPECT_EQ(text.find(base::Mask::parse("@R 999.999.999-99").format(office.cpfs[1])), std::string::npos);
  // 25 h 30 min: the total is not taken modulo a day.
  EXPECT_NE(text.find(" Tempo Total 25:30:00"), std::string::npos);
  // Without a user, the totals are per taxpayer: the first gets 12:00 + 13:30 + 00:10 = 25:40, and
  // the second gets PEDRO's 00:10.
  text = run_text(t, settings(USER_REPORT, ALL));
  EXPECT_NE(text.find("feita por todos usuarios"), std::string::npos);
  EXPECT_NE(text.find(" Tempo Total 25:40:00"), std::string::npos);
  EXPECT_NE(text.find(" Tempo Total 00:10:00"), std::string::npos);
}

}  // namespace
}  // namespace kardo::print
