/*
 * Tests write_pdf by building print text, either with Report or by hand, writing it to a PDF in a
 * scratch folder and checking the result with the pdfinfo, pdftotext and qpdf programs through
 * run_program. The helper tool fails the test on a launch error or a nonzero exit and returns
 * standard output. pdf_pages reads the page count from pdfinfo and also requires A4.
 * rightmost_word takes the largest xMax from pdftotext's bounding-box output. The cases cover
 * form-feed paging, wide lines, pitch bytes in mid-line, the row limit of a page and empty input.
 */
#include "print/pdf.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/codepage.h"
#include "print/destination.h"
#include "print/files.h"
#include "print/report.h"
#include "xbase/xbase_test_util.h"

namespace kardo::print {
namespace {

using base::operator""_cps;
using xbase::testing::ScratchDir;

std::string tool(const std::vector<std::string>& argv) {
  auto run = run_program(argv);
  EXPECT_TRUE(run.is_ok()) << argv[0];
  // On a failed launch this returns an empty string, so the caller's searches fail instead of
  // reading a missing result.
  if (!run) return "";
  EXPECT_EQ(run->exit_status, 0) << argv[0] << ": " << run->err;
  return run->out;
}

int pdf_pages(const std::string& pdf) {
  std::smatch m;
  std::string info = tool({"pdfinfo", pdf});
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  // Returns -1 when pdfinfo prints no "Pages:" line, which fails any page-count expectation.
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// The right edge of the rightmost word pdftotext finds on any page.
double rightmost_word(const std::string& pdf) {
  std::string html = tool({"pdftotext", "-bbox", pdf, "-"});
  // Starts at 0, so a PDF with no words yields 0 and fails the lower bound in
  // WideLinesStayInsideThePage.
  double right = 0;
  std::regex x_max("xMax=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), x_max); it != std::sregex_iterator(); ++it)
    right = std::max(right, std::stod((*it)[1]));
  return right;
}

TEST(Pdf, OnePageForEachFormFeedSeparatedPageAndTheTextComesBack) {
  ScratchDir dir;
  Report r;
  r.at(0, 0, "Nome: JOÃO DA SILVA"_cps);
  r.at(1, 6, "123.456.789-09");
  r.at(1, 44, "IMPOSTO DE RENDA - PESSOA FISICA");
  r.at(2, 0, "\xDA\xC4\xC4\xBF box");  // box corners and lines of code page 850
  r.at(0, 0, "SEGUNDA");               // a new page
  r.eject();
  r.at(5, 10, "TERCEIRA");
  r.eject();  // the last form feed makes no empty page
  r.finish();
  const std::string pdf = dir / "out.PDF";
  auto pages = write_pdf(r.text(), pdf);
  ASSERT_TRUE(pages.is_ok()) << pages.status().message();
  // The page count is checked three ways: the count write_pdf returns, the count pdfinfo reads and
  // count_pages on the source text.
  EXPECT_EQ(*pages, 3);
  EXPECT_EQ(pdf_pages(pdf), 3);
  EXPECT_EQ(count_pages(r.text()), 3);
  // Only qpdf's exit status matters here; tool fails the test when it is nonzero.
  tool({"qpdf", "--check", pdf});
  std::string text = tool({"pdftotext", "-layout", pdf, "-"});
  EXPECT_NE(text.find("Nome: JOÃO DA SILVA"), std::string::npos) << text;
  EXPECT_NE(text.find("IMPOSTO DE RENDA - PESSOA FISICA"), std::string::npos);
  // The code page 850 box bytes must come back as their Unicode box-drawing characters.
  EXPECT_NE(text.find("┌──┐ box"), std::string::npos) << text;
  EXPECT_NE(text.find("TERCEIRA"), std::string::npos);
}

TEST(Pdf, WideLinesStayInsideThePage) {
  ScratchDir dir;
  struct Case { std::string line; };
  const std::string condensed = std::string(STRING1) + std::string(117, 'x') + " 999.999.999,99" +
                                std::string(4, 'y') + std::string(STRING0);  // 136 columns condensed
  const std::string normal_long(110, 'n');                                  // normal pitch, too long
  const std::string very_long(200, 'v');                                    // longer than condensed
  for (const std::string& line : {condensed, normal_long, very_long}) {
    const std::string pdf = dir / "wide.PDF";
    ASSERT_TRUE(write_pdf(line + "\r\n", pdf).is_ok());
    // 595.28 points is the A4 width, so no word may end past the right edge of the page.
    EXPECT_LE(rightmost_word(pdf), 595.28) << line.size();
    EXPECT_GT(rightmost_word(pdf), 450) << line.size();  // drawn condensed, not shrunk to a corner
  }
}

TEST(Pdf, TextBeforeAFormFeedOrPitchByteKeepsItsPlace) {
  ScratchDir dir;
  const std::string pdf = dir / "mixed.PDF";
  // The literal is split after \x0F and \x0C because "c" and "d" are hex digits, and a hex escape
  // would otherwise swallow them.
  ASSERT_TRUE(write_pdf("antes\x0F" "condensado\x12 normal\x0C" "depois\r\n", pdf).is_ok());
  EXPECT_EQ(pdf_pages(pdf), 2);
  std::string text = tool({"pdftotext", "-layout", pdf, "-"});
  EXPECT_NE(text.find("antes"), std::string::npos) << text;
  EXPECT_NE(text.find("condensado"), std::string::npos);
  // pdftotext separates pages with a form feed, so these positions show that "antes" landed on
  // page 1 and "depois" on page 2.
  EXPECT_LT(text.find("antes"), text.find("\x0C"));
  EXPECT_GT(text.find("depois"), text.find("\x0C"));
}

TEST(Pdf, APageReachingRow64ContinuesOnTheNext) {
  ScratchDir dir;
  struct Case { int rows; bool form_feed_after; int pages; };
  // The expected counts show that 64 rows still fit one page while 65 spill onto a second;
  // form_feed_after adds the "fim" page, so 64 rows plus a form feed gives 1 + 1 = 2 pages and 70
  // rows gives 2 + 1 = 3.
  for (const Case& c : {Case{63, true, 1}, Case{64, true, 1}, Case{65, false, 2}, Case{70, true, 2},
                        Case{64, false, 1}}) {
    std::string text;
    for (int i = 0; i < c.rows; ++i) text += "linha " + std::to_string(i) + "\r\n";
    if (c.form_feed_after) text += "\x0C" "fim\r\n";
    const std::string pdf = dir / "rows.PDF";
    auto pages = write_pdf(text, pdf);
    ASSERT_TRUE(pages.is_ok());
    const int expected = c.pages + (c.form_feed_after ? 1 : 0);
    EXPECT_EQ(*pages, expected) << c.rows;
    EXPECT_EQ(pdf_pages(pdf), expected) << c.rows;
  }
}

TEST(Pdf, AnEmptyFileIsRefused) {
  ScratchDir dir;
  // A lone form feed counts as empty too, since it leaves no text on any page.
  for (const std::string& text : {std::string(), std::string("\x0C")}) {
    auto pages = write_pdf(text, dir / "empty.PDF");
    ASSERT_FALSE(pages.is_ok());
    EXPECT_EQ(pages.status().message(), "Arquivo de impressão vazio!"_cps);
  }
}

}  // namespace
}  // namespace kardo::print
