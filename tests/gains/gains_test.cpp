/*
 * Exercises the capital-gains rules: progressive tax bands, reductions by acquisition date, costs
 * spread over lots or averaged over purchases and sales, exemption limits, instalment receipts,
 * assets abroad split by the origin of the money, and the totals carried into a declaration. Each
 * test fills a Gain and its Lots through small builders, calls compute or recompute, then reads
 * the results. Lots are passed as pointers, so per-lot results are written back into the caller's
 * vector. store::GainMonths reaches a gain's month-by-month values; writes through it before
 * compute feed the calculation, and reads after it see the results.
 */
#include "gains/gains.h"

#include <gtest/gtest.h>

#include "store/monthly.h"

namespace kardo::gains {
namespace {

using base::Date;
using base::Decimal;

// Dereferences the parsed value; every literal in these tests is well formed.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// A sale of asset `number` of kind `kind`, located in Brazil ("S") and paid in cash ("N"), for
// `value` on `sold`. Tests change the other fields afterwards.
Gain sale(int number, int kind, const char* value, Date sold) {
  Gain g;
  g.BEM_NRO = Decimal(number);
  g.TIPO_BEM = Decimal(kind);
  g.BEMBRASIL = "S";
  g.VEN_PRAZO = "N";
  g.VAL_ALI = dec(value);
  g.DATA_ALI = sold;
  return g;
}

// A cost lot. op and qty default to 0 for lots that only carry a cost. Per the AverageCost
// comment, op 2 with a quantity is a purchase and op 3 a sale.
Lot lot(int number, const char* cost, Date date, int op = 0, long long qty = 0) {
  Lot l;
  l.BEM_NRO = Decimal(number);
  l.VALOR_CUST = dec(cost);
  l.DATA_CUST = date;
  l.TIPO_OPER = Decimal(op);
  l.MOV_ACAO = Decimal(qty);
  return l;
}

// The pointers address the vector's elements, so they must be taken again after each reassignment
// of `lots`, as every test does before calling compute.
std::vector<Lot*> pointers(std::vector<Lot>& lots) {
  std::vector<Lot*> p;
  for (Lot& l : lots) p.push_back(&l);
  return p;
}

// With an earlier part of the asset, the tax is the bands' tax on the sum less the tax on the
// earlier part. For 4M then 3M: 1M at 15 % is 150,000, and 2M at 17.5 % is 350,000, for 500,000.
// One real above 30M adds 0.22.
TEST(Bands, TaxAtTheLimitsAndWithAnEarlierPartOfTheAsset) {
  struct Case { const char* earlier; const char* taxable; const char* tax; } cases[] = {
      {"0", "5000000", "750000"},
      {"0", "10000000", "1625000"},
      {"0", "30000000", "5625000"},
      {"0", "30000001", "5625000.22"},
      {"4000000", "3000000", "500000"},     // 1M at 15 % + 2M at 17.5 %
      {"8000000", "5000000", "950000"},     // 2M at 17.5 % + 3M at 20 %
      {"25000000", "10000000", "2125000"},  // 5M at 20 % + 5M at 22.5 %
      {"4000000", "30000000", "5925000"},   // across every band: tax(34M) − tax(4M)
  };
  for (const Case& c : cases) {
    Gain g = sale(1, 1, "0", {2018, 6, 1});
    g.GANHOAN = dec(c.earlier);
    EXPECT_EQ(VALIMP(g, dec(c.taxable)).tax, dec(c.tax)) << c.earlier << " + " << c.taxable;
  }
  // The rate is the bands' own: one band gives its rate exactly, two bands their average.
  Gain one = sale(1, 1, "0", {2018, 6, 1});
  // 352,559.42 × 15 % = 52,883.913, expected as 52,883.91.
  EXPECT_EQ(VALIMP(one, dec("352559.42")).percent, dec("15"));
  EXPECT_EQ(VALIMP(one, dec("352559.42")).tax, dec("52883.91"));
  one.GANHOAN = dec("4000000");
  // The percent is tax over taxable: 500,000 / 3,000,000 gives 16.666667 at six places.
  EXPECT_EQ(VALIMP(one, dec("3000000")).percent, dec("16.666667"));
  Gain fii = sale(1, 3, "0", {2018, 6, 1});
  fii.TIPOPART = Decimal(3);
  // Subtype 3 under kind 3 pays a flat 20 %, so 1,000 yields 200 rather than a band rate.
  EXPECT_EQ(VALIMP(fii, dec("1000")).tax, dec("200"));
}

// Both end months are counted. December 2005 to June 2018 is 150 steps, so 151 months. FPER_RED
// grows with the age of the acquisition: 100 before 1970, 20 for 1985, 5 for 1988 and 0 from 1989.
// With the flag set it is 0.
TEST(Reductions, MonthsAndRatesOfALot) {
  EXPECT_EQ(DIF_MESES({2005, 11, 30}, {1985, 5, 10}), 119);  // counted from 01/01/1996
  EXPECT_EQ(DIF_MESES({2018, 6, 15}, {2005, 12, 1}), 151);
  EXPECT_EQ(FPER_RED({1985, 5, 10}, {2018, 6, 15}, false), 20);
  EXPECT_EQ(FPER_RED({1969, 12, 31}, {2018, 6, 15}, false), 100);
  EXPECT_EQ(FPER_RED({1988, 1, 1}, {2018, 6, 15}, false), 5);
  EXPECT_EQ(FPER_RED({1989, 1, 1}, {2018, 6, 15}, false), 0);
  EXPECT_EQ(FPER_RED({1985, 5, 10}, {2018, 6, 15}, true), 0);
  auto [r1, r2] = CALC_RED({1985, 5, 10}, {2018, 6, 15}, false);
  EXPECT_EQ(r1, dec("0.50927262"));
  EXPECT_EQ(r2, dec("0.40996727"));
  Notices n;
  // A sale dated before the acquisition gives zero factors and exactly one notice.
  auto [z1, z2] = CALC_RED({2018, 9, 1}, {2018, 6, 15}, false, &n);
  EXPECT_TRUE(z1.is_zero() && z2.is_zero());
  EXPECT_EQ(n.size(), 1u);
}

TEST(Property, OneCostAndTwoLots) {
  // One cost of 100,000.00 in 1985, sold for 500,000.00.
  Gain one = sale(1, 1, "500000", {2018, 6, 15});
  one.DATA_ADQ = Date(1985, 5, 10);
  one.PARCOMPRA = "N";
  std::vector<Lot> lots = {lot(1, "100000", {1985, 5, 10})};
  // A sale of 500,000 with a taxable gain of 92,654.48 at 15 % is 13,898.172, expected as
  // 13,898.17. The untaxed part is 500,000 − 100,000 − 92,654.48 = 307,345.52. REDUCAO 80,000 is
  // the cost less its 20 % reduction.
  compute(one, pointers(lots), false);
  EXPECT_EQ(one.REDUCAO, dec("80000"));
  EXPECT_EQ(one.FATOR1, dec("162967.23"));  // FR1 cut to cents before × 0.8
  EXPECT_EQ(one.FATOR2, dec("64378.29"));
  EXPECT_EQ(one.GAN_TRIV, dec("92654.48"));
  EXPECT_EQ(one.VAL_IMPOSV, dec("13898.17"));
  EXPECT_EQ(one.VAL_NAOTRI, dec("307345.52"));
  // Month index 5 is June, the month of this cash sale.
  EXPECT_EQ(*store::GainMonths(one).IMP_DEV[5], dec("13898.17"));  // the cash sale's month

  // The same cost in two lots: 60,000.00 in 1985 and 40,000.00 in 2010.
  Gain two = sale(1, 1, "500000", {2018, 6, 15});
  two.DATA_ADQ = Date(1985, 5, 10);
  two.PARCOMPRA = "S";
  lots = {lot(1, "60000", {1985, 5, 10}), lot(1, "40000", {2010, 3, 1})};
  // The 1985 lot is 60 % of the cost, and 60,000 less 20 % gives 48,000. The 2010 lot gets no
  // reduction. 168,411.72 × 15 % = 25,261.758, expected as 25,261.75, so the cents are cut, not
  // rounded.
  compute(two, pointers(lots), false);
  EXPECT_EQ(lots[0].PER_CUST, dec("60"));
  EXPECT_EQ(lots[0].VALOR_REDU, dec("48000"));
  EXPECT_EQ(lots[1].PER_RED1, Decimal());
  EXPECT_EQ(two.CUS_ATUAL, dec("100000"));
  EXPECT_EQ(two.FATOR1, dec("97780.33"));
  EXPECT_EQ(two.FATOR2, dec("85807.95"));
  EXPECT_EQ(two.GAN_TRIV, dec("168411.72"));
  EXPECT_EQ(two.VAL_IMPOSV, dec("25261.75"));

  // Bought before 1970: wholly exempt. Reinvested in full: exempt after the reductions.
  Gain old = sale(1, 1, "500000", {2018, 6, 15});
  old.DATA_ADQ = Date(1969, 1, 1);
  lots = {lot(1, "1000", {1969, 1, 1})};
  // FPER_RED gives 100 for a 1969 acquisition, so the taxable gain is zero.
  compute(old, pointers(lots), false);
  EXPECT_TRUE(old.GAN_TRIV.is_zero());
  // A reinvested part equal to the sale gives PERART31 100, which clears both the taxable gain and
  // the tax.
  Gain reinvested = one;
  reinvested.USA_ART31 = "S";
  reinvested.VAL_PARTE = dec("500000");
  lots = {lot(1, "100000", {1985, 5, 10})};
  compute(reinvested, pointers(lots), false);
  EXPECT_EQ(reinvested.PERART31, dec("100"));
  EXPECT_TRUE(reinvested.GAN_TRIV.is_zero());
  EXPECT_TRUE(reinvested.VAL_IMPOSV.is_zero());
  EXPECT_EQ(*store::GainMonths(reinvested).IMP_LEI[5], Decimal());  // reinvestment is no tax credit
}

// Each limit is tested at the value and one cent above. The limit is 35,000 for kinds 1 and 2 and
// for kind 3 subtypes 2 and 4, and 20,000 for subtype 1. UNIC_IMOV uses 440,000.
TEST(Exemptions, SmallValueAndOnlyPropertyAtTheirLimits) {
  struct Case { int kind, sub; const char* value; const char* flag; bool exempt; } cases[] = {
      {1, 0, "35000.00", "PEQ_VALOR", true},   {1, 0, "35000.01", "PEQ_VALOR", false},
      {2, 0, "35000.00", "PEQ_VALOR", true},   {2, 0, "35000.01", "PEQ_VALOR", false},
      {3, 1, "20000.00", "PEQ_VALOR", true},   {3, 1, "20000.01", "PEQ_VALOR", false},
      {3, 2, "35000.00", "PEQ_VALOR", true},   {3, 4, "35000.01", "PEQ_VALOR", false},
      {1, 0, "440000.00", "UNIC_IMOV", true},  {1, 0, "440000.01", "UNIC_IMOV", false},
  };
  for (const Case& c : cases) {
    Gain g = sale(1, c.kind, c.value, {2018, 3, 1});
    g.TIPOPART = Decimal(c.sub);
    g.DATA_ADQ = Date(2010, 1, 1);
    if (std::string(c.flag) == "PEQ_VALOR") g.PEQ_VALOR = "S";
    else g.UNIC_IMOV = "S", g.USU_440 = "N";
    // For kind 3 a purchase and a later sale of 10 units give a holding to sell from.
    std::vector<Lot> lots = {lot(1, "1000", {2010, 1, 1}, c.kind == 3 ? 2 : 0, c.kind == 3 ? 10 : 0)};
    if (c.kind == 3) lots.push_back(lot(1, "0", {2018, 3, 1}, 3, 10));
    compute(g, pointers(lots), false);
    EXPECT_EQ(g.GAN_TRIV.is_zero(), c.exempt) << c.kind << "/" << c.sub << " " << c.value;
  }
}

TEST(AverageCost, EachSaleReducesWhatIsHeld) {
  // Foreign currency in cash: 1,000 bought at 3.00 and sold, then 1,000 bought at 6.00 and
  // half of it sold; the second sale takes the 6.00 average of what is held.
  Gain g = sale(1, 5, "9000", {});
  std::vector<Lot> lots = {lot(1, "3000", {2018, 1, 5}, 2, 1000), lot(1, "0", {2018, 2, 5}, 3, 1000),
                           lot(1, "6000", {2018, 3, 5}, 2, 1000), lot(1, "0", {2018, 4, 5}, 3, 500)};
  Notices n;
  // Cost is 1,000 at 3.00, for 3,000, plus 500 at the 6.00 average, for 3,000. The sale of 9,000
  // less 6,000 leaves a 3,000 gain, taxed at 15 % as 450. DATA_ALI takes the date of the last
  // sale.
  compute(g, pointers(lots), false, &n);
  EXPECT_EQ(g.CUS_ATUAL, dec("6000"));
  EXPECT_EQ(lots[3].SALDO_ACAO, Decimal(500));
  EXPECT_EQ(g.DATA_ALI, Date(2018, 4, 5));
  EXPECT_EQ(g.GAN_TRIV, dec("3000"));
  EXPECT_EQ(g.VAL_IMPOSV, dec("450"));
  EXPECT_TRUE(n.empty());
  // Selling 900 while 500 are held raises one notice, and the balance stops at zero instead of
  // going negative.
  lots.push_back(lot(1, "0", {2018, 5, 5}, 3, 900));  // more than is held
  compute(g, pointers(lots), false, &n);
  EXPECT_EQ(n.size(), 1u);
  EXPECT_EQ(lots[4].SALDO_ACAO, Decimal());
}

TEST(Abroad, OriginSplitInDollars) {
  Gain g = sale(1, 2, "0", {2018, 8, 1});
  g.BEMBRASIL = "N";
  g.AQUI_BR = dec("10000"), g.AQUI_US = dec("10000");
  g.DOLARAQU = dec("2"), g.DOLARVEN = dec("4");
  g.VALALIUS = dec("30000");
  g.VAL_PARTE = dec("500");  // no country: not kept
  // Half the 30,000 dollars goes to each origin. National: 15,000 × 4 − 10,000 × 2 = 40,000.
  // Foreign: (15,000 − 10,000) × 4 = 20,000. The 60,000 total at 15 % is 9,000. Cost is 20,000
  // dollars × 2 = 40,000.
  compute(g, {}, false);
  EXPECT_EQ(g.GCAP_US, dec("20000"));
  EXPECT_EQ(g.GCAP_BR, dec("40000"));
  EXPECT_EQ(g.VAL_ALI, dec("120000"));
  EXPECT_EQ(g.CUS_ATUAL, dec("40000"));
  EXPECT_EQ(g.VAL_IMPOSV, dec("9000"));
  EXPECT_TRUE(g.VAL_PARTE.is_zero());
  // Month index 7 is August, the sale month, which holds all 30,000 dollars as a cash receipt.
  EXPECT_EQ(*store::GainMonths(g).REC_USA[7], dec("30000"));
}

TEST(Instalments, MonthsAndTheLastReceiptsDay) {
  struct Case { int month, day; Date par; size_t notices; } cases[] = {
      {4, 30, {2018, 4, 30}, 0},
      {4, 31, {}, 1},  // April has no 31st
      {2, 29, {}, 1},  // 2018 is no leap year
      {4, 0, {}, 1},   // no day: "Falta colocar o dia da última parcela"
  };
  // A sale of 200,000 against a cost of 150,000 gains 50,000, so 25 % of each receipt is taxable.
  // January's 100,000 gives 25,000, and the second receipt's month owes 3,750. Only the January
  // tax is recorded as paid.
  for (const Case& c : cases) {
    Gain g = sale(1, 2, "200000", {2018, 1, 15});
    g.VEN_PRAZO = "S";
    g.CUS_ATUAL = dec("150000");
    // Built before compute and read after it; the later reads see compute's results in g.
    store::GainMonths m(g);
    *m.REC_MES[0] = dec("100000"), *m.DIA_REC[0] = Decimal(15);
    *m.REC_MES[size_t(c.month - 1)] = dec("100000"), *m.DIA_REC[size_t(c.month - 1)] = Decimal(c.day);
    *m.IMP_PAG[0] = dec("3750");
    Notices n;
    // An impossible or missing day leaves DATA_PAR empty and adds one notice, while the amounts
    // are unchanged.
    compute(g, {}, false, &n);
    EXPECT_EQ(g.PER_TRI, dec("25"));
    EXPECT_EQ(*m.VAL_TRI[0], dec("25000"));
    EXPECT_EQ(*m.IMP_DEV[size_t(c.month - 1)], dec("3750"));
    EXPECT_EQ(g.VAL_TRIBU, dec("50000"));
    EXPECT_EQ(g.VAL_IMPOSP, dec("7500"));
    EXPECT_EQ(g.IMPPAGO, dec("3750"));
    EXPECT_EQ(g.VAL_RECOL, dec("200000"));
    EXPECT_EQ(g.DATA_PAR, c.par) << c.month << "/" << c.day;
    EXPECT_EQ(n.size(), c.notices) << c.month << "/" << c.day;
  }
}

// An asset abroad bought half with money earned in Brazil (US$ 10,000 at R$ 2) and half
// with money earned abroad, sold for US$ 30,000 in two instalments at different dollar rates.
Gain abroad_in_instalments() {
  Gain g = sale(1, 2, "0", {2018, 3, 10});
  g.BEMBRASIL = "N";
  g.VEN_PRAZO = "S";
  g.AQUI_BR = dec("10000"), g.AQUI_US = dec("10000");
  g.DOLARAQU = dec("2"), g.DOLARVEN = dec("4");
  g.VALALIUS = dec("30000");
  g.CODEXTE = "607";
  store::GainMonths m(g);
  *m.REC_USA[2] = dec("10000"), *m.VAL_USA[2] = dec("3.5"), *m.DIA_REC[2] = Decimal(10);
  *m.REC_USA[6] = dec("20000"), *m.VAL_USA[6] = dec("4"), *m.DIA_REC[6] = Decimal(20);
  *m.IMP_LEI[2] = dec("100");   // tax paid abroad, below the month's tax
  *m.IMP_LEI[6] = dec("7000");  // above it: only the month's tax is set off
  return g;
}

TEST(Abroad, InstalmentsByOriginAndTheLastOne) {
  Gain g = abroad_in_instalments();
  compute(g, {}, false);
  store::GainMonths m(g);
  // March: a third received; national 5,000 × 3.5 − 3,333.33 × 2 = 10,833.34, foreign
  // (5,000 − 3,333.33) × 3.5 = 5,833.345, taxable 16,666.68 at 15 % = 2,500.00 less 100.
  EXPECT_EQ(*m.VAL_TRI[2], dec("16666.68"));
  // 2,500.00 less the 100 paid abroad.
  EXPECT_EQ(*m.IMP_DEV[2], dec("2400"));
  // July: national 40,000 − 6,666.67 × 2 = 26,666.66, foreign 3,333.33 × 4 = 13,333.32;
  // tax 5,999.99 all set off by the 7,000 paid abroad.
  EXPECT_EQ(*m.VAL_TRI[6], dec("39999.98"));
  EXPECT_EQ(*m.IMP_DEV[6], dec("0"));
  EXPECT_EQ(g.VAL_TRIBU, dec("56666.66"));
  EXPECT_EQ(g.VAL_IMPOSP, dec("2400"));
  // 10,000 + 20,000 dollars received; 10,000 × 3.5 + 20,000 × 4 = 115,000 in reais.
  EXPECT_EQ(g.VAL_RECUS, dec("30000"));
  EXPECT_EQ(g.VAL_RECOL, dec("115000"));
  EXPECT_EQ(g.DATA_PAR, Date(2018, 7, 20));

  // Index 0 holds the national half and index 1 the foreign half. 115,000 / 2 = 57,500, and 57,500
  // − 20,000 = 37,500. The tax, 56,666.66 × 15 % = 8,499.999, is cut to 8,499.99. The credit is
  // 100 + 5,999.99, so tax less credit is the 2,400 due.
  const ReceivedAbroad r = received_abroad(g);
  EXPECT_EQ(r.received_us[0], dec("15000"));
  EXPECT_EQ(r.received_us[1], dec("15000"));
  EXPECT_EQ(r.received_reais[0], dec("57500"));
  EXPECT_EQ(r.received_reais[1], dec("57500"));
  EXPECT_EQ(r.cost_us[0], dec("10000"));
  EXPECT_EQ(r.cost_us[1], dec("10000"));
  EXPECT_EQ(r.cost_reais, dec("20000"));
  EXPECT_EQ(r.gain_reais[0], dec("37500"));
  EXPECT_EQ(r.gain_dollars, dec("5000"));
  EXPECT_EQ(r.gain_reais[1], dec("19166.66"));
  EXPECT_EQ(r.gain_reais[0] + r.gain_reais[1], g.VAL_TRIBU);
  EXPECT_EQ(r.tax, dec("8499.99"));
  EXPECT_EQ(r.credit, dec("6099.99"));
  EXPECT_EQ(r.tax - r.credit, g.VAL_IMPOSP);
  EXPECT_EQ(r.average_rate, dec("15"));  // 14.999982 %, at least 15
  // A sale in Brazil yields no tax from received_abroad.
  EXPECT_EQ(received_abroad(sale(2, 2, "1000", {2018, 3, 1})).tax, Decimal());  // not abroad
}

// The last instalment of an asset abroad: the dollars received, against the sale net of
// brokerage or the whole sale, or against the deferred amount of an earlier-year sale.
TEST(Abroad, LastInstalmentWhenTheDollarsAreReceived) {
  struct Case { const char* brokerage; const char* july; bool earlier; bool last; } cases[] = {
      {"0", "20000", false, true},
      {"0", "19999.99", false, false},
      {"0", "20000.01", false, false},
      {"300", "19700", false, true},   // net of the brokerage
      {"300", "20000", false, true},   // the whole sale, as a cash sale records it
      {"300", "19800", false, false},
      {"0", "20000", true, false},     // deferred 25,000: 30,000 is more
      {"0", "15000", true, true},
  };
  // July is the last instalment only if it brings the total to the whole. Without brokerage,
  // 10,000 + 20,000 = 30,000 exactly. With 300 brokerage, 19,700 (net) or 20,000 (whole) both
  // count, but 19,800 does not. For the earlier-year sale the total must equal the deferred
  // 25,000, which 10,000 + 15,000 does.
  for (const Case& c : cases) {
    Gain g = abroad_in_instalments();
    g.VAL_CORR = dec(c.brokerage);
    if (c.earlier) {
      g.VENDAANT = "S";
      g.DATA_ALI = Date(2016, 5, 1);
      g.VAL_ANTE = dec("30000"), g.VAL_DIFE = dec("25000"), g.PER_TRI = dec("50");
    }
    *store::GainMonths(g).REC_USA[6] = dec(c.july);
    compute(g, {}, false);
    EXPECT_EQ(g.DATA_PAR, c.last ? Date(2018, 7, 20) : Date()) << c.brokerage << " " << c.july << " " << c.earlier;
  }
}

TEST(Totals, CarriedIntoTheDeclarationAndTheRegistryKeepsTheLaterSale) {
  decl::Declaration d;
  Gain small = sale(1, 1, "30000", {2018, 2, 1});  // small value: exempt line
  small.PEQ_VALOR = "S";
  small.DATA_ADQ = Date(2015, 1, 1);
  small.CUS_ATUAL = dec("20000");
  Gain house = sale(2, 1, "400000", {2018, 9, 3});  // only property, later sale
  house.UNIC_IMOV = "S", house.USU_440 = "N";
  house.DATA_ADQ = Date(2012, 1, 1);
  house.CUS_ATUAL = dec("300000");
  Gain flat = sale(3, 1, "300000", {2018, 5, 2});  // only property, earlier sale in the year
  flat.UNIC_IMOV = "S", flat.USU_440 = "N";
  flat.DATA_ADQ = Date(2012, 1, 1);
  flat.CUS_ATUAL = dec("200000");
  Gain car = sale(4, 2, "100000", {2018, 3, 1});  // taxed, half received
  car.VEN_PRAZO = "S";
  car.CUS_ATUAL = dec("60000");
  *store::GainMonths(car).REC_MES[2] = dec("50000");
  *store::GainMonths(car).IMP_PAG[2] = dec("3000");
  d.IMP07 = {small, house, flat, car};
  // Small-value exempt gain: 30,000 − 20,000 = 10,000. The two only-property gains are 100,000
  // each, for 200,000. The car has 50,000 still to receive. Total received: 30,000 + 400,000 +
  // 300,000 + 50,000 = 780,000. ULTIMOV takes the later only-property sale, September over May.
  recompute(d);
  EXPECT_EQ(d.vars.I3_04GCPVC, dec("10000"));
  EXPECT_EQ(d.vars.I3_04UNICC, dec("200000"));
  EXPECT_EQ(d.vars.I4_02, dec("37000"));      // 40,000 taxable less 3,000 paid
  EXPECT_EQ(d.vars.I13_46, dec("3000"));
  EXPECT_EQ(d.vars.VALFUTUR, dec("50000"));
  EXPECT_EQ(d.vars.ENTRADGP, dec("780000"));
  EXPECT_EQ(d.vars.ULTIMOV, Date(2018, 9, 3));
  EXPECT_EQ(d.IMP07[3].VAL_IMPOSP, dec("3000"));  // 20,000 taxable received at 15 %
}

}  // namespace
}  // namespace kardo::gains

namespace kardo::gains {
namespace {

TEST(Totals, DeletingTheSaleThatSetTheRegistryClearsIt) {
  decl::Declaration d;
  Gain house = sale(1, 1, "400000", {2018, 9, 3});
  house.UNIC_IMOV = "S", house.USU_440 = "N";
  house.DATA_ADQ = Date(2012, 1, 1);
  house.CUS_ATUAL = dec("300000");
  d.IMP07 = {house, sale(2, 2, "1000", {2018, 1, 2})};
  d.IMP08 = {lot(1, "300000", {2012, 1, 1})};
  recompute(d);
  ASSERT_EQ(d.vars.ULTIMOV, Date(2018, 9, 3));
  // Clears the registry date that this sale had set, its lot in IMP08 and the only-property total.
  // A second call with 1 returns NOT_FOUND.
  ASSERT_TRUE(DEL_GP(d, 1));
  EXPECT_TRUE(d.vars.ULTIMOV.empty());
  EXPECT_TRUE(d.IMP08.empty());
  EXPECT_TRUE(d.vars.I3_04UNICC.is_zero());
  EXPECT_EQ(DEL_GP(d, 1).code(), base::Code::NOT_FOUND);
}

// For an earlier-year sale, kind 2 stays exempt above 35,000 but with a notice. Kind 3 subtype 1
// loses the exemption one cent above 20,000. Exactly the ".01" cases raise one notice.
TEST(EarlierYearSale, SmallValueSaleWithoutTaxableShare) {
  struct Case { int kind; const char* value; bool exempt; } cases[] = {
      {2, "35000", true}, {2, "35000.01", true},  // kept, with the warning
      {3, "20000", true}, {3, "20000.01", false},
  };
  for (const Case& c : cases) {
    Gain g = sale(1, c.kind, "0", {2016, 5, 1});
    g.TIPOPART = Decimal(1);
    g.VENDAANT = "S";
    g.VEN_PRAZO = "S";
    g.VAL_ANTE = dec(c.value);
    g.VAL_DIFE = dec("10000");
    g.CUS_ATUAL = dec("5000");
    std::vector<Lot> lots;
    if (c.kind == 3) lots = {lot(1, "5000", {2015, 1, 1}, 1, 10), lot(1, "0", {2016, 5, 1}, 3, 10)};
    Notices n;
    compute(g, pointers(lots), false, &n);
    EXPECT_EQ(g.VAL_IMPOSV.is_zero(), c.exempt) << c.kind << " " << c.value;
    EXPECT_EQ(n.size(), std::string(c.value).find(".01") != std::string::npos ? 1u : 0u) << c.kind << " " << c.value;
  }
}

}  // namespace
}  // namespace kardo::gains

namespace kardo::gains {
namespace {

TEST(Shareholdings, SubTypeFromTheNatureOfTheParticipation) {
  const std::pair<const char*, int> cases[] = {
      {"Acoes", 1}, {"Quotas", 2}, {"FII (Fundo Inves.Imobiliario)", 3}, {"Fundos de Inves.Participacoes", 2},
      {"FI.Cotas de Inv.Fundos Partic", 2}, {"FInves em Empresas Emergentes", 2}, {"Outros", 4}, {"", 2},
  };
  // The nature text picks the subtype. "Outros" gives 4, the FII text 3, and the other fund
  // natures and an empty text all give 2.
  for (const auto& [nature, sub] : cases) EXPECT_EQ(participation_type(nature), base::Decimal(sub)) << nature;
}

}  // namespace
}  // namespace kardo::gains
