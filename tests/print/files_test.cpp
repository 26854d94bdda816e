/*
 * Tests for the names and contents of print files. They cover per-terminal file names, cleaning
 * names that come from data or typing, group files of quoted taxpayer numbers with CRLF endings,
 * and tidying pages split by form feeds.
 */
#include "print/files.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "xbase/xbase_test_util.h"

namespace kardo::print {
namespace {

using base::operator""_cps;
using xbase::testing::ScratchDir;

// Only the last path component loses its extension. "/a.b/NAO" shows that a dot in a directory is
// not treated as one.
TEST(PrintFiles, NamesCarryTheTerminal) {
  EXPECT_EQ(print_file_name("07"), "NAO-DOS07.TXT");
  EXPECT_EQ(provisional_file_name("07"), "PROV-DOS07.TXT");
  EXPECT_EQ(pdf_path_for("/work dir/NAO-DOS07.TXT"), "/work dir/NAO-DOS07.PDF");
  EXPECT_EQ(pdf_path_for("/a.b/NAO"), "/a.b/NAO.PDF");
}

TEST(PrintFiles, NamesFromDataOrTypingAreSafe) {
  struct Case { std::string in, out; };
  // Accents fold to ASCII, separators and control bytes become '_', and leading dots go. A name of
  // only dots and blanks becomes empty, so "../../etc/passwd" turns into ".._.._etc_passwd" and
  // then "_.._etc_passwd".
  const Case cases[] = {
      {"Clientes São João"_cps, "Clientes Sao Joao"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {"..", ""},
      {" . ", ""},
      {"x\x01y\x7f", "x_y_"},
      {".hidden", "hidden"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
  // The taxpayer number comes first, so the dots of "../X" are no longer leading and stay.
  EXPECT_EQ(taxpayer_copy_name("12345678909", "  JOSÉ DA SILVA / FILHO "_cps), "12345678909JOSE FILHO.TXT");
  EXPECT_EQ(taxpayer_copy_name("12345678909", "../X"), "12345678909.._X.TXT");
  // A group name that cleans to empty is refused. A trailing slash on the directory is not
  // doubled.
  EXPECT_FALSE(group_path("/d", "..").is_ok());
  EXPECT_EQ(*group_path("/d/", "Grupo/1"), "/d/Grupo_1.grp");
}

TEST(PrintFiles, GroupFileRoundTripAndForeignLines) {
  ScratchDir dir;
  const std::string path = dir.path() + "/g.grp";
  ASSERT_TRUE(write_group(path, {"12345678909", "98765432100"}));
  EXPECT_EQ(*read_file(path), "\"12345678909\"\r\n\"98765432100\"\r\n");
  // The foreign lines "lixo" and the short "123" are skipped. The unquoted number ended by a bare
  // LF is still read.
  ASSERT_TRUE(write_file(path, "\"12345678909\"\r\nlixo\r\n\"123\"\r\n98765432100\n"));
  EXPECT_EQ(*read_group(path), (std::vector<std::string>{"12345678909", "98765432100"}));
  EXPECT_EQ(read_group(dir.path() + "/none.grp").status().code(), base::Code::NOT_FOUND);
  EXPECT_EQ(group_not_found_message(), "Grupo não encontrado!"_cps);
}

TEST(PrintFiles, TrailingFormFeedAndPageCount) {
  struct Case { std::string in, tidy; int pages; };
  // Only one final form feed is dropped, even when line ends, a blank and a 0x1A byte follow it.
  // Pages counted: "a\x0Cb" has content after its feed, so 2; "" has none, so 0.
  const Case cases[] = {
      {"a\r\n\x0C", "a\r\n", 1},
      {"a\r\n\x0C\r\n \x1A", "a\r\n\r\n \x1A", 1},
      {"a\r\n\x0C" "b\r\n\x0C", "a\r\n\x0C" "b\r\n", 2},
      {"a\x0C" "b", "a\x0C" "b", 2},
      {"a\r\n\x0C\x0C", "a\r\n\x0C", 2},  // only the last one goes: the page before it was asked for
      {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    drop_trailing_form_feed(t);
    EXPECT_EQ(t, c.tidy);
    EXPECT_EQ(count_pages(c.in), c.pages);
  }
}

}  // namespace
}  // namespace kardo::print
