// The remittance file of 1,000 slips whose payers are the taxpayers of a 1,000-taxpayer demo
// folder: reading the slips, the payers' addresses from the register, writing the file synced
// and emptying the slip table. The slips are added again, untimed, between iterations.
// The asset lists (text and XML) of every taxpayer of a 10,000-taxpayer folder, the time per
// declaration as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "base/xtext.h"
#include "comms/exports.h"
#include "comms/slips.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "support/demo_folder.h"

using namespace kardo;

namespace {

struct Folder {
  bench::CalcEngines calc;
  bench::DemoFolder folder;
  std::vector<std::string> cpfs;
  explicit Folder(long taxpayers) : folder(taxpayers, calc.engines()) {
    store::Session& s = folder.s;
    if (!store::load_define(s)) std::abort();
    if (!comms::configure_issuer(s, {"0123", "456789", "ESCRITORIO", "11222333000181", "", "109"})) std::abort();
    if (!store::ABERTURA(s, 9)) std::abort();
    xbase::Table& reg = *s.table(9);
    const int f = reg.field_index("CPF");
    for (auto st = reg.go_top(); st && !reg.eof(); st = reg.skip()) cpfs.push_back(std::string(base::ALLTRIM(reg.raw(f))));
    s.close_slot(9);
  }
  void add_slips() {
    long n = 0;
    for (const std::string& cpf : cpfs) {
      ++n;
      comms::Slip k{n, 1000 + n, folder.s.clock().today(), base::Decimal::of(12345 + n, 2), "PAGADOR " + std::to_string(n), cpf};
      if (!comms::add_slip(folder.s, k)) std::abort();
    }
    folder.s.close_slot(67);
  }
};

void RemittanceFile(benchmark::State& state) {
  Folder& f = bench::shared_folder<Folder>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    f.add_slips();
    state.ResumeTiming();
    auto path = comms::generate_remittance(f.folder.s);
    if (!path) state.SkipWithError(path.status().message().c_str());
    state.PauseTiming();
    std::remove(path->c_str());
    state.ResumeTiming();
  }
  state.counters["slips"] = double(f.cpfs.size());
}
void AssetLists(benchmark::State& state) {
  Folder& f = bench::shared_folder<Folder>(state.range(0));
  const std::string out = f.folder.dir + "/listas";
  std::filesystem::create_directories(out);
  const auto format = state.range(1) ? comms::AssetFormat::XML : comms::AssetFormat::TXT;
  long files = 0;
  double seconds = 0;
  for (auto _ : state) {
    files = 0;
    const auto start = std::chrono::steady_clock::now();
    base::Status st = comms::export_asset_lists(f.folder.s, f.folder.dir, out, {}, format, false, {},
                                                [&](const comms::AssetExportItem& i) { files += !i.path.empty(); });
    if (!st) state.SkipWithError(st.message().c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["files"] = double(files);
  state.counters["ms_per_declaration"] = seconds * 1000.0 / double(state.iterations()) / double(f.cpfs.size());
}
BENCHMARK(AssetLists)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(RemittanceFile)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
