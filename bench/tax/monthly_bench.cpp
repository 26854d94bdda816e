// The engines computed apart from the annual summary: one person's carnê-leão matrix from 50
// detail lines (target 0.5 ms), the rural annex of one location with 200 cash-book entries
// (1 ms), the three variable-income statements of a person loaded, recomputed and stored
// (0.5 ms), and a whole declaration with all four recomputed as loading does (1 ms).
#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "base/operator.h"
#include "decl/declaration.h"
#include "tax/calc.h"
#include "tax/leao.h"
#include "tax/renvar.h"
#include "tax/rural.h"

namespace kardo::tax {
namespace {

using base::Date;
using base::Decimal;

// Builds a SELIC table of 24 monthly rows, one for each month of the two years in the loop, all
// with the same rate Decimal::of(50, 2).
darf::SelicTable rates() {
  darf::SelicTable t;
  for (int y = 2018; y <= 2019; ++y)
    for (int m = 1; m <= 12; ++m) t.rows.push_back({{y, m}, Decimal::of(50, 2)});
  return t;
}

void add_leao(decl::Declaration& d) {
  d.vars.CPF = "12345678909";
  d.vars.CAL_AUTO = 1;
  for (int i = 0; i < 2; ++i) {
    store::imp03::Record dep;
    dep.CODIDEPEN = 3;
    d.IMP03.push_back(dep);
  }
  const char* kinds = "FFFFFFFFFFFFFFFFFFFFEEEEELLLLLLLLLLPPPPPIIIIIIIIII";  // 50 lines
  for (int i = 0; kinds[i]; ++i) {
    store::imp02::Record r;
    r.I1_1 = std::string(1, kinds[i]);
    r.I1_11 = "S";
    // Odd-numbered lines carry a CPF and even ones leave it empty, so both cases are exercised.
    r.I1_3 = i % 2 ? "123.456.789-09" : "";
    Decimal* months[12] = {&r.I1_401, &r.I1_402, &r.I1_403, &r.I1_404, &r.I1_405, &r.I1_406,
                           &r.I1_407, &r.I1_408, &r.I1_409, &r.I1_410, &r.I1_411, &r.I1_412};
    for (int m = 0; m < 12; ++m) {
      *months[m] = Decimal::of(1000 + 37 * i + 11 * m, 0) / Decimal(kinds[i] == 'F' ? 1 : 10);
      // Adding each month as it is set makes I1_4 equal to the sum of the twelve month fields.
      r.I1_4 += *months[m];
    }
    d.IMP02.push_back(r);
  }
}

// Adds one location, three properties with I2R_04 of 50, 75 and 100, 200 cash-book entries and
// three debt records.
void add_rural(decl::Declaration& d) {
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  store::imp15::Record t;
  t.ATV_BRASIL = "S";
  t.SO_TOTAL = false;
  t.I4R_04 = Decimal(5000);
  t.I7_1B = 100;
  d.IMP15.push_back(t);
  for (int p = 0; p < 3; ++p) {
    store::imp16::Record prop;
    prop.I2R_04 = Decimal(50 + 25 * p);
    d.IMP16.push_back(prop);
  }
  for (int e = 0; e < 200; ++e) {
    store::imp19::Record c;
    // Months cycle from 1 to 12 and days from 1 to 28, so every date is valid; entry 13 falls in
    // month 2 on day 14.
    c.DT_LC = Date(2018, unsigned(1 + e % 12), unsigned(1 + e % 28));
    // Entries whose index is a multiple of 3 are "D" (67 of them) and the other 133 are "C".
    c.TIPOCR = e % 3 ? "C" : "D";
    c.VALOR = Decimal::of(100000 + 731 * e, 2);
    c.NROIMO = e % 4;
    // Only entries 0, 50, 100 and 150 have TEMITR "S".
    c.TEMITR = e % 50 == 0 ? "S" : "N";
    d.IMP19.push_back(c);
  }
  for (int i = 0; i < 3; ++i) {
    store::imp18::Record debt;
    debt.I9R_2 = Decimal(20000);
    debt.I9R_3 = Decimal(15000);
    d.IMP18.push_back(debt);
  }
}

// Builds each kind's statement from ZER_RENVAR and sums it with SOMA_RENVAR before GRAVA_RV stores
// it.
void add_renvar(decl::Declaration& d) {
  for (char kind : {'1', '2', '3'}) {
    RvStatement s = ZER_RENVAR(kind);
    for (int m = 1; m <= 12; ++m) {
      // Months that are multiples of 3 are negative; month 3 gives -153000 at scale 2.
      s.cell[1][m] = Decimal::of((m % 3 ? 1 : -1) * (150000 + 1000 * m), 2);
      // Cell 4 gets -20000 in odd months and zero in even ones.
      if (kind != '3') s.cell[4][m] = Decimal::of(-20000 * (m % 2), 2);
      if (kind == '2') s.cell[21][m] = Decimal::of(1000, 2);
      if (kind == '3') s.cell[7][m] = Decimal::of(500, 2);
    }
    SOMA_RENVAR(s);
    GRAVA_RV(d, s);
  }
}

void BM_CarneLeaoMatrix(benchmark::State& state) {
  base::FixedClock clock(Date(2019, 3, 20));
  base::ScriptedOperator op(clock);
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  add_leao(d);
  // The engine is built once, outside the loop, so only FDE_LEAO is timed.
  CarneLeao leao(d, op, rates(), Date(2019, 3, 29));
  for (auto _ : state) {
    leao.FDE_LEAO("");
    benchmark::DoNotOptimize(d.vars.I2_613);
  }
}
BENCHMARK(BM_CarneLeaoMatrix)->Unit(benchmark::kMicrosecond);

void BM_RuralAnnex(benchmark::State& state) {
  base::FixedClock clock(Date(2019, 3, 20));
  base::ScriptedOperator op(clock);
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  add_rural(d);
  // Only recompute is timed; the Rural object is built once.
  Rural rural(d, op, Decimal::of(38748, 4));
  for (auto _ : state) {
    rural.recompute();
    benchmark::DoNotOptimize(d.vars.I13_07);
  }
}
BENCHMARK(BM_RuralAnnex)->Unit(benchmark::kMicrosecond);

void BM_VariableIncomeStatements(benchmark::State& state) {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  add_renvar(d);
  for (auto _ : state) {
    // Each pass reloads every statement with PRENCHE_MAT and stores it back before CALC_GRV.
    for (char kind : {'1', '2', '3'}) GRAVA_RV(d, PRENCHE_MAT(d, kind, ""));
    CALC_GRV(d);
    benchmark::DoNotOptimize(d.vars.I4_03);
  }
}
BENCHMARK(BM_VariableIncomeStatements)->Unit(benchmark::kMicrosecond);

void BM_RecomputeWithAllFour(benchmark::State& state) {
  base::FixedClock clock(Date(2019, 3, 20));
  base::ScriptedOperator op(clock);
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.USAPADRAO = "N";
  add_leao(d);
  add_rural(d);
  add_renvar(d);
  const darf::SelicTable selic = rates();
  Settings settings;
  settings.today = Date(2019, 3, 20);
  // The callback ignores its int argument and builds a fresh CarneLeao each time. It captures d
  // and op by reference, so both must outlive calc.
  settings.carne_leao = [&](int) { CarneLeao(d, op, selic, Date(2019, 3, 29)).recompute(); };
  for (auto _ : state) {
    // Rural, the variable-income statements and CALC_GRV run first, then Calc's BALANCO and CALC.
    Rural(d, op, Decimal::of(38748, 4)).recompute();
    RECALC_RV(d);
    CALC_GRV(d);
    Calc calc(d, op, settings);
    calc.BALANCO();
    calc.CALC(7, 0);
    benchmark::DoNotOptimize(d.vars.IMPPGRE);
  }
}
BENCHMARK(BM_RecomputeWithAllFour)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kardo::tax
