// The declaration grids on a headless screen over a declaration of 1,000 asset lines and
// 500 payment lines: opening a grid, a cursor key, a page key, an edit stored with its check
// and the grid's totals, and the memory of the process with that declaration open.
//
// A key's cost is measured as the time of a run of the grid with N keys less the time of the
// same run without them, divided by N, so opening and leaving the grid are not counted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/xtext.h"
#include "decl/demo.h"
#include "screens/entry/grids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

using namespace kardo;

namespace {

struct Bench {
  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::SystemClock clock;
  ui::Ui ui{terminal, clock};
  ui::ScreenOperator op{ui};
  store::Session s{op, xbase::Env::posix()};
  decl::ScreenContext c{ui, s, {}, {}};
  decl::OpenDeclaration o;
  std::string dir;

  Bench() {
    std::string t = (std::filesystem::temp_directory_path() / "kardo-grids-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    dir = t;
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir + "/";
    if (!store::prepare_data_folder(s, KARDO_SOURCE_DIR "/data").ok()) std::abort();
    if (!store::take_terminal_mark(s) || !store::CONFIGURA(s) || !store::load_define(s)) std::abort();
    o.d = decl::make_demo_declaration(11, 0);
    o.d.IMP04.clear();
    o.d.IMP06.clear();
    for (int i = 0; i < 1000; ++i) {
      store::imp04::Record a;
      a.CPF = o.d.vars.CPF;
      a.I7_0 = base::Decimal((i + 1) * 10);
      a.I7_1 = base::Decimal(i + 1);
      a.I7_2 = base::PADR("APARTAMENTO NA RUA " + std::to_string(i), 512);
      a.I7_3 = base::Decimal(100000 + i);
      a.I7_4 = base::Decimal(110000 + i);
      a.I7_5 = base::Decimal(11);
      o.d.IMP04.push_back(a);
    }
    for (int i = 0; i < 500; ++i) {
      store::imp06::Record p;
      p.CPF = o.d.vars.CPF;
      p.I6_1 = base::PADR("CLINICA " + std::to_string(i), 50);
      p.I6_3 = base::Decimal(10);
      p.I6_4 = base::Decimal(250 + i);
      o.d.IMP06.push_back(p);
    }
  }
  ~Bench() {
    s.close_all();
    std::filesystem::remove_all(dir);
  }
  // One run of grid `grid` with `keys` and Esc; its time in seconds. The leaving recomputation
  // of EDITA is not part of a grid's keys, so the engine is run without it (MOSTRA's path with
  // keys: EDITA without engines).
  double run(int grid, const std::string& keys) {
    h.keys(keys + (keys.empty() ? "" : " ") + "Esc");
    auto t0 = std::chrono::steady_clock::now();
    entry::EDITA(c, o, grid);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + key;
  return out;
}

void BM_OpenAssetGrid(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) entry::MOSTRA(b.c, b.o, 5);
}
BENCHMARK(BM_OpenAssetGrid)->Unit(benchmark::kMillisecond);

void BM_OpenPaymentGrid(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) entry::MOSTRA(b.c, b.o, 4);
}
BENCHMARK(BM_OpenPaymentGrid)->Unit(benchmark::kMillisecond);

// Per key: (run with N keys − run without) / N.
void per_key(benchmark::State& state, int grid, const std::string& lead, const std::string& key, int n) {
  Bench& b = bench();
  for (auto _ : state) {
    double base = b.run(grid, lead);
    double with = b.run(grid, lead + (lead.empty() ? "" : " ") + repeat(key, n));
    state.SetIterationTime(std::max(0.0, with - base) / n);
  }
}

void BM_CursorKey(benchmark::State& state) { per_key(state, 5, "", "Down", 200); }
BENCHMARK(BM_CursorKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PageKey(benchmark::State& state) { per_key(state, 5, "", "PgDn", 50); }
BENCHMARK(BM_PageKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An edit of an asset's value: typed, checked, stored, and the totals repainted.
void BM_EditStored(benchmark::State& state) { per_key(state, 5, "Right Right Right", "Enter 1 2 3 Enter Down", 50); }
BENCHMARK(BM_EditStored)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The payment grid's code cell, checked against the payment-code table.
void BM_EditPaymentCode(benchmark::State& state) { per_key(state, 4, "Right", "Enter 1 1 Enter Down", 50); }
BENCHMARK(BM_EditPaymentCode)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The resident memory of the process with the declaration open and a grid shown.
void BM_MemoryWithDeclarationOpen(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) entry::MOSTRA(b.c, b.o, 5);
  std::ifstream status("/proc/self/status");
  std::string line;
  double rss_kb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) rss_kb = std::stod(line.substr(6));
  state.counters["RSS_MB"] = rss_kb / 1024.0;
}
BENCHMARK(BM_MemoryWithDeclarationOpen)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
