/*
 * Tests run_print, which prints the chosen taxpayers' declarations of one kind into a print file,
 * using a Kinds table of page functions. Office saves demo declarations into a scratch folder, and
 * Terminal opens a session on it. test_kinds supplies a page function that stamps page, copy and
 * CPF, so that pages_of can recover the printed order from the file. The cases check copies and
 * order, selection by QUECON mode, refusals, skips and failures, Esc cancellation, a table locked
 * by another process, file names per terminal, a declaration held open elsewhere and copies per
 * taxpayer.
 */
#include "print/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "print/files.h"
#include "store/abertura.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::print {
namespace {

using base::operator""_cps;
using store::testing::ScratchDir;
using store::testing::Terminal;

// A printout for the tests: each page says which page, copy and taxpayer it is.
Kinds test_kinds() {
  Kinds k;
  // Row 0 gets "PAGINA p VIA c", and row 1 gets the CPF followed by the right-trimmed name, which
  // is the layout the regex in pages_of expects.
  k.add(DECL_RECEITA, {"teste", [](PageJob& j) {
          j.report.at(0, 0, "PAGINA " + std::to_string(j.page) + " VIA " + std::to_string(j.copy));
          j.report.at(1, 0, j.d.vars.CPF + " " + std::string(base::RTRIM(j.d.vars.NOMECONTR)));
          return base::Status();
        }});
  return k;
}

// The "PAGINA p VIA c CPF" of every page of a print file, in order.
std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> out;
  // The CRLF between the two groups and the 11 digits tie each match to the first two rows of one
  // test page.
  std::regex page("PAGINA (\\d+) VIA (\\d+)\r\n(\\d{11})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), page); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + "/" + (*it)[2].str() + " " + (*it)[3].str());
  return out;
}

struct Office {
  ScratchDir dir;
  std::vector<decl::Declaration> ds;

  // `count` demo declarations saved; `marked` of them (from the first) carry the print mark.
  explicit Office(int count, int marked = 0) {
    Terminal t(dir.path());
    for (int i = 0; i < count; ++i) {
      decl::Declaration d = decl::make_demo_declaration(31, uint32_t(i));
      // The first `marked` declarations get "S" in IMPRE and the rest a blank; the SEVERAL case in
      // WhomToPrint expects exactly those.
      d.vars.IMPRE = i < marked ? "S" : " ";
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      ds.push_back(d);
    }
  }
  std::vector<std::string> cpfs() const {
    std::vector<std::string> out;
    for (const decl::Declaration& d : ds) out.push_back(d.vars.CPF);
    // Sorted because printing ALL without name order comes out in CPF order, as the expectations
    // in the tests show.
    std::sort(out.begin(), out.end());
    return out;
  }
};

Chosen only(std::vector<std::string> cpfs) {
  Chosen c;
  c.cpfs = std::move(cpfs);
  return c;
}
Chosen group_named(std::string name) {
  Chosen c;
  c.group = std::move(name);
  return c;
}
Chosen name_order() {
  Chosen c;
  c.name_order = true;
  return c;
}

RunSettings settings(int quecon, int quepag = 5, int copies = 1) {
  RunSettings r;
  r.sel = {DECL_RECEITA, 1, quepag, quecon};
  r.copies = copies;
  return r;
}

TEST(PrintRun, CopiesAreWholeSetsPerTaxpayerAndTheLastBreakIsDropped) {
  Office office(2);
  Terminal t(office.dir.path());
  auto run = run_print(t.s, test_kinds(), settings(ALL, 3, 2), {});
  ASSERT_TRUE(run.is_ok()) << run.status().message();
  const std::vector<std::string> cpfs = office.cpfs();
  // The expected order is taxpayer by CPF, then copy, then page, so each copy is a whole set: 2
  // taxpayers × 2 copies × 4 pages = 16.
  std::vector<std::string> expected;
  for (const std::string& cpf : cpfs)
    for (int copy = 1; copy <= 2; ++copy)
      for (int page = 1; page <= 4; ++page)
        expected.push_back(std::to_string(page) + "/" + std::to_string(copy) + " " + cpf);
  const std::string text = *read_file(run->file);
  EXPECT_EQ(pages_of(text), expected);
  EXPECT_EQ(run->pages, 16);
  EXPECT_EQ(count_pages(text), 16);
  // The form feed after the last page is dropped, so the file ends with the CRLF of its last row.
  EXPECT_NE(text.back(), '\x0C');
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  ASSERT_EQ(run->outcomes.size(), 2u);
  for (const Outcome& o : run->outcomes) {
    EXPECT_EQ(o.state, Outcome::PRINTED);
    EXPECT_EQ(o.pages, 8);
  }
  EXPECT_EQ(run->file, office.dir.path() + "/NAO-DOS01.TXT");
  EXPECT_EQ(t.s.table(9), nullptr);  // the tables are let go
}

TEST(PrintRun, WhomToPrint) {
  Office office(4, 2);
  std::vector<std::string> by_cpf = office.cpfs();
  std::vector<std::pair<std::string, std::string>> named;
  for (const decl::Declaration& d : office.ds) named.emplace_back(d.vars.NOMECONTR, d.vars.CPF);
  // Pairs sort by name and then by CPF, which gives the order expected when name_order is set.
  std::sort(named.begin(), named.end());
  std::vector<std::string> by_name;
  for (auto& [n, c] : named) by_name.push_back(c);
  std::vector<std::string> marked = {office.ds[0].vars.CPF, office.ds[1].vars.CPF};
  std::sort(marked.begin(), marked.end());

  Terminal t(office.dir.path());
  // The group holds one CPF from the office and one CPF with no declaration.
  ASSERT_TRUE(write_group(office.dir.path() + "/Meu Grupo.grp", {office.ds[3].vars.CPF, "11144477735"}));
  struct Case { int quecon; Chosen whom; std::vector<std::string> printed; };
  const Case cases[] = {
      {ALL, {}, by_cpf},
      {ALL, name_order(), by_name},
      {SEVERAL, {}, marked},
      {INDIVIDUAL, only({office.ds[2].vars.CPF, office.ds[0].vars.CPF}), {office.ds[2].vars.CPF, office.ds[0].vars.CPF}},
      {GROUP, group_named("Meu Grupo"), {office.ds[3].vars.CPF}},  // a CPF not in the folder is ignored
  };
  for (const Case& c : cases) {
    auto run = run_print(t.s, test_kinds(), settings(c.quecon), c.whom);
    ASSERT_TRUE(run.is_ok()) << run.status().message();
    std::vector<std::string> printed;
    // The last 11 characters of each "p/c CPF" entry are the CPF.
    for (const std::string& p : pages_of(*read_file(run->file))) printed.push_back(p.substr(p.size() - 11));
    EXPECT_EQ(printed, c.printed) << "QUECON " << c.quecon;
  }
}

TEST(PrintRun, RefusalsAndSkips) {
  Office office(1);
  Terminal t(office.dir.path());
  ASSERT_TRUE(write_file(office.dir.path() + "/NAO-DOS01.TXT", "anterior"));

  // An empty Kinds has no page function for DECL_RECEITA, so the run is refused before the
  // existing print file is touched.
  auto missing = run_print(t.s, Kinds{}, settings(ALL), {});
  ASSERT_FALSE(missing.is_ok());
  EXPECT_EQ(missing.status().message(), "Impressão não disponível nesta versão: IRenda modo Receita"_cps);
  EXPECT_EQ(*read_file(office.dir.path() + "/NAO-DOS01.TXT"), "anterior");  // nothing touched

  auto no_group = run_print(t.s, test_kinds(), settings(GROUP), group_named("Nenhum"));
  ASSERT_FALSE(no_group.is_ok());
  EXPECT_EQ(no_group.status().message(), "Grupo não encontrado!"_cps);

  // A CPF with no declaration is not an error: it is recorded as SKIPPED, with no pages.
  auto absent = run_print(t.s, test_kinds(), settings(INDIVIDUAL), only({"11144477735"}));
  ASSERT_TRUE(absent.is_ok());
  ASSERT_EQ(absent->outcomes.size(), 1u);
  EXPECT_EQ(absent->outcomes[0].state, Outcome::SKIPPED);
  EXPECT_EQ(absent->pages, 0);

  Kinds failing;
  // This page function writes a row and then fails, so the test can check that the partial page is
  // discarded.
  failing.add(DECL_RECEITA, {"falha", [](PageJob& j) {
                               j.report.at(0, 0, "meia pagina");
                               return base::Status(base::Code::INVALID, "pagina com defeito");
                             }});
  auto failed = run_print(t.s, failing, settings(ALL), {});
  ASSERT_TRUE(failed.is_ok());
  EXPECT_EQ(failed->outcomes[0].state, Outcome::FAILED);
  EXPECT_EQ(*read_file(failed->file), "");  // a taxpayer that failed leaves no half printout
}

TEST(PrintRun, EscBetweenTaxpayersStopsAndKeepsWhatWasWritten) {
  Office office(3);
  Terminal t(office.dir.path());
  // Esc is pressed after taxpayer index 0, and "S" confirms the question, so only the first
  // taxpayer's pages remain.
  t.op.press_escape_after(0);  // Esc after the first taxpayer
  t.op.answer("S");            // "Abandona a impressão ?"
  auto run = run_print(t.s, test_kinds(), settings(ALL), {});
  ASSERT_TRUE(run.is_ok());
  EXPECT_TRUE(run->cancelled);
  EXPECT_TRUE(t.op.showed("Abandona a impressão ?"_cps));
  EXPECT_EQ(run->printed(), 1);
  EXPECT_EQ(pages_of(*read_file(run->file)).size(), 1u);
}

TEST(PrintRun, ATableHeldElsewhereIsWaitedForUntilTheLimitThenReportedNotPrinted) {
  Office office(2);
  const std::string held = office.dir.path() + "/IMP0419.DBF";
  // The child process opens IMP0419.DBF exclusively and holds it until release; ready reports
  // whether the open succeeded.
  store::testing::OtherProcess holder([&](store::testing::OtherProcess::Child& c) {
    auto t = xbase::Table::open(xbase::Env::posix(), held, xbase::Share::EXCLUSIVE);
    c.ready(bool(t));
    c.until_released();
  });
  ASSERT_TRUE(holder.ready());
  Terminal t(office.dir.path());
  // The limit is cut to 2 seconds so the run waits on the lock only that long before each taxpayer
  // ends FAILED.
  t.s.wait_limit = std::chrono::seconds(2);
  auto run = run_print(t.s, test_kinds(), settings(INDIVIDUAL), only(office.cpfs()));
  ASSERT_TRUE(run.is_ok()) << run.status().message();
  ASSERT_EQ(run->outcomes.size(), 2u);
  for (const Outcome& o : run->outcomes) EXPECT_EQ(o.state, Outcome::FAILED) << o.key;
  EXPECT_EQ(run->pages, 0);
  EXPECT_EQ(holder.release(), 0);
}

TEST(PrintRun, TwoTerminalsEachGetTheirOwnFile) {
  Office office(2);
  // Two sessions on the same folder with terminal codes "01" and "02", so each run must pick a
  // different file.
  Terminal one(office.dir.path(), "01"), two(office.dir.path(), "02");
  auto a = run_print(one.s, test_kinds(), settings(INDIVIDUAL), only({office.ds[0].vars.CPF}));
  auto b = run_print(two.s, test_kinds(), settings(INDIVIDUAL), only({office.ds[1].vars.CPF}));
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  EXPECT_NE(a->file, b->file);
  EXPECT_EQ(pages_of(*read_file(a->file)), (std::vector<std::string>{"1/1 " + office.ds[0].vars.CPF}));
  EXPECT_EQ(pages_of(*read_file(b->file)), (std::vector<std::string>{"1/1 " + office.ds[1].vars.CPF}));
}

TEST(PrintRun, ADeclarationOpenElsewhereIsPrintedFromItsSavedTablesAndNothingIsWritten) {
  Office office(1);
  const std::string cpf = office.ds[0].vars.CPF;
  Terminal other(office.dir.path(), "05");
  decl::Declaration open;
  ASSERT_TRUE(decl::INIC_VAR(other.s, open, cpf, {}, {}));  // marked open on terminal 05
  // Closing the session's tables leaves the declaration marked open on terminal 05, so terminal 01
  // has to print from what was saved.
  other.s.close_all();
  // Comparing the taxpayer's rows before and after the run shows that printing wrote nothing back.
  auto before = decl::testing::taxpayer_rows(office.dir.path(), cpf, true, 13);
  Terminal t(office.dir.path(), "01");
  auto run = run_print(t.s, test_kinds(), settings(INDIVIDUAL), only({cpf}));
  ASSERT_TRUE(run.is_ok());
  EXPECT_EQ(run->printed(), 1);
  EXPECT_EQ(decl::testing::taxpayer_rows(office.dir.path(), cpf, true, 13), before);
}

TEST(PrintRun, PerTaxpayerCopiesAreNamedAfterTheTaxpayer) {
  Office office(1);
  Terminal t(office.dir.path());
  RunSettings s = settings(ALL);
  s.per_taxpayer_copy = true;
  auto run = run_print(t.s, test_kinds(), s, {});
  ASSERT_TRUE(run.is_ok());
  ASSERT_EQ(run->copies.size(), 1u);
  const std::string expected = office.dir.path() + "/" + taxpayer_copy_name(office.ds[0].vars.CPF, office.ds[0].vars.NOMECONTR);
  EXPECT_EQ(run->copies[0], expected);
  EXPECT_EQ(pages_of(*read_file(expected)), pages_of(*read_file(run->file)));
  // With per_taxpayer_copy set, no PROV-DOS01.TXT is left in the folder.
  EXPECT_FALSE(std::filesystem::exists(office.dir.path() + "/PROV-DOS01.TXT"));
}

}  // namespace
}  // namespace kardo::print
