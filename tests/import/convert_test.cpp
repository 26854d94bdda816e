/*
 * Tests FAZCONV, which turns an official declaration file, a receipt file or a carnê-leão export
 * into the rows and variables of a `decl::Declaration`. Each test builds a fixed-column file with
 * the `DecFile` fixture and renders it with `bytes()`. It parses that with `parse_official_file`,
 * then converts the result under a `ConvertInput` that sets the option, the year class, the
 * occupation lookup and the dollar rate. A scripted operator supplies answers to any questions
 * asked. The tests then check the declaration's tables and variables, and the `ConvertResult`'s
 * refusal, error text and notes.
 */
#include "import/convert.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "import/fixture.h"

using namespace kardo;
using namespace kardo::base::literals;
using base::Date;
using base::Decimal;
using import::testing::DecFile;
using import::testing::Line;

namespace {

// Parses a decimal literal and takes its value; it is used only with literals written in these
// tests.
Decimal D(const char* s) { return Decimal::parse(s).value(); }
// Text fields come back padded to their width, so comparisons drop the trailing blanks first.
std::string trim(std::string_view s) { return std::string(base::RTRIM(s)); }

const char* kCpf = "12345678909";

// The declaration and the result of one conversion. `op` takes `clock`, so `clock` must stay
// declared first: members are built in declaration order.
struct Converted {
  // The clock is fixed at 11 March 2019, 10:00:00, so any date the conversion takes from the clock
  // is the same on every run.
  base::FixedClock clock{Date(2019, 3, 11), 10, 0, 0};
  base::ScriptedOperator op{clock};
  decl::Declaration d;
  import::ConvertResult r;
};

// FAZCONV of `f` onto a new taxpayer; `answers` for the questions asked.
void convert(const DecFile& f, Converted& c, import::YearClass year = import::THIS_YEAR, int option = import::FULL,
             std::vector<std::string> answers = {}) {
  // Answers are queued before the conversion starts, so they are used in the order the questions
  // are asked.
  for (auto& a : answers) c.op.answer(a);
  // Resets the declaration's variables before they are filled from the file.
  decl::LIMPVAR(c.d.vars);
  auto file = import::parse_official_file(f.bytes(), "T.DEC", import::FileKind::DECLARATION);
  // A fatal assertion in this helper only returns from the helper, so the caller's later
  // expectations still run and fail on an empty result.
  ASSERT_TRUE(file) << file.status().message();
  import::ConvertInput in;
  in.option = option;
  in.year_class = year;
  // Only occupation code "255" has a name; any other code yields an empty string.
  in.occupation = [](const std::string& code) { return code == "255" ? std::string("Contador") : std::string(); };
  in.dollar_rate = D("3.8748");
  c.r = import::FAZCONV(*file, c.d, in, c.op);
}

// A file of the given year whose first record is the taxpayer's identification; later tests write
// into it through `records[0]`.
DecFile with_taxpayer(int year = 2019) {
  DecFile f(year);
  f.identification(kCpf, "Conceição Brandão");
  return f;
}

}  // namespace

TEST(Fazconv, IdentificationAndReceipts) {
  DecFile f = with_taxpayer();
  f.header.put(21, "1").put(124, "1234567890").put(165, "0000000000").put(204, "1111111111");
  f.records[0]
      .text_at(74, "RUA")
      .text_at(89, "das Acácias")
      .put(129, "120")
      .put(175, "01001-000")  // the postcode's last character is column 183
      .put(184, "7107")
      .text_at(188, "SÃO PAULO")
      .put(228, "SP")
      .put(233, "105")
      .put(348, "11")
      .date(361, 4, 5, 1970)
      .put(382, "255")
      .put(385, "11")
      .put(387, "3")
      .put(388, "S")
      .put(389, "S")
      .put(404, "001")
      .put(454, "S")
      .put(498, "32221111");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  const decl::Vars& v = c.d.vars;
  EXPECT_EQ(v.CPF, kCpf);
  EXPECT_EQ(trim(v.NOMECONTR), "Conceição Brandão"_cp);
  EXPECT_EQ(trim(v.ENDERECO), "das Acácias"_cp);
  // The postcode written at column 175 is nine characters, "01001-000", so it fills columns 175 to
  // 183.
  EXPECT_EQ(trim(v.CEP), "01001-000");
  EXPECT_EQ(trim(v.CODMUNI), "7107");
  EXPECT_EQ(trim(v.MUNICIPIO), "SAO PAULO");
  EXPECT_EQ(v.EBRASIL, "S");
  EXPECT_EQ(v.EXTERIOR, "N");
  // DDD and phone come back right-aligned with leading blanks, at 4 and 9 characters.
  EXPECT_EQ(v.DDDTEL, "  11");
  EXPECT_EQ(v.TELEFO, " 32221111");
  // `date(361, 4, 5, 1970)` is given as day, month, year, so it reads back as 4 May 1970.
  EXPECT_EQ(v.NASCIMENTO, Date(1970, 5, 4));
  EXPECT_EQ(trim(v.OCUPACAO), "Contador");
  EXPECT_EQ(v.QTD_QUOTA, Decimal(3));
  EXPECT_EQ(v.USAPADRAO, "N");
  EXPECT_EQ(v.RETIFICA, "S");
  EXPECT_EQ(v.DecSaida, "S");
  EXPECT_EQ(v.NRORECIBO, "123456789091");  // the rectified declaration's receipt
  EXPECT_EQ(v.RECIBOATU, "");              // all zeros: no receipt, not "000000000000"
  EXPECT_EQ(v.RECIBOANT.size(), 12u);
  EXPECT_EQ(v.TEMRURAL, "N");
  EXPECT_EQ(v.INDALERTA, Decimal(10));

  // Abroad is told by the country code, not by column 183.
  DecFile abroad = with_taxpayer();
  // "10001   1" puts a '1' in column 183 while the country code is 249, so the test shows that
  // EXTERIOR and EBRASIL follow the country code.
  abroad.records[0].put(175, "10001   1").put(233, "249");
  Converted a;
  convert(abroad, a);
  EXPECT_EQ(a.d.vars.EXTERIOR, "S");
  EXPECT_EQ(a.d.vars.EBRASIL, "N");
}

TEST(Fazconv, RefusalsChangeNothing) {
  // A file whose only added record is "17" is refused as a whole, with the layout message.
  DecFile no16;
  no16.add("17");
  Converted c;
  convert(no16, c);
  EXPECT_EQ(c.r.refusal, "Leiaute diferente do esperado.Não é possível converter"_cps);

  DecFile bad = with_taxpayer();
  bad.add("21").put(14, "11222333000181").put(88, "00000001x0000");
  Converted b;
  convert(bad, b);
  ASSERT_FALSE(b.r.ok());
  EXPECT_EQ(b.r.why(), "line 3 record 21 columns 88-100: not an amount: '00000001x0000'");
}

// Expects record 21 to open a payer line. The 84 and 88 records for the same CNPJ fill fields of
// that line while those fields are still empty. The second "0009" finds I1_15 already holding 700,
// so it starts line L[2]. Record 83 becomes a line of its own.
TEST(Fazconv, IncomeLinesByRecord) {
  DecFile f = with_taxpayer();
  f.add("21").put(14, "11222333000181").text_at(28, "Empresa Ltda").amount(88, "50000").amount(127, "4000.10")
      .date(140, 15, 1, 2018).amount(148, "100");
  f.add("32").put(14, "22233344405").put(25, "11222333000181").text_at(39, "Outra").amount(99, "1200");
  f.add("84").put(14, "T").put(26, "0009").put(30, "11222333000181").text_at(44, "Empresa Ltda").amount(104, "700");
  f.add("84").put(14, "T").put(26, "0001").put(30, "11222333000181").amount(104, "300");  // same payer: line reused
  f.add("84").put(14, "T").put(26, "0009").put(30, "11222333000181").amount(104, "5");    // field filled: new line
  f.add("88").put(14, "T").put(26, "0010").put(30, "11222333000181").amount(104, "80");
  f.add("83").put(14, "T").put(26, "0020").amount(30, "1500");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  const auto& L = c.d.IMP02;
  // Four lines: the payer from record 21, the individual from record 32, the extra line from the
  // second "0009", and the line from record 83.
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[0].I1_1, "J");
  EXPECT_EQ(trim(L[0].I1_3), "11.222.333/0001-81");
  EXPECT_EQ(L[0].I1_4, D("50000"));
  EXPECT_EQ(L[0].I1_5, D("4000.10"));
  EXPECT_EQ(L[0].DT_LC, Date(2018, 1, 15));
  EXPECT_EQ(L[0].I1_39, D("100"));
  // The payer's line takes its exempt and exclusively taxed values while their fields are free.
  EXPECT_EQ(L[0].I1_15, D("700"));
  EXPECT_EQ(L[0].I1_29, D("300"));
  EXPECT_EQ(L[0].I1_32, D("80"));
  EXPECT_EQ(L[1].I1_1, "D");
  EXPECT_EQ(L[1].I1_8, "22233344405");
  EXPECT_EQ(L[1].I1_4, D("1200"));
  EXPECT_EQ(L[2].I1_15, D("5"));
  EXPECT_EQ(L[3].I1_27, D("1500"));
  EXPECT_EQ(trim(L[3].I1_2), "Ganho na Bolsa menos 20 mil no mes");

  // A last-year file: the payer with 0.01, this-year-only records passed over.
  Converted last;
  DecFile ly = f;
  ly.header.put(9, "2018");
  // Header column 9 is set to 2018 and the last-year class is used. The payer's amounts then come
  // out as 0.01 or 0, and record 83 is passed over.
  convert(ly, last, import::LAST_YEAR);
  ASSERT_TRUE(last.r.ok());
  EXPECT_EQ(last.d.IMP02[0].I1_4, D("0.01"));
  EXPECT_EQ(last.d.IMP02[0].I1_5, D("0"));
  EXPECT_EQ(last.d.IMP02.size(), 3u);  // 21 (with its 84s and 88 at 0.01), 32, the second 84; no 83
  EXPECT_EQ(last.d.IMP02[0].I1_15, D("0.01"));
}

TEST(Fazconv, DependantAgeBoundaries) {
  struct Case {
    int code;
    Date born;
    const char* answer;  // the question's answer, "" when none is asked
    bool kept;
  } cases[] = {
      {21, Date(1995, 12, 31), "S", false}, {21, Date(1995, 12, 31), "N", true}, {21, Date(1996, 1, 1), "", true},
      {24, Date(1995, 12, 31), "S", false}, {41, Date(1995, 12, 31), "", false}, {41, Date(1996, 1, 1), "", true},
      {22, Date(1992, 12, 31), "", false},  {22, Date(1993, 1, 1), "", true},    {25, Date(1992, 6, 1), "", false},
      {21, Date(), "", true},  // no birth date: nothing says the dependant is too old
  };
  // Expected outcomes by case. Codes 21 and 24 born on 31 Dec 1995 ask one question: "S" drops the
  // dependant, "N" keeps it. A code-21 dependant born on 1 Jan 1996 is kept with no question. Code
  // 41 is dropped at 1995 and kept at 1996 without a question. Code 22 has its boundary between
  // 1992 and 1993, and code 25 born in 1992 is dropped.
  for (const Case& k : cases) {
    DecFile f = with_taxpayer();
    Line& dep = f.add("25").put(14, "00001").put(19, std::to_string(k.code)).text_at(21, "Filho");
    // A case with an empty date writes no birth date at all.
    if (!k.born.empty()) dep.date(81, int(k.born.day()), int(k.born.month()), k.born.year());
    Converted c;
    convert(f, c, import::THIS_YEAR, import::FULL, *k.answer ? std::vector<std::string>{k.answer} : std::vector<std::string>{});
    ASSERT_TRUE(c.r.ok()) << c.r.why();
    EXPECT_EQ(c.d.IMP03.size(), k.kept ? 1u : 0u) << k.code << " " << k.born.DTOC();
    // Every queued answer must be used, so an expected question that is never asked also fails
    // here.
    EXPECT_EQ(c.op.pending_answers(), 0u) << k.code << " " << k.born.DTOC();
  }
}

// Kept dependants are numbered 1, 2, 3 … and their payments follow them; a payment of a
// dependant left out belongs to no one and is noted.
TEST(Fazconv, PaymentsFollowTheirPersons) {
  DecFile f = with_taxpayer();
  // "Velho" has code 41 and was born in 1990, so he is left out. The kept dependants then number
  // from Ana (1), Rui gets 2 and the record-35 receiver gets 3.
  f.add("25").put(14, "00001").put(19, "41").text_at(21, "Velho").date(81, 1, 1, 1990);
  f.add("25").put(14, "00002").put(19, "21").text_at(21, "Ana").date(81, 1, 1, 2010);
  f.add("25").put(14, "00003").put(19, "21").text_at(21, "Rui").date(81, 1, 1, 2012);
  // Adds one payment record "26": payment code at 14, person number at 16, payee CNPJ at 21, value
  // at 106, kind letter at 146.
  auto pay = [&](const char* code, const char* person, char kind, const char* value) {
    f.add("26").put(14, code).put(16, person).put(21, "11222333000181").text_at(35, "Escola").amount(106, value)
        .put(146, std::string(1, kind));
  };
  pay("01", "00001", 'D', "100");
  pay("01", "00002", 'D', "4000");
  pay("01", "00003", 'D', "200");
  pay("30", "00001", 'A', "900");
  pay("10", "00000", 'T', "50");
  f.add("35").put(14, "1").put(15, "00001").text_at(20, "Maria Pensionista").put(88, "33344455566");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  ASSERT_EQ(c.d.IMP03.size(), 3u);
  EXPECT_EQ(c.d.IMP03[0].NRODEPEN, Decimal(1));
  EXPECT_EQ(trim(c.d.IMP03[0].NOMEDEPEN), "Ana");
  EXPECT_EQ(c.d.IMP03[1].NRODEPEN, Decimal(2));
  EXPECT_EQ(c.d.IMP03[2].NRODEPEN, Decimal(3));  // the receiver after the dependants
  EXPECT_EQ(c.d.IMP03[2].CODIDEPEN, Decimal(98));
  const auto& P = c.d.IMP06;
  ASSERT_EQ(P.size(), 5u);
  EXPECT_EQ(P[0].I6_6, Decimal(0));
  EXPECT_EQ(P[1].I6_6, Decimal(1));
  // Ana's 4000 of education yields 438.50 in I6_5.
  EXPECT_EQ(P[1].I6_5, D("438.50"));  // education above the limit per person
  EXPECT_EQ(P[2].I6_6, Decimal(2));
  EXPECT_EQ(P[3].I6_6, Decimal(3));
  EXPECT_EQ(trim(P[3].I6_1), "Maria Pensionista");
  EXPECT_EQ(P[4].I6_6, Decimal(0));
  ASSERT_EQ(c.d.IMP11.size(), 1u);
  // The single note names the dependant who was left out.
  EXPECT_NE(c.d.IMP11[0].OBSERV.find("Velho"), std::string::npos);
}

TEST(Fazconv, AssetsNumberedAndCarried) {
  DecFile f = with_taxpayer();
  // Six assets, of which only the third, fourth and sixth get a current value at column 545.
  const bool valued[] = {false, false, true, true, false, true};
  for (bool v : valued) {
    Line& a = f.add("27").put(14, "21").put(16, "0").text_at(20, "Bem");
    if (v) a.amount(545, "1000");
  }
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  // The expected item numbers are 1, 0, 0, 2, 3, 0. I7_0 runs 1, 11, 21 … as 1 + 10 × index, and
  // I7_5 holds 21 exactly where the item number is not zero.
  const int item[] = {1, 0, 0, 2, 3, 0};
  ASSERT_EQ(c.d.IMP04.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(c.d.IMP04[i].I7_1, Decimal(item[i])) << i;
    EXPECT_EQ(c.d.IMP04[i].I7_0, Decimal(int(1 + 10 * i))) << i;
    EXPECT_EQ(c.d.IMP04[i].I7_5, Decimal(item[i] ? 21 : 0)) << i;
  }

  // Last year's assets: zero current value dropped; a vehicle keeps its value; codes 41–50 and
  // 61–79 get 0.01 this year.
  DecFile ly = with_taxpayer(2018);
  // In order: a code-21 asset with current value 0 is dropped, and one with 800 is kept with 800
  // in I7_3, I7_4 and I7_9. A code-45 asset keeps 20 in I7_3 but gets 0.01 in I7_4. So two IMP04
  // rows remain.
  ly.add("27").put(14, "21").amount(532, "900").amount(545, "0");
  ly.add("27").put(14, "21").amount(532, "900").amount(545, "800");
  ly.add("27").put(14, "45").amount(532, "10").amount(545, "20");
  // Of the two "28" records, the one whose value at 541 is 0 is dropped. The kept one has I8_3 = 5
  // and I8_7 = 0, even though column 554 holds 3.
  ly.add("28").put(14, "11").amount(528, "10").amount(541, "0");
  ly.add("28").put(14, "11").amount(528, "10").amount(541, "5").amount(554, "3");
  Converted l;
  convert(ly, l, import::LAST_YEAR);
  ASSERT_TRUE(l.r.ok()) << l.r.why();
  ASSERT_EQ(l.d.IMP04.size(), 2u);
  EXPECT_EQ(l.d.IMP04[0].I7_3, D("800"));
  EXPECT_EQ(l.d.IMP04[0].I7_4, D("800"));
  EXPECT_EQ(l.d.IMP04[0].I7_9, D("800"));
  EXPECT_EQ(l.d.IMP04[1].I7_3, D("20"));
  EXPECT_EQ(l.d.IMP04[1].I7_4, D("0.01"));
  ASSERT_EQ(l.d.IMP05.size(), 1u);
  EXPECT_EQ(l.d.IMP05[0].I8_3, D("5"));
  EXPECT_EQ(l.d.IMP05[0].I8_7, D("0"));
  EXPECT_EQ(l.d.IMP05[0].I8_0, Decimal(1));
}

TEST(Fazconv, VariableIncomeAndFunds) {
  // Last year's December: the values tested are the values stored.
  DecFile ly = with_taxpayer(2018);
  ly.add("40").put(14, "12").amount(53, "999").amount(393, "150").amount(406, "0");
  ly.add("42").put(14, "12").amount(29, "70");
  Converted l;
  convert(ly, l, import::LAST_YEAR);
  ASSERT_TRUE(l.r.ok());
  ASSERT_EQ(l.d.IMP07.size(), 2u);
  EXPECT_EQ(l.d.IMP07[0].DAY_TRADE, "1");
  EXPECT_EQ(l.d.IMP07[0].RVAR_NRO, Decimal(15));
  EXPECT_EQ(l.d.IMP07[0].REC_MES01, D("150"));
  EXPECT_EQ(l.d.IMP07[1].DAY_TRADE, "3");
  EXPECT_EQ(l.d.IMP07[1].REC_MES01, D("70"));

  // Funds: a dependant's statement at 149/150–160, the tax paid at 136–148.
  DecFile f = with_taxpayer();
  // Four fund records. The "42" records with "01", "03" and "02" at column 14 go to REC_MES01,
  // REC_MES03 and REC_MES02. The one with "S" at 149 carries a dependant's CPF from 150, so its
  // tax sits on a separate line with that CPF.
  f.add("42").put(14, "01").amount(16, "10").amount(84, "1").amount(136, "2");
  f.add("42").put(14, "03").amount(16, "30").amount(136, "6").put(149, "N");
  f.add("42").put(14, "02").amount(16, "20").amount(136, "4").put(149, "S").put(150, "22233344405");
  f.add("40").put(14, "01").amount(16, "5").amount(354, "7").amount(380, "9");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  // Finds the first IMP07 row with the given DAY_TRADE, line number and trimmed dependant CPF, or
  // null.
  auto find = [&](const char* dt, int line, const char* cpf) -> const store::imp07::Record* {
    for (const auto& x : c.d.IMP07)
      if (x.DAY_TRADE == dt && x.RVAR_NRO == Decimal(line) && trim(x.CPF_DEPE) == cpf) return &x;
    return nullptr;
  };
  ASSERT_TRUE(find("3", 1, ""));
  EXPECT_EQ(find("3", 1, "")->REC_MES03, D("30"));
  EXPECT_EQ(find("3", 6, "")->REC_MES01, D("2"));
  ASSERT_TRUE(find("3", 6, "22233344405"));
  EXPECT_EQ(find("3", 6, "22233344405")->REC_MES02, D("4"));
  EXPECT_EQ(find("1", 1, "")->REC_MES01, D("5"));
  EXPECT_EQ(find("2", 22, "")->REC_MES01, D("7"));  // day-trade line 14
  EXPECT_EQ(find("1", 24, "")->REC_MES01, D("9"));  // common line 15
}

TEST(Fazconv, CapitalGains) {
  DecFile f = with_taxpayer();
  // Builds a sale. Type "61" takes its date at 523 and its value at 556; any other type takes them
  // at 413 and 446, with a letter at 321.
  auto sale = [&](const char* type, const char* ref, const char* value, const char* letter = " ") -> Line& {
    Line& l = f.add(type).put(34, ref);
    if (std::string(type) == "61") l.put(450, "01").date(523, 10, 5, 2018).amount(556, value);
    else l.date(413, 10, 5, 2018).amount(446, value).put(321, letter);
    return l;
  };
  // The asserted flags: 35000.00 is marked small and 35000.01 is not. With letter A, 20000.00 is
  // small and 20000.01 is not. With letter Q, 20000.01 is still small, and that row gets TIPOPART
  // 2.
  sale("61", "001", "35000.00");
  sale("61", "002", "35000.01");
  sale("63", "003", "20000.00", "A");
  sale("63", "004", "20000.01", "A");
  sale("63", "005", "20000.01", "Q");
  // Sold on 1 March 2017 for 1000 with 400 at column 609. It is flagged VENDAANT, and VAL_DIFE is
  // 1000 − 400 = 600.
  f.add("61").put(34, "006").date(523, 1, 3, 2017).amount(556, "1000").amount(609, "400");
  // Three "73" movements of operation 003 add up to 100, 150 and 175. The sale then closes
  // operation 003 with a kind-3 movement and balance 0, so MOV_ACAO is 175.
  for (const char* q : {"100", "50", "25"}) f.add("73").put(34, "003").put(41, "1").amount(102, q);
  // Currency operations are numbered after the six sales. Both DOLAR records share number 7 and
  // the EURO record gets 8.
  for (const char* cur : {"DOLAR", "DOLAR", "EURO"})
    f.add("74").text_at(44, cur).put(84, "2").amount(195, "10.50");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  const auto& G = c.d.IMP07;
  ASSERT_EQ(G.size(), 6u);
  const char* small[] = {"S", "N", "S", "N", "S"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(G[i].PEQ_VALOR, small[i]) << i;
  EXPECT_EQ(G[4].TIPOPART, Decimal(2));
  EXPECT_EQ(trim(G[0].NATUOPER), "Venda");
  EXPECT_EQ(G[5].VENDAANT, "S");
  EXPECT_EQ(G[5].VAL_DIFE, D("600"));
  EXPECT_EQ(G[2].MOV_ACAO, Decimal(175));
  std::vector<std::pair<int, int>> moves;  // (kind, balance) of operation 3
  std::vector<int> currency_ops;
  for (const auto& m : c.d.IMP08) {
    if (m.BEM_NRO == Decimal(3)) moves.push_back({int(m.TIPO_OPER.whole()), int(m.SALDO_ACAO.whole())});
    if (!base::is_blank(m.LOTE) || m.BEM_NRO > Decimal(6)) currency_ops.push_back(int(m.BEM_NRO.whole()));
  }
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{2, 100}, {2, 150}, {2, 175}, {3, 0}}));
  std::vector<int> cur;
  for (const auto& m : c.d.IMP08)
    if (m.BEM_NRO > Decimal(6)) cur.push_back(int(m.BEM_NRO.whole()));
  EXPECT_EQ(cur, (std::vector<int>{7, 7, 8}));
  // 10.50 units of currency do not fit a whole-unit field: rounded and noted.
  EXPECT_FALSE(c.r.notes.empty());
}

TEST(Fazconv, BuyersKeptWholeAndNoted) {
  DecFile f = with_taxpayer();
  f.add("61").put(34, "001").amount(556, "1000");
  // Six buyers of the same sale, each with a 40-character name. The joined list must end with a
  // comma and have a length that is a multiple of 60, so no buyer is cut. The buyers that do not
  // fit are reported in one IMP11 note.
  for (int i = 0; i < 6; ++i) f.add("65").put(34, "001").put(38, "11222333000181").text_at(52, std::string(40, 'B'));
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok());
  std::string list = trim(c.d.IMP07[0].CPFNOME);
  EXPECT_EQ(list.back(), ',');  // no buyer cut in half
  EXPECT_EQ(list.size() % 60, 0u);
  ASSERT_EQ(c.d.IMP11.size(), 1u);
}

TEST(Fazconv, RuralActivity) {
  DecFile ly = with_taxpayer(2018);
  ly.add("50").put(14, "0").text_at(23, "Sítio");
  // The five amounts of record "53" are 10 characters wide. The expectations read back 10 in I7_1B
  // and 0 in I7_2B.
  ly.add("53").put(14, "0").put(15, "1").amount(16, "10", 10).amount(26, "5", 10).amount(36, "3", 10)
      .amount(46, "2", 10).amount(56, "6", 10);
  // As with assets, the "55" record with 0 at 540 is dropped and the one with 7 is kept.
  ly.add("55").put(14, "0").amount(527, "10").amount(540, "0");
  ly.add("55").put(14, "0").amount(527, "10").amount(540, "7");
  Converted l;
  convert(ly, l, import::LAST_YEAR);
  ASSERT_TRUE(l.r.ok()) << l.r.why();
  EXPECT_EQ(l.d.vars.TEMRURAL, "S");
  ASSERT_EQ(l.d.IMP15.size(), 1u);
  EXPECT_EQ(l.d.IMP15[0].I7_1B, Decimal(10));
  EXPECT_EQ(l.d.IMP15[0].I7_2B, Decimal(0));
  ASSERT_EQ(l.d.IMP18.size(), 1u);
  EXPECT_EQ(l.d.IMP18[0].I9R_2, D("7"));

  DecFile f = with_taxpayer();
  f.add("50").put(14, "1").text_at(23, "Fazenda A");
  f.add("50").put(14, "1").text_at(23, "Fazenda B");
  // One "56" record per country; the IMP16 rows keep the file's order.
  for (const char* country : {"249", "063"})
    f.add("56").put(14, country).amount(17, "1000").amount(43, "400").amount(56, "100");
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  ASSERT_EQ(c.d.IMP16.size(), 2u);
  EXPECT_EQ(c.d.IMP16[0].CODPAIS, "249");
  EXPECT_EQ(c.d.IMP16[1].CODPAIS, "063");
  EXPECT_EQ(c.d.IMP16[0].VALUSE, D("4"));
  EXPECT_EQ(c.d.IMP16[0].OPC20US, D("20"));
  // Traced: 1000 / 4 = 250; 250 × 0.20 = 50; 50 × 3.8748 = 193.74.
  EXPECT_EQ(c.d.IMP16[0].OPC20RS, D("193.74"));  // 1000 / 4 × 0.20 × the office's dollar rate
}

TEST(Fazconv, HeirsShares) {
  DecFile f = with_taxpayer();
  f.add("58").put(14, "00001").text_at(19, "Herdeiro").put(79, "22233344405");
  // Shares are 5 characters wide. Heir 2's share has no person record, so only heir 1 becomes a
  // row and the orphan share is noted.
  f.add("59").put(14, "00003").put(19, "00001").amount(24, "50", 5);
  f.add("59").put(14, "00003").put(19, "00002").amount(24, "50", 5);  // no record "58" for heir 2
  Converted c;
  convert(f, c);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  ASSERT_EQ(c.d.IMP20.size(), 1u);
  EXPECT_EQ(trim(c.d.IMP20[0].NOMEDEPEN), "Herdeiro");
  EXPECT_EQ(c.d.IMP20[0].PERCENT, D("50"));
  EXPECT_EQ(c.d.IMP11.size(), 1u);
}

// Options 2, 4 and 8 change only their own rows, replacing what an earlier import of the same
// kind left; a file without such records changes nothing and says so.
TEST(Fazconv, PartialImportsClearOnlyTheirOwnRows) {
  DecFile f = with_taxpayer();
  f.add("49").put(25, "03").put(27, "22233344405").amount(49, "800");
  f.add("50").put(14, "0").text_at(23, "Sitio");
  f.add("61").put(34, "001").amount(556, "1000");
  struct Case {
    int option;
    size_t income, gains, properties;  // rows after the import
  } cases[] = {{import::GAINS_ONLY, 2, 2, 1}, {import::RURAL_ONLY, 2, 2, 1}, {import::INDIVIDUALS, 2, 2, 1}};
  for (const Case& k : cases) {
    Converted c;
    decl::LIMPVAR(c.d.vars);
    store::imp02::Record j, fl;
    j.I1_1 = "J";
    fl.I1_1 = "F";
    c.d.IMP02 = {j, fl};
    store::imp07::Record gain, rv;
    gain.TIPO_BEM = 1;
    rv.TIPO_BEM = 4;
    c.d.IMP07 = {gain, rv};
    c.d.IMP16.resize(1);
    auto file = import::parse_official_file(f.bytes(), "T.DEC", import::FileKind::DECLARATION);
    import::ConvertInput in;
    in.option = k.option;
    c.r = import::FAZCONV(*file, c.d, in, c.op);
    ASSERT_TRUE(c.r.ok()) << k.option << ": " << c.r.why();
    EXPECT_EQ(c.d.IMP02.size(), k.income) << k.option;
    EXPECT_EQ(c.d.IMP07.size(), k.gains) << k.option;
    EXPECT_EQ(c.d.IMP16.size(), k.properties) << k.option;
    EXPECT_EQ(c.d.IMP02[0].I1_1, "J") << k.option;  // the payer's line always stays
  }
  DecFile empty = with_taxpayer();
  for (int option : {import::GAINS_ONLY, import::RURAL_ONLY, import::INDIVIDUALS}) {
    Converted c;
    convert(empty, c, import::THIS_YEAR, option);
    // A partial import finding no record of its kind reports that there is nothing to import and
    // gives a refusal message.
    EXPECT_TRUE(c.r.nothing_to_import) << option;
    EXPECT_NE(c.r.refusal.find("Esse contribuinte n"), std::string::npos) << option;
  }
}

TEST(Fazconv, ReceiptsAndTheReceiptFile) {
  DecFile f = with_taxpayer();
  f.header.put(165, "1234567890");
  std::string message(150, 'M');
  message.replace(0, 4, "Aten");
  // The receipt file: an RC line dated 29042019, a VC line, an MC line of 150 characters followed
  // by the receipt digits, the TC line, and an MC line after TC. The four expected notes leave no
  // room for that last MC line.
  std::string rec = "RC" + std::string(14, ' ') + "29042019\r\n" + "VC" + std::string("10000") + "001" + std::string(9, '0') + "1\r\n" + "MC" + message +
                    "123456789012\r\nTC\r\nMC depois do fim               \r\n";
  auto rf = import::parse_official_file(rec, "T.REC", import::FileKind::RECEIPT);
  ASSERT_TRUE(rf) << rf.status().message();
  Converted c;
  decl::LIMPVAR(c.d.vars);
  auto file = import::parse_official_file(f.bytes(), "T.DEC", import::FileKind::DECLARATION);
  import::ConvertInput in;
  in.option = import::RECEIPTS;
  // With the receipts option, the receipt file is passed beside the declaration file, and only
  // receipt-related variables and notes change.
  in.receipt_file = &*rf;
  c.d.vars.NOMECONTR = "Nome no cadastro";
  c.r = import::FAZCONV(*file, c.d, in, c.op);
  ASSERT_TRUE(c.r.ok()) << c.r.why();
  EXPECT_EQ(c.d.vars.RECIBOATU, "123456789091");
  EXPECT_EQ(trim(c.d.vars.NOMECONTR), "Nome no cadastro");  // only the receipts change
  EXPECT_EQ(c.d.vars.DENTREGA, Date(2019, 4, 29));
  EXPECT_EQ(c.d.vars.NRETIF, Decimal(1));
  EXPECT_EQ(c.d.vars.RETIFICA, "S");
  std::vector<std::string> notes;
  for (const auto& n : c.d.IMP11) notes.push_back(trim(n.OBSERV));
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "Existe pendencia na declaracao de       2018");
  EXPECT_EQ(notes[1], "Existe Saldo de Restituicao na Receita nao resgatado");
  // 150 characters are split into two notes of 75 each, and together they must equal the message
  // exactly.
  EXPECT_EQ(notes[2] + notes[3], message);  // pieces of 75: nothing lost between them
}

// The carnê-leão program's export (option 10): the identification in the header, twelve
// monthly records "02" and one record "03" per income, dated or not. The holder's carnê-leão
// lines are replaced, a dependant's stay, so a second import leaves one copy.
TEST(Fazconv, CarneLeaoExport) {
  DecFile f;
  f.t9 = false;
  f.header = Line("01CLEAO2");
  f.header.put(11, "2019").put(21, kCpf).text_at(32, "Conceição Brandão").put(92, "255").text_at(96, "CRC 12345");
  for (int m = 1; m <= 12; ++m) {
    // Twelve monthly records: 500 at column 57 only in month 2, 100 at column 70 every month,
    // 40.50 at column 109 only in month 3, and 10 at column 148 every month. The expected lines
    // add these up: INSS 12 × 100 = 1200 and Receita Federal 12 × 10 = 120.
    Line& r = f.add("02");
    r.amount(57, m == 2 ? "500" : "0").amount(70, "100").amount(109, m == 3 ? "40.50" : "0").amount(148, "10");
  }
  // Two income records. "05" dates the first to May. "D1507" gives day 15 and month 07 to the
  // second, which also names a dependant CPF at 27.
  f.add("03").put(3, "05").put(13, "11144477735").put(24, "11144477735").amount(35, "2000");
  f.add("03").put(3, "D1507").put(16, "11144477735").put(27, "52998224725").amount(38, "750.25");
  auto parse = [](const DecFile& file) {
    return import::parse_official_file(file.bytes(), "EXPORTA.DEC", import::FileKind::CARNE_LEAO);
  };
  Converted c;
  decl::LIMPVAR(c.d.vars);
  store::imp02::Record old_line, dependant_line;
  // The holder line (I1_11 "S") should be replaced, and the dependant line (I1_11 "N") should stay
  // at the front with its amounts shown as zero.
  old_line.I1_1 = "F", old_line.I1_11 = "S", old_line.I1_4 = D("9");
  dependant_line.I1_1 = "F", dependant_line.I1_11 = "N", dependant_line.I1_8 = "52998224725";
  c.d.IMP02 = {old_line, dependant_line};
  import::ConvertInput in;
  in.option = import::CARNE_LEAO;
  in.occupation = [](const std::string& code) { return code == "255" ? std::string("Contador") : std::string(); };
  auto file = parse(f);
  ASSERT_TRUE(file) << file.status().message();
  // Converting twice must still give seven lines, not a second copy of the holder's lines.
  for (int run = 0; run < 2; ++run) {
    c.r = import::FAZCONV(*file, c.d, in, c.op);
    ASSERT_TRUE(c.r.ok()) << c.r.why();
  }
  const decl::Vars& v = c.d.vars;
  EXPECT_EQ(v.CAL_AUTO, Decimal(1));
  EXPECT_TRUE(v.SO_REC);
  EXPECT_EQ(trim(v.CDPRO), "255");
  EXPECT_EQ(trim(v.OCUPACAO), "Contador");
  EXPECT_EQ(trim(v.REGPROF), "CRC 12345");
  EXPECT_EQ(trim(v.CODAT), "11");
  std::vector<std::string> lines;
  for (const auto& x : c.d.IMP02)
    lines.push_back(trim(x.I1_1) + "|" + trim(x.I1_2) + "|" + x.I1_4.text(2) + "|" + trim(x.I1_11) + "|" +
                    trim(x.I1_3) + "|" + trim(x.I1_40) + "|" + (x.DT_LC.empty() ? "" : x.DT_LC.DTOC()) + "|" +
                    x.I1_402.text(2) + "|" + x.I1_403.text(2) + "|" + x.I1_407.text(2));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "F||0.00|N||||0.00|0.00|0.00",
                       "L|Despesas livro caixa|40.50|S||||0.00|40.50|0.00",
                       "P|INSS|1200.00|S||||100.00|100.00|100.00",
                       "I|Receita Federal|120.00|S||||10.00|10.00|10.00",
                       "E|Rendimentos do Exterior|500.00|S||||500.00|0.00|0.00",
                       "F|Trabalho em Maio|2000.00|S|111.444.777-35||01/05/2018|0.00|0.00|0.00",
                       "F|Trabalho em Julho|750.25|S|111.444.777-35|52998224725|15/07/2018|0.00|0.00|750.25",
                   }));
  EXPECT_EQ(c.d.IMP02[5].I1_405, D("2000"));
  EXPECT_EQ(trim(c.d.IMP02[5].I1_41), "T");
  EXPECT_EQ(trim(c.d.IMP02[5].TIPOCR), "C");

  // Refused whole: a month missing, an impossible day.
  struct Bad {
    const char* name;
    std::function<void(DecFile&)> change;
    std::string why;
  } bad[] = {
      {"eleven months", [](DecFile& g) { g.records.erase(g.records.begin()); }, "11 months instead of 12"},
      {"31 April", [](DecFile& g) { g.records.back().put(3, "D3104"); }, "line 15 record 03 columns 4-7"},
      {"no identification", [](DecFile& g) { g.header = Line("XXCLEAO2"); }, "Leiaute diferente"},
  };
  for (const Bad& b : bad) {
    DecFile g = f;
    b.change(g);
    auto bf = parse(g);
    ASSERT_TRUE(bf) << b.name;
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    import::ConvertResult r = import::FAZCONV(*bf, d, in, c.op);
    EXPECT_FALSE(r.ok()) << b.name;
    // The error text is in code page 850, so it is converted to UTF-8 before the expected words
    // are searched.
    EXPECT_NE(base::cp850_to_utf8(r.why()).find(b.why), std::string::npos) << b.name << ": " << r.why();
  }
}
