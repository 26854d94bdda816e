// The value encoders and the transliteration of the declaration document.
#include "export/xml.h"

#include <gtest/gtest.h>

#include "base/codepage.h"

namespace kardo::exporter {
namespace {

using base::Date;
using base::Decimal;
using namespace base::literals;

// Parses a decimal literal and takes its value. The test literals are fixed, well-formed numbers.
Decimal D(const char* s) { return Decimal::parse(s).value(); }

// Every one of the 256 byte values must map to exactly one byte in 0x20 to 0x7E. That byte must
// not be one of the six characters that could close an attribute or start markup or an entity.
TEST(Convcar, EveryByteBecomesPrintableAsciiThatCannotBreakAnAttribute) {
  for (int b = 0; b < 256; ++b) {
    std::string out = CONVCAR(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(out.size(), 1u);
    unsigned char c = static_cast<unsigned char>(out[0]);
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    EXPECT_EQ(std::string("\"'<>&#").find(out[0]), std::string::npos) << "byte " << b;
  }
}

// The _cp literals are the source text in the program's code page. Accents drop to the base
// letter, and º and ª become o and a. & becomes e. Quotes, the apostrophe, # and control bytes
// such as tab become spaces, while <, > and _ become -. The length is kept, one byte in for one
// byte out.
TEST(Convcar, LettersBecomeTheirPlainLetters) {
  struct Case { std::string_view in; const char* out; } cases[] = {
      {"Conceição"_cp, "Conceicao"},
      {"ÔNIBUS Ò ÛMA ÈLE"_cp, "ONIBUS O UMA ELE"},
      {"Nº 1ª"_cp, "No 1a"},
      {"Peña Muñoz"_cp, "Pena Munoz"},
      {"ÁÉÍÓÚ áéíóú ÃÕ âêô àç Ç"_cp, "AEIOU aeiou AO aeo ac C"},
      {"A & B \"C\" <D> 'E' #1 x_y"_cp, "A e B  C  -D-  E   1 x-y"},
      {"a\tb\x01"_cp, "a b "},
  };
  for (const Case& c : cases) EXPECT_EQ(CONVCAR(c.in), c.out) << c.out;
}

// format_number gives nullopt when a value overflows its width: 1,000,000,000 for N, 1,000,000 for
// N1. Halves round away from zero, as with -0.005 to -0,01 and 2.5 to 3. NI and P6 use no thousand
// dots. P6 prints a zero as an empty string.
TEST(NumberEncoders, TableOfCases) {
  struct Case { NumberKind k; const char* v; std::optional<std::string> out; } cases[] = {
      {NumberKind::N, "0", "0,00"},
      {NumberKind::N, "0.004", "0,00"},
      {NumberKind::N, "1234.5", "1.234,50"},
      {NumberKind::N, "-12", "-12,00"},
      {NumberKind::N, "1000", "1.000,00"},
      {NumberKind::N, "999999999.99", "999.999.999,99"},
      {NumberKind::N, "1000000000", std::nullopt},
      {NumberKind::N, "-0.005", "-0,01"},
      {NumberKind::N0, "0", "0"},
      {NumberKind::N0, "1234", "1.234"},
      {NumberKind::N0, "2.5", "3"},
      {NumberKind::N0, "-1000", "-1.000"},
      {NumberKind::N1, "0", "0"},
      {NumberKind::N1, "12", "12,0"},
      {NumberKind::N1, "1034.5", "1.034,5"},
      {NumberKind::N1, "1000", "1.000,0"},
      {NumberKind::N1, "999999.9", "999.999,9"},
      {NumberKind::N1, "1000000", std::nullopt},
      {NumberKind::NI, "0", "0"},
      {NumberKind::NI, "1234567", "1234567"},
      {NumberKind::NI, "-3", "-3"},
      {NumberKind::P6, "0", ""},
      {NumberKind::P6, "12.3456785", "12,345679"},
      {NumberKind::P6, "100", "100,000000"},
      {NumberKind::P6, "1500.25", "1500,250000"},
      {NumberKind::P7, "27.5", "27,500000"},
      {NumberKind::P7, "0.0000001", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(D(c.v), c.k), c.out) << c.v;
}

// The expected attribute string shows what each writer does. T transliterates and trims, and S
// transliterates and escapes &, <, > and ". C lays out a CPF, padding short or empty input with
// spaces in the dotted mask. D writes dd/mm/yyyy, or spaces for an empty date, and DS writes "/
// /". M2 pads a month to two digits and gives blank input as empty.
TEST(TextEncoders, TableOfCases) {
  XmlWriter w;
  w.open("x");
  w.T("t", "  Conceição & Filhos  "_cp);
  w.T("te", "");
  w.S("s", " A&B <c> \"d\" "_cp);
  w.S("sn", "São"_cp);
  w.C("c", "12345678901");
  w.C("ce", "");
  w.C("cs", "123");
  w.C("cp", "123.456.789-01    ");
  w.D("d", Date(2018, 3, 5));
  w.D("de", Date());
  w.DS("ds", Date());
  w.M2("m1", "3");
  w.M2("m2", "03");
  w.M2("m3", "11");
  w.M2("m4", "  ");
  w.L("l", " ", Close::SELF);
  EXPECT_EQ(w.text(),
            "<x t=\"Conceicao e Filhos\" te=\"\" s=\"A&amp;B &lt;c&gt; &quot;d&quot;\" sn=\"Sao\""
            " c=\"123.456.789-01\" ce=\".   .   -\" cs=\"123.   .   -\" cp=\"123.456.789-01\""
            " d=\"05/03/2018\" de=\"  /  /    \" ds=\"/  /\" m1=\"03\" m2=\"03\" m3=\"11\" m4=\"\" l=\" \"/>");
  EXPECT_TRUE(w.status());
}

// A value too large for its field sets DOES_NOT_FIT, with a message naming element.attribute. No
// asterisk filler goes into the text.
TEST(XmlWriter, ValueTooLargeIsAnErrorNamingTheField) {
  XmlWriter w;
  w.open("bens");
  w.N("totalExercicioAtual", D("1234567890"), Close::OPEN);
  ASSERT_FALSE(w.status());
  EXPECT_EQ(w.status().code(), base::Code::DOES_NOT_FIT);
  EXPECT_NE(w.status().message().find("bens.totalExercicioAtual"), std::string::npos);
  EXPECT_EQ(w.text().find('*'), std::string::npos);
}

}  // namespace
}  // namespace kardo::exporter
