// Last year's declarations carried into this year's folder: a last-year folder of 1,000
// taxpayers (each with income, family, payments, assets, a debt, an instalment sale, a
// variable-income loss, expense estimates, notes, rural activity and heirs' shares) converted
// into a new data folder by `kardo --batch import convert`. Reported per taxpayer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "base/xtext.h"
#include "ids/ids.h"
#include "import/last_year_fixture.h"
#include "shell/batch.h"

using namespace kardo;

namespace {

std::string cpf_of(int i) {
  std::string base = base::STRZERO(base::Decimal(100000000 + i * 7), 9);
  return base + ids::Cpf::check_digits(base);
}

void ConvertLastYear1000(benchmark::State& state) {
  const int taxpayers = 1000;
  auto root = std::filesystem::temp_directory_path() / ("kardo_convert_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "install");
  import::testing::LastYearTables t;
  for (int i = 0; i < taxpayers; ++i) t.full(cpf_of(i), "Contribuinte " + std::to_string(i));
  t.write((root / "IR2018").string());
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string data = (root / ("data" + std::to_string(round++))).string();
    std::ostringstream o, e;
    shell::run_batch({"init", "--data", data}, [](const std::string&) { return std::nullopt; }, o, e);
    state.ResumeTiming();
    auto started = std::chrono::steady_clock::now();
    std::ostringstream out, err;
    int rc = shell::run_batch({"import", "convert", "--data", data, "--from", (root / "IR2018").string(), "--install",
                               (root / "install").string(), "--wait", "5"},
                              [](const std::string&) { return std::nullopt; }, out, err);
    if (rc != 0 || out.str().find("converted\t1000\t") == std::string::npos)
      state.SkipWithError(("conversion failed: " + err.str().substr(0, 200)).c_str());
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    state.counters["ms_per_taxpayer"] = took.count() / taxpayers;
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(ConvertLastYear1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
