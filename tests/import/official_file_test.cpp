#include "import/official_file.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "import/fixture.h"

using namespace kardo;
using namespace kardo::base::literals;
using import::FieldErrors;
using import::FileKind;
using import::Record;
using import::testing::DecFile;

TEST(AjusCar, LettersOfTheOfficialFilesAndTheRestThroughTheTable) {
  struct Case {
    unsigned char in;
    std::string_view out;
  } cases[] = {
      {0xE3, "ã"_cp}, {0xF5, "õ"_cp}, {0xE1, "á"_cp}, {0xE7, "ç"_cp}, {0xC7, "Ç"_cp}, {0xC9, "É"_cp},
      {0xC1, "A"},    {0xC3, "A"},    {0xD5, "O"},    {0xCA, "E"},     // capitals kept plain, as names are
      {0xBA, "º"_cp}, {0xAA, "ª"_cp}, {0xE8, "è"_cp}, {0xF1, "ñ"_cp}, {'a', "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(import::AJUS_CAR(std::string(1, char(c.in))), std::string(c.out)) << "byte " << int(c.in);
}

TEST(OfficialRecord, AmountsDatesAndShortLines) {
  Record r("21" + std::string(11, ' ') + "0000000123456" + "-000000000050" + "             " + "00012a4567890" +
               "31122018" + "00000000" + "31022018" + "000001234",
           7);
  FieldErrors e;
  EXPECT_EQ(r.amount(14, 26, e), base::Decimal::of(123456, 2));
  EXPECT_EQ(r.amount(27, 39, e), base::Decimal::of(-50, 2));
  EXPECT_EQ(r.amount(40, 52, e), base::Decimal());  // blank
  EXPECT_EQ(r.amount(14, 26, e, 4), base::Decimal::of(123456, 4));
  EXPECT_EQ(r.date(66, e), base::Date(2018, 12, 31));
  EXPECT_TRUE(r.date(74, e).empty());
  EXPECT_FALSE(e.any());
  EXPECT_EQ(r.raw(200, 203), "    ");             // past the end of the line
  EXPECT_EQ(r.amount(500, 512, e), base::Decimal());
  EXPECT_FALSE(e.any());

  r.amount(53, 65, e);  // a letter inside an amount
  r.date(82, e);        // 31/02: the first error is the one reported
  ASSERT_TRUE(e.any());
  EXPECT_EQ(e.describe(), "line 7 record 21 columns 53-65: not an amount: '00012a4567890'");
  FieldErrors d;
  r.date(82, d);
  EXPECT_EQ(d.describe(), "line 7 record 21 columns 82-89: not a date: '31022018'");
}

TEST(OfficialFile, RefusedWholeWithTheLineNamed) {
  DecFile ok;
  ok.identification("12345678909", "José");
  std::string good = ok.bytes();
  DecFile cut = ok;
  cut.t9 = false;
  std::string utf8 = "IRPF    2019\r\n16" + std::string(11, '1') + "Jos\xC3\xA9\r\nT9\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // part of the refusal; empty: accepted
  } cases[] = {
      {"CR LF", good, ""},
      {"LF only", ok.bytes("\n"), ""},
      {"empty", "", "empty file"},
      {"cut short", cut.bytes(), "line 2: the file ends without its record T9"},
      {"binary", std::string("IRPF\0\x01\x02", 7) + "\r\nT9\r\n", "line 1: not a text file"},
      {"UTF-8", utf8, "line 2: the file was saved in UTF-8"},
      {"header only", "IRPF    2019\r\n", "no records after the header"},
  };
  for (const Case& c : cases) {
    auto f = import::parse_official_file(c.bytes, "A.DEC", FileKind::DECLARATION);
    if (!*c.message) {
      ASSERT_TRUE(f) << c.what << ": " << f.status().message();
      EXPECT_EQ(f->records.size(), 2u) << c.what;
      EXPECT_TRUE(f->has_t9);
      EXPECT_EQ(f->records[0].text(14, 66), "José"_cp) << c.what;
    } else {
      ASSERT_FALSE(f) << c.what;
      EXPECT_NE(f.status().message().find(c.message), std::string::npos) << c.what << ": " << f.status().message();
      EXPECT_EQ(f.status().message().rfind("A.DEC: ", 0), 0u) << c.what;
    }
  }
}
