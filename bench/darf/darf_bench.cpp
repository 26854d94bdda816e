// One DARF with its fine and SELIC interest: a carnê-leão month paid a year late over a table
// of ten years of monthly rates. Target: ≤ 50 µs.
//
//   build-dir/bench/darf_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "darf/slip.h"

namespace kardo::darf {
namespace {

using base::Date;
using base::Decimal;

void BM_OneLateDarf(benchmark::State& state) {
  SelicTable selic;
  for (int y = 2010; y <= 2019; ++y)
    for (int m = 1; m <= 12; ++m) selic.rows.push_back({{y, m}, Decimal::of(50 + m, 2)});
  decl::Declaration d;
  d.vars.CPF = "12345678909";
  d.vars.NOMECONTR = "MARIA DA SILVA";
  store::imp12::Record leao;
  leao.I2_103 = Decimal(8000);
  leao.I2_603 = Decimal::of(82345, 2);
  d.IMP12.push_back(leao);
  Request r;
  r.kind = CARNE_LEAO;
  r.first = 3;
  r.paid = Date(2019, 4, 15);
  for (auto _ : state) {
    auto slips = FAZ_O_DARF(d, selic, r);
    benchmark::DoNotOptimize(slips);
  }
}
BENCHMARK(BM_OneLateDarf)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kardo::darf

BENCHMARK_MAIN();
