// The consistency check and the folder housekeeping on a 10,000-taxpayer demo folder:
// CheckFolderJob is `kardo --batch check` of the whole folder (the tables opened once, every
// declaration loaded, checked and its findings written); CheckOpenDeclaration is the check of
// one loaded declaration in memory; DeleteRecover deletes one taxpayer and recovers it;
// Reindex packs and re-indexes the folder's declaration tables.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "check/check.h"
#include "check/deletion.h"
#include "check/maintenance.h"
#include "decl/demo.h"
#include "decl/folder_job.h"
#include "support/demo_folder.h"
#include "store/install.h"
#include "tax/engines.h"

using namespace kardo;

namespace {

// Member order matters: calc is built before folder, so calc.engines() is valid when the folder is
// written, and s and dir bind to folder's members after it exists. catalogue and kinds are read
// once and shared by the checks.
struct Bench {
  tax::DeclarationEngines calc;
  bench::DemoFolder folder;
  store::Session& s = folder.s;
  const std::string& dir = folder.dir;
  check::Catalogue catalogue;
  check::AssetKinds kinds;

  explicit Bench(long taxpayers)
      : folder(taxpayers, calc.engines(), [](store::Session& s) {
          if (!store::install_reference_tables(s, std::string(KARDO_SOURCE_DIR) + "/data").ok()) std::abort();
        }) {
    // If either read fails the program aborts; close_all leaves no table open for the benchmarks.
    auto c = check::Catalogue::read(s);
    auto k = check::read_asset_kinds(s);
    if (!c || !k) std::abort();
    catalogue = *c, kinds = *k;
    s.close_all();
  }
};

Bench& folder(long taxpayers) { return bench::shared_folder<Bench>(taxpayers); }

// The manual time covers the job from open to close, with new engines each iteration and a fresh
// declaration and result per taxpayer. For example, 10,000 declarations taking 50 s give a
// ms_per_declaration of 5.
void CheckFolderJob(benchmark::State& state) {
  Bench& b = folder(state.range(0));
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    decl::FolderJob job(b.s);
    if (!job.open()) return state.SkipWithError("the folder job did not open");
    auto rows = job.taxpayers();
    if (!rows) return state.SkipWithError("no register");
    tax::DeclarationEngines tax;
    const decl::Engines engines = tax.engines();
    for (const decl::Taxpayer& t : *rows) {
      decl::Declaration d;
      check::Result r;
      if (!check::check_in_folder(b.s, job, t.cpf, b.catalogue, b.kinds, d, r, engines))
        return state.SkipWithError("a check failed");
    }
    job.close();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["ms_per_declaration"] = seconds * 1e3 / double(rows->size());
  }
}

void CheckOpenDeclaration(benchmark::State& state) {
  Bench& b = folder(10000);
  decl::Declaration loaded = decl::make_demo_declaration(5, 17);
  for (auto _ : state) {
    // Each iteration copies the loaded declaration, so CONFERE and write_findings start from the
    // loaded declaration again every time.
    decl::Declaration d = loaded;
    check::Result r = check::CONFERE(d, b.catalogue, b.kinds);
    check::write_findings(d.IMP11, d.vars.CPF, r.findings);
    benchmark::DoNotOptimize(r);
  }
}

void DeleteRecover(benchmark::State& state) {
  Bench& b = folder(10000);
  uint32_t i = 0;
  for (auto _ : state) {
    // Because 37 and 10,000 share no factor, (i × 37) mod 10,000 visits every taxpayer once before
    // repeating: 0, 37, 74, and so on.
    const std::string cpf = decl::make_demo_declaration(5, (i++ * 37) % 10000).vars.CPF;
    if (!check::delete_declaration(b.s, cpf, check::DeletionKind::WHOLE)) return state.SkipWithError("delete failed");
    if (!check::recover_declaration(b.s, cpf)) return state.SkipWithError("recover failed");
  }
  b.s.close_all();
}

void Reindex(benchmark::State& state) {
  Bench& b = folder(10000);
  for (auto _ : state) {
    // Runs one iteration only; the callback given to REORG returns true for every call.
    if (!check::REORG(b.s, b.dir, [](auto&, auto&) { return true; })) return state.SkipWithError("reorganise failed");
  }
}

}  // namespace

BENCHMARK(CheckFolderJob)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CheckOpenDeclaration)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteRecover)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reindex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
