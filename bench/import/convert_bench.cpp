// Last year's declarations carried into this year's folder: a last-year folder of 1,000
// taxpayers (each with income, family, payments, assets, a debt, an instalment sale, a
// variable-income loss, expense estimates, notes, rural activity and heirs' shares) converted
// into a new data folder by `kardo --batch import convert`. Reported per taxpayer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "import/last_year_fixture.h"
#include "support/batch_round.h"

using namespace kardo;
using bench::cpf_of;

namespace {

void ConvertLastYear1000(benchmark::State& state) {
  const int taxpayers = 1000;
  auto root = std::filesystem::temp_directory_path() / ("kardo_convert_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "install");
  import::testing::LastYearTables t;
  for (int i = 0; i < taxpayers; ++i) t.full(cpf_of(i), "Contribuinte " + std::to_string(i));
  t.write((root / "IR2018").string());
  bench::run_rounds(state, root,
                    {{"import", "convert"},
                     {"--from", (root / "IR2018").string(), "--install", (root / "install").string(), "--wait", "5"},
                     "converted\t1000\t",
                     "conversion failed",
                     "ms_per_taxpayer",
                     taxpayers});
  std::filesystem::remove_all(root);
}
BENCHMARK(ConvertLastYear1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
