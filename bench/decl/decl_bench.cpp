// Loading and saving one declaration in demo folders of 1,000 and 10,000 taxpayers: the cost
// must follow the taxpayer's rows, not the folder's. RecalcFolderJob is `kardo --batch recalc`
// as a folder job over the 10,000-taxpayer folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "decl/demo.h"
#include "support/demo_folder.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "tax/calc.h"
#include "tax/engines.h"

using namespace kardo;

namespace {

// The demo folders, written and measured with a full recomputation and the year's summary.
struct Bench {
  bench::CalcEngines calc;
  decl::Engines engines = calc.engines();
  bench::DemoFolder folder;
  store::Session& s = folder.s;

  explicit Bench(long taxpayers) : folder(taxpayers, engines) {}
};

Bench& folder(long taxpayers) { return bench::shared_folder<Bench>(taxpayers); }

void LoadDeclaration(benchmark::State& state) {
  Bench& b = folder(state.range(0));
  uint32_t i = 0;
  for (auto _ : state) {
    decl::Declaration d;
    std::string cpf = decl::make_demo_declaration(5, (i++ * 37) % uint32_t(state.range(0))).vars.CPF;
    if (!decl::INIC_VAR(b.s, d, cpf, {.mark_open = false}, b.engines)) state.SkipWithError("load failed");
    b.s.close_all();
  }
}

void SaveDeclaration(benchmark::State& state) {
  Bench& b = folder(state.range(0));
  uint32_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    decl::Declaration d;
    std::string cpf = decl::make_demo_declaration(5, (i++ * 37) % uint32_t(state.range(0))).vars.CPF;
    if (!decl::INIC_VAR(b.s, d, cpf, {.mark_open = false}, b.engines)) state.SkipWithError("load failed");
    b.s.close_all();
    state.ResumeTiming();
    if (!decl::SALVATUDO(b.s, d, {.final = true, .batch = true}, b.engines)) state.SkipWithError("save failed");
    b.s.close_all();
  }
}

// The recalculation of a folder as `kardo --batch recalc` runs it: the job opens the folder's
// tables once and lists the register; then every tenth taxpayer (1,000 of the 10,000, so that
// one run stays short; the folder is generated once per run) is loaded, recomputed and saved.
// The time is the whole job's; ms_per_declaration is what a declaration costs in it.
void RecalcFolderJob(benchmark::State& state) {
  Bench& b = folder(state.range(0));
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    decl::FolderJob job(b.s);
    if (!job.open()) return state.SkipWithError("the folder job did not open");
    auto rows = job.taxpayers();
    if (!rows) return state.SkipWithError("no register");
    long done = 0;
    for (size_t i = 0; i < rows->size(); i += 10) {
      tax::DeclarationEngines tax;
      decl::Engines engines = tax.engines();
      decl::Declaration d;
      base::Status st = job.load((*rows)[i].cpf, d, engines);
      if (st) st = job.save(d, {.final = true, .batch = true}, engines);
      if (!st) return state.SkipWithError("a declaration failed");
      ++done;
    }
    job.close();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["ms_per_declaration"] = seconds * 1e3 / double(done);
  }
}

}  // namespace

BENCHMARK(RecalcFolderJob)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDeclaration)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveDeclaration)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
