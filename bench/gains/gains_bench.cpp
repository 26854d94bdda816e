// The capital gains of a declaration with 100 operations, recomputed as loading and saving do:
// properties with their cost in lots (half of them sold in instalments over several months),
// movable assets abroad, shares and foreign currency with their movements. Target: ≤ 5 ms.
//
//   build-dir/bench/gains_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "decl/declaration.h"
#include "gains/gains.h"
#include "store/monthly.h"

namespace kardo::gains {
namespace {

using base::Date;
using base::Decimal;

decl::Declaration hundred_operations() {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = "12345678909";
  auto lot = [&](int n, long long cost, Date date, int op, long long qty) {
    Lot l;
    l.CPF = d.vars.CPF;
    l.BEM_NRO = n;
    l.VALOR_CUST = Decimal(cost);
    l.DATA_CUST = date;
    l.TIPO_OPER = op;
    l.MOV_ACAO = Decimal(qty);
    d.IMP08.push_back(l);
  };
  for (int n = 1; n <= 100; ++n) {
    Gain g;
    g.CPF = g.CPFALIEN = d.vars.CPF;
    g.BEM_NRO = n;
    g.BEMBRASIL = "S";
    g.VEN_PRAZO = "N";
    g.DATA_ALI = Date(2018, unsigned(1 + n % 10), 10);
    switch (n % 4) {
      case 0:  // property, three lots, every other one in instalments
        g.TIPO_BEM = 1;
        g.PARCOMPRA = "S";
        g.DATA_ADQ = Date(1980 + n % 30, 3, 1);
        g.VAL_ALI = Decimal(400000 + 1000 * n);
        for (int k = 0; k < 3; ++k) lot(n, 30000 + 1000 * k, Date(1980 + n % 30 + k, 5, 1), 0, 0);
        if (n % 8 == 0) {
          g.VEN_PRAZO = "S";
          store::GainMonths m(g);
          const Decimal part = base::DESPREZA(g.VAL_ALI / Decimal(3));
          for (int k = 0; k < 3; ++k) {
            *m.REC_MES[size_t(n % 10 + k)] = k < 2 ? part : g.VAL_ALI - part - part;
            *m.DIA_REC[size_t(n % 10 + k)] = 10;
          }
        }
        break;
      case 1:  // movable asset abroad
        g.TIPO_BEM = 2;
        g.BEMBRASIL = "N";
        g.AQUI_BR = Decimal(10000 + n), g.AQUI_US = Decimal(5000);
        g.DOLARAQU = Decimal(2), g.DOLARVEN = Decimal::of(37, 1);
        g.VALALIUS = Decimal(30000 + 10 * n);
        g.CODEXTE = "249";
        g.VAL_PARTE = Decimal(300);
        break;
      case 2:  // shares: two purchases and two sales
        g.TIPO_BEM = 3;
        g.TIPOPART = 1;
        g.PARCOMPRA = "S";
        g.VAL_ALI = Decimal(90000 + n);
        lot(n, 20000, Date(2016, 1, 5), 1, 1000);
        lot(n, 30000, Date(2017, 6, 5), 2, 1000);
        lot(n, 0, Date(2018, 2, 5), 3, 800);
        lot(n, 0, Date(2018, 5, 5), 3, 700);
        break;
      default:  // foreign currency in cash
        g.TIPO_BEM = 5;
        g.PARCOMPRA = "S";
        g.VAL_ALI = Decimal(40000 + n);
        lot(n, 30000, Date(2017, 1, 5), 1, 10000);
        lot(n, 0, Date(2018, 7, 5), 3, 9000);
        break;
    }
    d.IMP07.push_back(g);
  }
  return d;
}

void BM_GainsOfADeclaration(benchmark::State& state) {
  decl::Declaration d = hundred_operations();
  for (auto _ : state) {
    Totals t = recompute(d);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_GainsOfADeclaration)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kardo::gains

BENCHMARK_MAIN();
