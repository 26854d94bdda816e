// The statements printed from the figures of the parts computed apart: the capital gains
// statements of a declaration with 100 operations (target ≤ 5 ms) and the rural pages of a
// declaration with 3 properties in Brazil and 3 abroad (target ≤ 2 ms). The figures are
// computed once, untimed; the benchmarks time the printing.
#include <benchmark/benchmark.h>

#include "decl/declaration.h"
#include "gains/gains.h"
#include "print/gains_print.h"
#include "print/report.h"
#include "print/rural_print.h"
#include "store/monthly.h"

namespace kardo::bench {
namespace {

using base::Date;
using base::Decimal;

// Properties with their cost in lots (every other one in instalments), movable assets abroad,
// shares and foreign currency with their movements.
decl::Declaration hundred_operations() {
  // LIMPVAR runs before CPF and name are set, so those two values are not wiped.
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = "12345678909";
  d.vars.NOMECONTR = "CONTRIBUINTE DE TESTE DA SILVA";
  // Appends one IMP08 lot for operation n, with its cost, date, operation type and quantity,
  // carrying the declaration's CPF.
  auto lot = [&](int n, long long cost, Date date, int op, long long qty) {
    gains::Lot l;
    l.CPF = d.vars.CPF;
    l.BEM_NRO = n;
    l.VALOR_CUST = Decimal(cost);
    l.DATA_CUST = date;
    l.TIPO_OPER = op;
    l.MOV_ACAO = Decimal(qty);
    d.IMP08.push_back(l);
  };
  // n % 4 picks the kind: 0 is a property with three cost lots, 1 is a movable asset abroad, 2 is
  // shares, and 3 is a currency. This gives 25 operations of each kind.
  for (int n = 1; n <= 100; ++n) {
    gains::Gain g;
    g.CPF = g.CPFALIEN = d.vars.CPF;
    g.BEM_NRO = n;
    g.BEMBRASIL = "S";
    g.VEN_PRAZO = "N";
    g.ESPC_BEM = "CASA RESIDENCIAL SITUADA NA RUA DAS FLORES, 123, CENTRO, SAO PAULO - SP";
    g.NATUOPER = "Venda";
    g.CPFADQ = "98765432100", g.NOME_ADQ = "COMPRADOR DE TESTE";
    // The sale month is 1 + n % 10, so sales fall in January to October 2018.
    g.DATA_ALI = Date(2018, unsigned(1 + n % 10), 10);
    switch (n % 4) {
      case 0:
        g.TIPO_BEM = 1;
        g.PARCOMPRA = "S";
        // For n = 4 the property is acquired in 1984, and the three lots at lines below are dated
        // May 1984, 1985 and 1986.
        g.DATA_ADQ = Date(1980 + n % 30, 3, 1);
        g.VAL_ALI = Decimal(400000 + 1000 * n);
        for (int k = 0; k < 3; ++k) lot(n, 30000 + 1000 * k, Date(1980 + n % 30 + k, 5, 1), 0, 0);
        // Every other property, n = 8, 16, and so on, becomes an instalment sale spread over
        // months n % 10 to n % 10 + 2. The largest start is 8, so the highest month index used is
        // 10.
        if (n % 8 == 0) {
          g.VEN_PRAZO = "S";
          store::GainMonths m(g);
          // The first two months get `part` and the third gets VAL_ALI minus twice `part`, so the
          // three months always sum to VAL_ALI whatever DESPREZA drops.
          const Decimal part = base::DESPREZA(g.VAL_ALI / Decimal(3));
          for (int k = 0; k < 3; ++k) {
            *m.REC_MES[size_t(n % 10 + k)] = k < 2 ? part : g.VAL_ALI - part - part;
            *m.DIA_REC[size_t(n % 10 + k)] = 10;
          }
        }
        break;
      case 1:
        g.TIPO_BEM = 2;
        g.BEMBRASIL = "N";
        g.AQUI_BR = Decimal(10000 + n), g.AQUI_US = Decimal(5000);
        g.DOLARAQU = Decimal(2), g.DOLARVEN = Decimal::of(37, 1);
        g.VALALIUS = Decimal(30000 + 10 * n);
        g.CODEXTE = "249";
        g.VAL_PARTE = Decimal(300);
        break;
      case 2:
        g.TIPO_BEM = 3;
        g.TIPOPART = 1;
        g.PARCOMPRA = "S";
        g.NATUOPER = "Acoes";
        g.VAL_ALI = Decimal(90000 + n);
        // Two acquisitions of 1,000 each, then movements of 800 and 700, are all tied to the same
        // operation number.
        lot(n, 20000, Date(2016, 1, 5), 1, 1000);
        lot(n, 30000, Date(2017, 6, 5), 2, 1000);
        lot(n, 0, Date(2018, 2, 5), 3, 800);
        lot(n, 0, Date(2018, 5, 5), 3, 700);
        break;
      default:
        g.TIPO_BEM = 5;
        g.PARCOMPRA = "S";
        g.ESPC_BEM = "Euro";
        g.VAL_ALI = Decimal(40000 + n);
        lot(n, 30000, Date(2017, 1, 5), 1, 10000);
        lot(n, 0, Date(2018, 7, 5), 3, 9000);
        break;
    }
    d.IMP07.push_back(g);
  }
  // Recomputing after every gain and lot is pushed fills the figures once, outside the timed loop.
  gains::recompute(d);
  return d;
}

void BM_GainsStatement100Operations(benchmark::State& state) {
  const decl::Declaration d = hundred_operations();
  const auto chosen = print::chosen_gains(d, 5, 0);
  print::GainContext c;
  c.name = d.vars.NOMECONTR;
  c.country = [](std::string_view) { return std::string("ESTADOS UNIDOS"); };
  for (auto _ : state) {
    print::Report r;
    for (const gains::Gain* g : chosen) {
      // The lots are regathered per gain inside the loop, so the timing includes the scan over all
      // IMP08 lots. Only lots of this operation with a zero RVAR_NRO are passed on.
      c.lots.clear();
      for (const gains::Lot& l : d.IMP08)
        if (l.BEM_NRO == g->BEM_NRO && l.RVAR_NRO.is_zero()) c.lots.push_back(&l);
      print::IMPRGAN(r, *g, c);
    }
    r.finish();
    benchmark::DoNotOptimize(r.text());
    // This is overwritten on each iteration, so it reports the last report's page count.
    state.counters["pages"] = r.pages();
  }
}
BENCHMARK(BM_GainsStatement100Operations)->Unit(benchmark::kMillisecond);

// One location: its totals, 3 properties, 10 assets and 5 debts.
decl::Declaration rural_location(decl::Declaration d, const char* atv) {
  // Takes the declaration by value and returns it so calls can be chained. Each call appends 1
  // totals record, 3 properties, 10 assets and 5 debts, all tagged with `atv`.
  store::imp15::Record t;
  t.ATV_BRASIL = atv;
  // Five months of 25000 give 125000, matching I4R_01. Four months of 15000 give 60000, matching
  // I4R_02. The difference is 65000, matching I4R_03.
  for (Decimal* m : {&t.I3_01OR, &t.I3_03OR, &t.I3_06OR, &t.I3_09OR, &t.I3_12OR}) *m = Decimal(25000);
  for (Decimal* m : {&t.I3_02OD, &t.I3_05OD, &t.I3_08OD, &t.I3_11OD}) *m = Decimal(15000);
  t.I4R_01 = Decimal(125000), t.I4R_02 = Decimal(60000), t.I4R_03 = Decimal(65000), t.I4R_07 = Decimal(65000);
  t.I7_1B = Decimal(100), t.I7_2B = Decimal(20), t.I7_3B = Decimal(30), t.I7_4B = Decimal(5), t.I7_5B = Decimal(40);
  d.IMP15.push_back(t);
  for (int i = 0; i < 3; ++i) {
    store::imp16::Record p;
    p.ATV_BRASIL = atv;
    p.I2R_01 = "FAZENDA NUMERO " + std::to_string(i + 1);
    p.I2R_02 = Decimal(250), p.I2R_03 = "12345678", p.I2R_04 = Decimal(100), p.I2R_05 = 1, p.I2R_07 = 1;
    p.I2R_06 = "ESTRADA MUNICIPAL KM 12, ITU - SP";
    p.CODPAIS = "249", p.RECEXT = Decimal(50000), p.DESEXT = Decimal(20000), p.RESUS = Decimal(9000);
    d.IMP16.push_back(p);
  }
  for (int i = 0; i < 10; ++i) {
    store::imp17::Record a;
    a.ATV_BRASIL = atv;
    a.CODIGO = 11;
    a.I8R_1 = std::string(250, 'T');
    a.I8R_2 = Decimal(80000);
    d.IMP17.push_back(a);
  }
  for (int i = 0; i < 5; ++i) {
    store::imp18::Record x;
    x.ATV_BRASIL = atv;
    x.I9R_1 = std::string(150, 'D');
    x.I9R_2 = Decimal(30000), x.I9R_3 = Decimal(12000);
    d.IMP18.push_back(x);
  }
  return d;
}

void BM_RuralPagesThreePropertiesEachLocation(benchmark::State& state) {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  // The inner call adds the "S" location first and the outer one adds "N", so d ends with two of
  // each record set.
  d = rural_location(rural_location(std::move(d), "S"), "N");
  const print::RuralHeader h{"CONTRIBUINTE DE TESTE DA SILVA", "12345678909",
                             [](std::string_view) { return std::string("ESTADOS UNIDOS"); }};
  // Both locations are gathered once, untimed, so the loop times only FAZ_RURAL1 and FAZ_RURAL2.
  const print::RuralLocation brazil = print::rural_location(d, "S"), abroad = print::rural_location(d, "N");
  for (auto _ : state) {
    print::Report r;
    for (const print::RuralLocation* loc : {&brazil, &abroad}) {
      print::FAZ_RURAL1(r, h, *loc);
      print::FAZ_RURAL2(r, h, *loc);
    }
    r.finish();
    benchmark::DoNotOptimize(r.text());
    state.counters["pages"] = r.pages();
  }
}
BENCHMARK(BM_RuralPagesThreePropertiesEachLocation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kardo::bench
