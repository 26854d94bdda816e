/*
 * Tests FAZ_O_DARF, which turns a declaration, a Selic table and a Request into a list of DARF
 * slips for each kind: quotas, late filing, capital gains, variable income, funds, carnê-leão, ECA
 * and dependants' slips. It also tests people_of, which says whom the menu offers for each kind.
 * Every test starts from taxpayer(), a holder with 3 quotas of 400.00 each, and from rates(), then
 * sets only the records its kind reads. Results are checked by principal, charges, dates, code and
 * the fixed-width text lines, trimmed where padded.
 */
#include "darf/slip.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/late.h"
#include "store/monthly.h"

namespace kardo::darf {
namespace {

using base::Date;
using base::Decimal;
using base::operator""_cps;

Decimal dec(const char* s) { return *Decimal::parse(s); }

// The eight 2019 quota due dates are the last business days of April to November. Fields not set
// keep their defaults, and callers add first, last, gain or dependant.
Request request(int kind, Date paid) {
  Request r;
  r.kind = kind;
  r.paid = paid;
  r.quota_due = {Date(2019, 4, 30), Date(2019, 5, 31), Date(2019, 6, 28), Date(2019, 7, 31),
                 Date(2019, 8, 30), Date(2019, 9, 30), Date(2019, 10, 31), Date(2019, 11, 29)};
  return r;
}

SelicTable rates() {
  SelicTable t;
  // 2018 at 0.50 a month and January to June 2019 at 0.60; later months have no rate.
  for (int m = 1; m <= 12; ++m) t.rows.push_back({{2018, m}, dec("0.50")});
  for (int m = 1; m <= 6; ++m) t.rows.push_back({{2019, m}, dec("0.60")});
  return t;
}

decl::Declaration taxpayer() {
  decl::Declaration d;
  d.vars.NOMECONTR = "MARIA DA SILVA";
  d.vars.CPF = "11144477735";
  d.vars.QTD_QUOTA = Decimal(3);
  d.vars.I13_37 = dec("400.00");
  return d;
}

TEST(DarfQuotas, DueDatesInterestAndTexts) {
  const decl::Declaration d = taxpayer();
  // Quota 1 paid 20 days late: fine and May's 1 %; quota 2 paid in May on time: 1 %.
  auto s = FAZ_O_DARF(d, rates(), [] { Request r = request(QUOTA, {2019, 5, 20}); r.first = 1; r.last = 2; return r; }());
  ASSERT_TRUE(s) << s.status().message();
  ASSERT_EQ(s->size(), 2u);
  EXPECT_EQ((*s)[0].charges.fine_percent, dec("6.60"));
  EXPECT_EQ((*s)[0].charges.total, dec("430.40"));
  EXPECT_EQ((*s)[1].due, Date(2019, 5, 31));
  EXPECT_EQ((*s)[1].charges.interest_percent, dec("1"));
  // Quota 2 is paid before its due date of 31/05, so only the 1 % applies: 404.
  EXPECT_EQ((*s)[1].charges.total, dec("404"));
  EXPECT_EQ((*s)[1].code, "0211");
  // The period date is the last day of the base year for every quota.
  EXPECT_EQ((*s)[1].period, Date(2018, 12, 31));
  EXPECT_EQ(base::RTRIM((*s)[1].text[4]), "Pagto. da quota 2 de 3 do IRPF/2018");
  EXPECT_EQ((*s)[1].text[1], "Imposto devido..... R$       400,00");

  // A quota below 10.00 carries the two warning lines; a payment on a Sunday counts from Monday.
  decl::Declaration small = taxpayer();
  small.vars.I13_37 = dec("9.99");
  // Paid on Sunday 2 June, so the slip counts from Monday 3 June. From 01/05 to 03/06 is 34 days,
  // and 34 × 0.33 = 11.22 %.
  Request r = request(QUOTA, {2019, 6, 2});
  r.first = 1;
  s = FAZ_O_DARF(small, rates(), r);
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0].text[2], "VALOR INFERIOR R$ 10,00 - NAO PAGAR");
  EXPECT_EQ((*s)[0].text[3], "SOME C/OUTROS DARFS DO MESMO CODIGO");
  EXPECT_EQ((*s)[0].paid, Date(2019, 6, 3));
  EXPECT_EQ((*s)[0].charges.fine_percent, dec("11.22"));  // 01/05 … 03/06: 34 days
}

TEST(DarfQuotas, RefusalsSayWhy) {
  decl::Declaration d = taxpayer();
  Request r = request(QUOTA, {2019, 5, 2});
  // Quota 4 of a declaration with 3 quotas is refused with a message.
  r.first = 4;
  auto s = FAZ_O_DARF(d, rates(), r);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.status().message(), "Essa quota não existe !!"_cps);
  // With no tax and no quotas, even quota 1 is refused.
  d.vars.I13_37 = Decimal();
  d.vars.QTD_QUOTA = Decimal();
  r.first = 1;
  EXPECT_FALSE(FAZ_O_DARF(d, rates(), r));
}

TEST(DarfLateFiling, FineOfOnePercentAMonthBetweenTheMinimumAndTwentyPercent) {
  // A fine of 1 % a month of the tax, capped at 20 % and raised to 165.74 when lower. For example,
  // 20 % of 500 is 100, which becomes 165.74.
  struct Case { const char* tax; Date paid; const char* fine; } cases[] = {
      {"0", {2019, 5, 2}, "165.74"},          // nothing due: the minimum
      {"10000", {2019, 7, 1}, "300.00"},      // three months: 1 % × 3
      {"10000", {2021, 6, 1}, "2000.00"},     // 25 months: capped at 20 %
      {"500", {2021, 6, 1}, "165.74"},        // 20 % of 500 is below the minimum: the minimum
  };
  for (const Case& c : cases) {
    decl::Declaration d = taxpayer();
    d.vars.I13_23 = dec(c.tax);
    auto s = FAZ_O_DARF(d, rates(), request(LATE_FILING, c.paid));
    ASSERT_TRUE(s) << c.tax;
    EXPECT_EQ((*s)[0].principal, dec(c.fine)) << c.tax << " " << c.paid.DTOC();
    EXPECT_EQ((*s)[0].charges.total, dec(c.fine));  // no fine or interest on top
    EXPECT_EQ((*s)[0].code, "5320");
  }
  // A payment dated 30/04/2019 yields no late-filing slip.
  EXPECT_FALSE(FAZ_O_DARF(taxpayer(), rates(), request(LATE_FILING, {2019, 4, 30})));
}

// A gain record with a number and kind, the holder's CPF and "S" in BEMBRASIL.
store::imp07::Record gain(int number, int kind) {
  store::imp07::Record g;
  g.BEM_NRO = Decimal(number);
  g.TIPO_BEM = Decimal(kind);
  g.CPFALIEN = "11144477735";
  g.BEMBRASIL = "S";
  return g;
}

TEST(DarfGains, CashSaleInstalmentsAndWithheldTax) {
  decl::Declaration d = taxpayer();
  // Shares sold for cash in March: tax 1,500.00, withheld under the stock-exchange rule 20.00.
  store::imp07::Record shares = gain(1, 3);
  shares.TIPOPART = Decimal(1);
  shares.VEN_PRAZO = "N";
  shares.DATA_ALI = Date(2018, 3, 12);
  shares.VAL_TRIBU = dec("10000");
  shares.VAL_IMPOSV = dec("1500");
  shares.VAL_PARTE = dec("20");
  d.IMP07.push_back(shares);
  // A property sold in instalments: April paid in part, June unpaid.
  store::imp07::Record house = gain(2, 1);
  house.VEN_PRAZO = "S";
  house.DATA_ALI = Date(2018, 4, 2);
  // Not subtracted: April's principal is 1200 − 1000 = 200.
  house.VAL_PARTE = dec("50000");  // reinvested: never a tax credit
  // The monthly arrays are zero-based, so index 3 is April and index 5 is June. They are set
  // before push_back copies the record.
  store::GainMonths m(house);
  *m.VAL_TRI[3] = dec("8000"), *m.IMP_DEV[3] = dec("1200"), *m.IMP_PAG[3] = dec("1000");
  *m.VAL_TRI[5] = dec("8000"), *m.IMP_DEV[5] = dec("1200");
  d.IMP07.push_back(house);

  Request r = request(GAIN, {2018, 4, 30});
  r.gain = 1;
  auto s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s) << s.status().message();
  EXPECT_EQ((*s)[0].principal, dec("1480"));
  EXPECT_EQ((*s)[0].period_number, 3);
  EXPECT_EQ((*s)[0].due, Date(2018, 4, 30));
  EXPECT_EQ((*s)[0].period, Date(2018, 3, 12));
  EXPECT_EQ(base::RTRIM((*s)[0].text[0]), "Ganho em Participacao Societaria");
  EXPECT_EQ(base::RTRIM((*s)[0].text[4]), "GCAP nro 01 em Marco    /2018");

  r.gain = 2;  // the first month with something to pay, partly paid
  s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0].period_number, 4);
  EXPECT_EQ((*s)[0].principal, dec("200"));
  EXPECT_EQ(base::RTRIM((*s)[0].text[4]), "Pago menor G. Capital Abril   /2018");
  // May has nothing taxed, so asking for it alone is refused.
  r.first = 5;
  s = FAZ_O_DARF(d, rates(), r);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.status().message(), "Não há Ganho de Capital a pagar nesse mês."_cps);
  // April to June skips May; June's 1200 is due on 31/07/2018.
  r.first = 4, r.last = 6;  // several months: the unpaid ones between are skipped
  s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 2u);
  EXPECT_EQ((*s)[1].principal, dec("1200"));
  EXPECT_EQ((*s)[1].due, Date(2018, 7, 31));
  r.gain = 9;
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(), "Não existe ganho com esse número"_cps);
}

// Variable income: a month's statement rows (base, tax due, tax paid by their row number in
// REC_MES) make a slip per month with tax left; funds have rows of their own.
TEST(DarfVariableIncome, MonthsWithTaxLeftAndRefusals) {
  decl::Declaration d = taxpayer();
  // Each call adds one statement row, with the value in REC_MES of the given month.
  auto row = [&](int rvar, const char* day_trade, int month, const char* value) {
    store::imp07::Record g = gain(0, 4);
    g.RVAR_NRO = Decimal(rvar);
    g.DAY_TRADE = day_trade;
    *store::GainMonths(g).REC_MES[size_t(month - 1)] = dec(value);
    d.IMP07.push_back(g);
  };
  Request r = request(VARIABLE, {2018, 4, 30});
  // Before any row exists, the holder has no variable income at all.
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(), "Esse contribuinte não tem Ganho em Renda Variável"_cps);
  // In March, rows 16 ("1" 1000 and "2" 500) give a base of 1500. Row 27 gives a tax due of 225
  // and row 28 a tax paid of 25, so the principal is 225 − 25 = 200.
  row(16, "1", 3, "1000"), row(16, "2", 3, "500"), row(27, "1", 3, "225"), row(28, "1", 3, "25");
  row(27, "1", 5, "90"), row(28, "1", 5, "90");  // May paid in full
  row(27, "1", 6, "60");
  // The fund's rows, with day_trade "3": base 800 and tax 160.
  row(3, "3", 3, "800"), row(5, "3", 3, "160");  // a fund's month

  r.first = 3;
  auto s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s) << s.status().message();
  ASSERT_EQ(s->size(), 1u);
  EXPECT_EQ((*s)[0].principal, dec("200"));
  EXPECT_EQ((*s)[0].REND_REAL, dec("1500"));
  EXPECT_EQ((*s)[0].code, "6015");
  EXPECT_EQ((*s)[0].period, MES_ANTER(3));
  EXPECT_EQ((*s)[0].due, ULTIMO_DIA(3, 2018));
  EXPECT_EQ(base::RTRIM((*s)[0].text[4]), "Pago menor R.Variavel Marco   /2018");

  r.first = 5;
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(),
            "O Ganho em Renda Variável desse mês já está lançado como pago."_cps);
  // April has no rows, so nothing is due.
  r.first = 4;
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(), "Não há Ganho em Renda Variável a pagar nesse mês."_cps);
  // March (200) and June (60) give slips; April and May are passed over.
  r.first = 3, r.last = 6;  // a range passes over the months without tax left
  s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 2u);
  EXPECT_EQ((*s)[1].period_number, 6);
  EXPECT_EQ((*s)[1].principal, dec("60"));
  // A range made only of months with nothing left is refused like a single month.
  r.first = 4, r.last = 5;
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(), "Não há Ganho em Renda Variável a pagar nesse mês."_cps);

  // The fund kind reads the fund's rows: principal 160 on a base of 800.
  r = request(FUND, {2018, 4, 30});
  r.first = 3;
  s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s) << s.status().message();
  EXPECT_EQ((*s)[0].principal, dec("160"));
  EXPECT_EQ((*s)[0].REND_REAL, dec("800"));
  EXPECT_EQ(base::RTRIM((*s)[0].text[4]), "Ganho em Fundo Inves.Marco    /2018");
}

TEST(DarfCarneLeao, MonthDueDateAndTexts) {
  decl::Declaration d = taxpayer();
  store::imp12::Record holder;
  holder.I2_111 = dec("6000");   // November: income
  holder.I2_611 = dec("500.10"); // due
  d.IMP12.push_back(holder);
  Request r = request(CARNE_LEAO, {2019, 4, 2});
  r.first = 11;
  auto s = FAZ_O_DARF(d, rates(), r);
  ASSERT_TRUE(s) << s.status().message();
  const Slip& slip = (*s)[0];
  // November's carnê-leão is due on 28/12/2018, the last business day of December; its period ends
  // on 30/11. Paid on 02/04/2019, it takes the 20 % cap.
  EXPECT_EQ(slip.due, Date(2018, 12, 28));
  EXPECT_EQ(slip.period, Date(2018, 11, 30));
  EXPECT_EQ(slip.charges.fine_percent, dec("20"));
  EXPECT_EQ(slip.charges.interest_percent, dec("2.80"));  // Jan … Mar 2019 at 0.60 + 1
  EXPECT_EQ(base::RTRIM(slip.text[4]), "Carne Leao do mes de Novembro/2018");
  // October has nothing due, so it is refused.
  r.first = 10;
  EXPECT_EQ(FAZ_O_DARF(d, rates(), r).status().message(), "Não há carnê Leão a pagar nesse mês."_cps);
}

TEST(DarfEca, ReferenceAndDeadline) {
  decl::Declaration d = taxpayer();
  store::imp06::Record p;
  // One ECA donation of 300. The slip's 16-character reference starts with the 14 digits of the
  // punctuated CNPJ, and its text is "Fundo " followed by I6_1.
  p.I6_3 = Decimal(39);
  p.I6_1 = "Estadual - SP";
  p.I6_2 = "11.222.333/0001-81";
  p.I6_4 = dec("300");
  d.IMP06.push_back(p);
  auto s = FAZ_O_DARF(d, rates(), request(ECA, {2019, 4, 30}));
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0].principal, dec("300"));
  EXPECT_EQ((*s)[0].reference.size(), 16u);
  EXPECT_EQ((*s)[0].reference.substr(0, 14), "11222333000181");
  EXPECT_EQ(base::RTRIM((*s)[0].text[4]), "Fundo Estadual - SP");
  // A payment on 02/05/2019 is refused.
  EXPECT_FALSE(FAZ_O_DARF(d, rates(), request(ECA, {2019, 5, 2})));
}

}  // namespace
}  // namespace kardo::darf

namespace kardo::darf {
namespace {

// A dependant's slips of kinds 2–5 take only that dependant's records, in the dependant's
// name and CPF; the holder's variable-income slip no longer adds the dependants' months.
TEST(DarfDependants, EachKindTakesOnlyThePersonsRecords) {
  const std::string dep = "52998224725", other = "39053344705";
  decl::Declaration d = taxpayer();
  store::imp03::Record child;
  child.CPFDEPEN = "529.982.247-25";  // punctuated as typed
  child.NOMEDEPEN = "JOAO DA SILVA";
  child.CODIDEPEN = Decimal(21);
  d.IMP03.push_back(child);
  store::imp12::Record holder_leao, dep_leao;
  holder_leao.I2_603 = dec("500");
  dep_leao.CPFdepen = dep;
  dep_leao.I2_603 = dec("100");
  d.IMP12 = {holder_leao, dep_leao};
  // Gain 1 belongs to the holder; gain 3 carries the dependant's CPF in CPFALIEN.
  store::imp07::Record house = gain(1, 1);  // the holder's
  house.VEN_PRAZO = "N";
  house.DATA_ALI = Date(2018, 5, 10);
  house.VAL_IMPOSV = dec("900");
  store::imp07::Record car = gain(3, 2);    // the dependant's
  car.CPFALIEN = dep;
  car.VEN_PRAZO = "N";
  car.DATA_ALI = Date(2018, 5, 10);
  car.VAL_IMPOSV = dec("300");
  d.IMP07 = {house, car};
  // March rows with CPF_DEPE naming the person (blank for the holder) and CPFALIEN left blank.
  auto row = [&](const std::string& person, int rvar, const char* day_trade, const char* value) {
    store::imp07::Record g = gain(0, 4);
    g.CPFALIEN = "";
    g.CPF_DEPE = person;
    g.RVAR_NRO = Decimal(rvar);
    g.DAY_TRADE = day_trade;
    *store::GainMonths(g).REC_MES[2] = dec(value);  // March
    d.IMP07.push_back(g);
  };
  // The holder has 225 due; the dependant has 45 due and a fund row of 70.
  row("", 27, "1", "225"), row(dep, 27, "1", "45"), row(dep, 5, "3", "70");

  struct Case {
    const char* name;
    int kind;
    std::string person;
    int month, gain;
    const char* principal;  // "" = refused with `refusal`
    const char* refusal;
  };
  const Case cases[] = {
      {"carnê-leão", CARNE_LEAO, dep, 3, 0, "100", ""},
      {"gain", GAIN, dep, 0, 3, "300", ""},
      {"holder's gain asked as the dependant's", GAIN, dep, 0, 1, "", "Não existe ganho com esse número"},
      {"variable income", VARIABLE, dep, 3, 0, "45", ""},
      {"holder's variable income alone", VARIABLE, "", 3, 0, "225", ""},
      {"fund", FUND, dep, 3, 0, "70", ""},
      {"holder without funds", FUND, "", 3, 0, "", "Esse contribuinte não tem Ganho em Renda Variável"},
      {"dependant without gains", GAIN, other, 0, 3, "", "Esse dependente não tem rendimentos!"},
      {"dependant without funds", FUND, other, 3, 0, "", "Esse dependente não tem rendimentos!"},
  };
  for (const Case& t : cases) {
    Request r = request(t.kind, {2018, 6, 29});
    r.dependant = t.person;
    r.first = t.month;
    r.gain = t.gain;
    auto s = FAZ_O_DARF(d, rates(), r);
    // An empty principal marks a case expected to be refused.
    if (!*t.principal) {
      ASSERT_FALSE(s) << t.name;
      EXPECT_EQ(s.status().message(), base::utf8_to_cp850(t.refusal)) << t.name;
      continue;
    }
    ASSERT_TRUE(s) << t.name << ": " << s.status().message();
    ASSERT_EQ(s->size(), 1u) << t.name;
    EXPECT_EQ((*s)[0].principal, dec(t.principal)) << t.name;
    // A dependant's slip carries the dependant's digits and name; the holder's carries MARIA's.
    EXPECT_EQ((*s)[0].cpf, t.person.empty() ? "11144477735" : t.person) << t.name;
    EXPECT_EQ(base::RTRIM((*s)[0].name), t.person.empty() ? "MARIA DA SILVA" : "JOAO DA SILVA") << t.name;
  }

  // Who the DARF menu offers for each kind.
  EXPECT_EQ(people_of(d, GAIN).dependants, std::vector<std::string>{dep});
  // The holder has a gain and variable income but no fund rows, so FUND offers only the dependant.
  EXPECT_TRUE(people_of(d, GAIN).holder);
  EXPECT_FALSE(people_of(d, FUND).holder);
  EXPECT_EQ(people_of(d, FUND).dependants, std::vector<std::string>{dep});
  EXPECT_TRUE(people_of(d, VARIABLE).holder);
  EXPECT_EQ(people_of(d, CARNE_LEAO).dependants, std::vector<std::string>{dep});
}

}  // namespace
}  // namespace kardo::darf
