// The base helpers whose faults would spread furthest: code pages, STR/STRZERO, dates.
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/date.h"
#include "base/explain.h"
#include "base/xtext.h"

using namespace kardo::base;

namespace {
Decimal D(const char* s) { return Decimal::parse(s).value(); }
}  // namespace

TEST(CodePage, Cp850RoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = cp850_to_utf8(all);
  EXPECT_EQ(utf8_to_cp850(utf8), all);
  EXPECT_EQ(cp850_to_utf8("ATENÇÃO! CPF está incompleto."_cp), "ATENÇÃO! CPF está incompleto.");
  EXPECT_EQ(utf8_to_cp850("preço €"), "preço ?"_cp);  // the euro sign is not in code page 850
  EXPECT_EQ(utf8_to_cp850("a\xC3"), "a?");              // a cut sequence
}

// A UTF-8 literal shown without conversion is told; code page 850 texts, letters and bytes that
// only look like a lead byte are not.
TEST(CodePage, Utf8SequenceTold) {
  const struct {
    std::string text;
    bool told;
  } cases[] = {
      {"Avança", true},                              // the literal as written in the source
      {"Avan├ºa", true},                              // what the terminal showed of it
      {std::string("Avança"_cp), false},
      {std::string("│ São Paulo, ATENÇÃO │"_cp), false},
      {"plain ASCII", false},
      {"a\xC3", false},                              // a lead byte at the end
      {"\xC1\x80 \xF5\x80 \xC3" "A", false},       // no lead byte of a valid sequence, or no follower
      {"\xF4\x8F", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_utf8_sequence(c.text), c.told) << cp850_to_utf8(c.text);
}

TEST(CodePage, Cp1252PortugueseLettersBecomeCp850) {
  // In code page 1252 these letters sit at their Latin-1 code points.
  const std::u32string letters = U"áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇªº";
  std::string cp1252;
  for (char32_t u : letters) cp1252 += static_cast<char>(u);
  EXPECT_EQ(cp1252_to_cp850(cp1252), "áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇªº"_cp);
  EXPECT_EQ(cp1252_to_cp850("Jos\xE9 Concei\xE7\xE3o"), "José Conceição"_cp);
}

TEST(CodePage, Cp850ToAsciiAndCase) {
  EXPECT_EQ(cp850_to_ascii("AÇÃO é Ü ñ"_cp), "ACAO e U n");
  EXPECT_EQ(cp850_to_ascii("┌─┐│"_cp), "+-+|");
  EXPECT_EQ(UPPER("joão ç é ü"_cp), "JOÃO Ç É Ü"_cp);
  EXPECT_EQ(LOWER("JOÃO Ç"_cp), "joão ç"_cp);
}

// An engine failure reaches the operator in Portuguese, naming the table or index and what to
// do, with the engine's English detail last.
TEST(Explain, EngineFailuresInPortuguese) {
  struct Case { Code code; std::string message; std::vector<std::string> expect; } cases[] = {
      {Code::DAMAGED, "/dados/IMP0919.CDX: the index names record 40 beyond the end of the table (39 records); rebuild it",
       {"O índice IMP0919.CDX está danificado.",
        "Use \"Reindexar Dados\" do menu Opções (29) para refazer os índices."}},
      // Re-indexing cannot mend a table: the backup or support can.
      {Code::DAMAGED, "/dados/imp0119.dbf: header length 12 is shorter than its fields",
       {"A tabela IMP0119.DBF está danificada.", "Restaure a tabela com \"Recupera o Backup\" ou chame o suporte."}},
      {Code::DAMAGED, "/dados/IMP0119.DBT: memo block 7 beyond the end of the file",
       {"A tabela IMP0119.DBT está danificada.", "Restaure a tabela com \"Recupera o Backup\" ou chame o suporte."}},
      {Code::PATH_NOT_FOUND, "Pasta de destino /dados/outra/ não existe",
       {"A pasta indicada não existe.", "Confira o nome da pasta."}},
      {Code::PATH_NOT_FOUND, "/dados/outra/IMP0919.DBF: no such folder",
       {"Não foi encontrado(a) a tabela IMP0919.DBF.", "Confira a pasta indicada e a instalação."}},
      {Code::LOCKED, "/d/DEFINE.DBF: locked by another process",
       {"Outro terminal está usando a tabela DEFINE.DBF.", "Aguarde e tente novamente."}},
      {Code::NOT_FOUND, "no such thing", {"Não foi encontrado(a) uma tabela.", "Confira a pasta indicada e a instalação."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = explain(utf8_to_cp850("A declaração não pôde ser aberta."), Status(c.code, c.message));
    ASSERT_EQ(lines.size(), c.expect.size() + 2) << c.message;
    EXPECT_EQ(cp850_to_utf8(lines[0]), "A declaração não pôde ser aberta.");
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(cp850_to_utf8(lines[i + 1]), c.expect[i]) << c.message;
    EXPECT_EQ(lines.back(), "(" + c.message + ")");
  }
  EXPECT_EQ(explain("", Status()).size(), 0u);

  // Last year's tables are only read: said so, and re-indexing is never offered for them.
  struct LastYear { std::string message; std::string first; } last[] = {
      {"/ant/IMP0618.DBF: table header damaged: header length 674 beyond the end of the file",
       "A tabela IMP0618.DBF do ano anterior está danificada."},
      {"/ant/IMP0918.CDX: the index names record 40 beyond the end of the table", "O índice IMP0918.CDX do ano anterior está danificado."},
  };
  for (const LastYear& c : last) {
    std::vector<std::string> lines = explain("", Status(Code::DAMAGED, c.message), Tables::LAST_YEAR);
    ASSERT_EQ(lines.size(), 4u) << c.message;
    EXPECT_EQ(cp850_to_utf8(lines[0]), c.first);
    EXPECT_EQ(cp850_to_utf8(lines[1]), "As tabelas do ano anterior são apenas lidas, nunca alteradas.");
    EXPECT_EQ(cp850_to_utf8(lines[2]), "Restaure a pasta do ano anterior do seu backup ou chame o suporte.");
    for (const std::string& l : lines) EXPECT_EQ(l.find("Reindexar"), std::string::npos);
  }
}

TEST(XText, StrAndStrzero) {
  struct Case { const char* v; int w, d; const char* str; const char* zero; } cases[] = {
      {"1234.5", 10, 2, "   1234.50", "0001234.50"},
      {"-1.005", 6, 2, " -1.01", "-01.01"},  // half away from zero
      {"0.5", 3, 0, "  1", "001"},
      {"-0.001", 5, 2, " 0.00", "00.00"},   // no sign on a zero
      {"123456", 5, 0, "*****", "*****"},
      {"-5", 4, 0, "  -5", "-005"},
      {"-1234", 4, 0, "****", "****"},
      {"99.995", 5, 2, "*****", "*****"},   // rounds to 100.00
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STR(D(c.v), c.w, c.d), c.str) << c.v;
    EXPECT_EQ(STRZERO(D(c.v), c.w, c.d), c.zero) << c.v;
  }
  EXPECT_EQ(PADL("12345", 3), "345");
  EXPECT_EQ(SUBSTR("abc", 4), "");
  EXPECT_EQ(VAL("  -3.5xyz"), D("-3.5"));
}

TEST(Dates, ParseWindowAndRefusals) {
  struct Case { const char* text; int y; unsigned m, d; } good[] = {
      {"31/12/53", 1953, 12, 31}, {"31/12/1953", 1953, 12, 31}, {"01/01/00", 1900, 1, 1},
      {"29/02/2020", 2020, 2, 29}, {" 5/ 3/2018", 2018, 3, 5},
  };
  for (const Case& c : good) EXPECT_EQ(Date::parse(c.text), Date(c.y, c.m, c.d)) << c.text;
  for (const char* bad : {"29/02/2019", "31/04/2018", "32/01/2018", "00/01/2018", "15/13/2018",
                          "ab/12/2018", "31/12/953", "31122018",
                          // digit runs past an int: 2^32 + 2018 and 2^32 + 5 must not wrap into a date
                          "05/03/4294969314", "4294967301/03/2018", "05/03/212391357818"})
    EXPECT_FALSE(Date::parse(bad)) << bad;
  EXPECT_EQ(Date::parse("  /  /    "), Date());
  EXPECT_EQ(Date::parse(""), Date());
  EXPECT_EQ(Date::from_dtos("20181231"), Date(2018, 12, 31));
  EXPECT_FALSE(Date::from_dtos("20190229"));
  EXPECT_EQ(Date(2018, 12, 31).DTOS(), "20181231");
  EXPECT_EQ(Date(2019, 1, 2).DTOS(), "20190102");
  EXPECT_EQ(Date(953, 10, 9).DTOS(), "09531009");  // padded to four year digits
  EXPECT_EQ(Date(1953, 1, 2).DTOC(), "02/01/1953");
  EXPECT_EQ(Date().DTOS(), "        ");
}

TEST(Dates, CalendarAge) {
  struct Case { Date born, at; int age; } cases[] = {
      {Date(1953, 12, 31), Date(2018, 12, 31), 65},  // the birthday itself counts
      {Date(1953, 12, 31), Date(2018, 12, 30), 64},
      {Date(1952, 2, 29), Date(2019, 2, 28), 66},    // born 29 February, common year
      {Date(1952, 2, 29), Date(2019, 3, 1), 67},
      {Date(1952, 2, 29), Date(2020, 2, 29), 68},
      {Date(2000, 6, 15), Date(2000, 6, 15), 0},
      {Date(), Date(2018, 12, 31), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.born.age_at(c.at), c.age) << c.born.DTOC() << " " << c.at.DTOC();
}

TEST(Dates, Arithmetic) {
  EXPECT_EQ(days_between(Date(2018, 12, 31), Date(2019, 3, 1)), 60);
  EXPECT_EQ(days_between(Date(), Date(2019, 3, 1)), 0);
  EXPECT_EQ(Date(2020, 2, 10).month_end(), Date(2020, 2, 29));
  EXPECT_EQ(Date(2019, 2, 10).month_end(), Date(2019, 2, 28));
  EXPECT_EQ(Date(2019, 4, 30).DOW(), 3);  // a Tuesday
  EXPECT_EQ(Date(2018, 12, 31).plus_days(1), Date(2019, 1, 1));
}
