/*
 * Tests Report, the text page builder. at(row, col, ...) places text at zero-based byte positions,
 * say writes on the current row QLIN, and skip and eject move the head down. finish closes the
 * last row before text() or take() return the CRLF-terminated text. A row smaller than the current
 * one starts a new page with a form feed, and pages() counts only pages that received text.
 * Further cases cover pitch bytes, dividers per destination, masked amounts and dates, and the
 * PULA_PAG hooks.
 */
#include "print/report.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kardo::print {
namespace {

using base::Date;
using base::Decimal;

// finish must come before text() so that the current row gets its closing CRLF.
std::string finished(Report& r) {
  r.finish();
  return r.text();
}

TEST(Report, RowsAndColumnsAreZeroBasedBytesWithCrLf) {
  Report r;
  r.at(0, 6, "CPF");
  r.at(0, 0, "X");       // a smaller column overwrites
  r.at(0, 10, "ab");     // past the end pads with blanks
  r.at(3, 2, "next");    // rows 1 and 2 are empty lines
  r.say(8, "same row");  // QLIN is 3
  // Column 8 follows "  next", which is 6 bytes, so two blanks pad the gap before "same row".
  EXPECT_EQ(finished(r), "X     CPF ab\r\n\r\n\r\n  next  same row\r\n");
  EXPECT_EQ(r.pages(), 1);
}

TEST(Report, SmallerRowEndsThePageWithAFormFeed) {
  Report r;
  r.at(0, 0, "page one");
  r.at(2, 1, "last");
  r.at(1, 4, "page two");  // row 1 < row 2: new page, then one empty row
  EXPECT_EQ(r.QLIN(), 1);
  r.at(1, 0, "X");         // same row: no break
  // After the form feed, the new page begins with the empty row 0 as a bare "\r\n" before row 1.
  EXPECT_EQ(finished(r), "page one\r\n\r\n last\r\n\x0C\r\nX   page two\r\n");
  EXPECT_EQ(r.pages(), 2);
}

TEST(Report, EjectAfterAnEmptyMoveWritesOnlyTheRowsPassed) {
  Report r;
  r.at(0, 0, "a");
  r.skip(2);
  // Row 0 ends after "a" and row 1 is an empty line; row 2 holds nothing, so eject adds only the
  // form feed.
  r.at(r.QLIN(), 0, "");  // the head moves to row 2, nothing on it
  r.eject();
  EXPECT_EQ(r.text(), "a\r\n\r\n\x0C");
  EXPECT_EQ(r.pages(), 1);  // nothing on the new page yet
  r.at(0, 0, "b");
  EXPECT_EQ(r.pages(), 2);
}

TEST(Report, PitchBytesTakeAColumnLikeAnyByte) {
  Report r;
  r.at(0, 0, "");
  r.condensed();
  r.say(1, "CODIGO");
  r.normal();
  r.append("!");
  // Each pitch byte takes one column: \x0F sits at column 0, "CODIGO" starts at column 1 and "!"
  // follows \x12.
  EXPECT_EQ(finished(r), "\x0F" "CODIGO\x12!\r\n");
}

TEST(Report, DividersPerDestination) {
  struct Case { bool nao_dos; size_t d1, d2, d3; };
  // nao_dos true gives dividers of 80, 135 and 105 dashes; false gives 79, 132 and 105.
  for (const Case& c : {Case{true, 80, 135, 105}, Case{false, 79, 132, 105}}) {
    Dividers d = dividers_for(c.nao_dos);
    EXPECT_EQ(d.LIN_DIV1, std::string(c.d1, '-'));
    EXPECT_EQ(d.LIN_DIV2, std::string(c.d2, '-'));
    EXPECT_EQ(d.LIN_DIV3, std::string(c.d3, '-'));
    Report r({.NROLINHAS = 60, .nao_dos = c.nao_dos});
    EXPECT_EQ(r.dividers().LIN_DIV1.size(), c.d1);
  }
}

TEST(Report, AmountsAndDatesThroughMasks) {
  Report r;
  r.at(0, 0, *Decimal::parse("1234567.891"));
  // A zero amount prints as 14 blanks, the width of the default amount, as the expected text
  // shows.
  r.at(1, 0, Decimal{});  // blank when zero
  // The mask's six positions give " -5,00", which follows the two blanks of column 2.
  r.at(2, 2, *Decimal::parse("-5"), base::Mask::parse("@E 999.99"));
  r.at(3, 0, Date(2019, 4, 30));
  // An empty Date keeps its separators and blanks out the digits.
  r.at(4, 0, Date{});
  EXPECT_EQ(finished(r),
            "  1.234.567,89\r\n              \r\n   -5,00\r\n30/04/2019\r\n  /  /    \r\n");
}

TEST(Report, PulaPagClosesThePageOnlyWhenTheBlockDoesNotFit) {
  Report r({.NROLINHAS = 10, .nao_dos = true});
  std::vector<int> subtotals, headers;
  r.set_hooks({
      .before_break = [&](Report& rep, int mode) {
        subtotals.push_back(mode);
        rep.say(0, "SUBTOTAL");
        rep.skip();
      },
      .header = [&](Report& rep, int mode) {
        headers.push_back(mode);
        rep.at(0, 0, "HEADER");
        rep.at(1, 0, "COLUMNS");
        rep.skip();
      },
  });
  r.at(7, 0, "row 7");
  r.skip();
  EXPECT_FALSE(r.PULA_PAG(2, 3));  // 8 + 2 = 10 fits
  // At row 8, a block of 3 reaches row 11, past the 10 lines, so the page breaks: before_break
  // runs, then header, and both receive mode 3.
  EXPECT_TRUE(r.PULA_PAG(3, 3));
  EXPECT_EQ(subtotals, std::vector<int>{3});
  EXPECT_EQ(headers, std::vector<int>{3});
  // The header hook wrote rows 0 and 1 and then skipped, which leaves the head on row 2.
  EXPECT_EQ(r.QLIN(), 2);
  r.say(0, "item");
  std::string text = finished(r);
  EXPECT_EQ(text.substr(text.find("row 7")),
            "row 7\r\nSUBTOTAL\r\n\r\n\x0CHEADER\r\nCOLUMNS\r\nitem\r\n");
  // Only one form feed appears, so the writes made by the hooks caused no further breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x0C'), 1);
}

TEST(Report, TakeMovesTheTextOutAndKeepsThePosition) {
  Report r;
  r.at(0, 0, "one");
  r.eject();
  // take returns the text written so far and leaves the buffer empty, so the next check sees only
  // "two" onward.
  EXPECT_EQ(r.take(), "one\r\n\x0C");
  r.at(0, 0, "two");
  r.finish();
  r.at(r.QLIN(), 0, "three");  // finish moved the head to the next row
  EXPECT_EQ(finished(r), "two\r\nthree\r\n");
}

}  // namespace
}  // namespace kardo::print
