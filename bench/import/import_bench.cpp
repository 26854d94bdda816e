// The import of the official program's declaration files: 1,000 .DEC files of one taxpayer
// each (60 records: identification, income, dependants, payments, assets, debts, exempt
// income) read and imported into a new data folder by `kardo --batch import dec`, each
// taxpayer through its load, conversion and crash-safe save. Reported per file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "base/xtext.h"
#include "import/fixture.h"
#include "support/batch_round.h"

using namespace kardo;
using bench::cpf_of;
using import::testing::DecFile;

namespace {

DecFile file_of(int i) {
  DecFile f;
  f.identification(cpf_of(i), "Contribuinte " + std::to_string(i)).put(175, "01001000").put(228, "SP").date(361, 1, 2, 1970);
  for (int k = 0; k < 10; ++k)
    f.add("21").put(14, "11222333000181").text_at(28, "Empresa " + std::to_string(k)).amount(88, "45000.10")
        .amount(127, "3000").date(140, 31, 12, 2018);
  for (int k = 1; k <= 3; ++k) f.add("25").put(14, base::STRZERO(base::Decimal(k), 5)).put(19, "21").text_at(21, "Filho").date(81, 1, 1, 2010);
  for (int k = 0; k < 12; ++k)
    f.add("26").put(14, "10").put(16, "00001").put(21, "11222333000181").text_at(35, "Clinica").amount(106, "250").put(146, "D");
  for (int k = 0; k < 20; ++k) f.add("27").put(14, "21").text_at(20, "Veiculo " + std::to_string(k)).amount(532, "900").amount(545, "1000");
  for (int k = 0; k < 5; ++k) f.add("28").put(14, "11").text_at(16, "Emprestimo").amount(528, "100").amount(541, "50");
  for (int k = 0; k < 8; ++k)
    f.add("84").put(14, "T").put(26, "0009").put(30, "11222333000181").text_at(44, "Empresa").amount(104, "10");
  return f;  // 1 + 10 + 3 + 12 + 20 + 5 + 8 = 59 records and T9
}

void ImportDec1000(benchmark::State& state) {
  const int files = 1000;
  auto root = std::filesystem::temp_directory_path() / ("kardo_import_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "origem");
  for (int i = 0; i < files; ++i) file_of(i).write((root / "origem" / (cpf_of(i) + ".DEC")).string());
  bench::run_rounds(state, root,
                    {{"import", "dec"},
                     {"--from", (root / "origem").string(), "--create-incomplete", "yes", "--wait", "5"},
                     "imported\t1000\t",
                     "import failed",
                     "ms_per_file",
                     files});
  std::filesystem::remove_all(root);
}
BENCHMARK(ImportDec1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
