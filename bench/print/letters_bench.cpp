// Form letters: one taxpayer's one-page letter merged (the 40 fields among 50 lines of text)
// and then printed into a report.
#include <benchmark/benchmark.h>

#include "base/xtext.h"
#include "print/letters.h"

namespace kardo::bench {
namespace {

// Builds 50 lines, each ending in a merge token numbered (i - 1) % 40 + 1 and a CRLF, so all 40
// tokens appear once and tokens 1 to 10 a second time.
std::string one_page_letter() {
  std::string text;
  for (int i = 1; i <= 50; ++i) {
    text += "Prezado(a) cliente, conforme combinado segue o aviso numero " + std::to_string(i) + ":";
    // For example, i = 41 gives token 1 again and i = 50 gives token 10.
    text += print::merge_token((i - 1) % 40 + 1) + "\r\n";
  }
  return text;
}

store::imp09::Record taxpayer() {
  store::imp09::Record r;
  r.CPF = "12345678909";
  // The name is padded to 53 characters with PADR, so the merge works on a padded field.
  r.NOMECONTR = base::PADR("MARIA DA SILVA", 53);
  r.CEP = "01310100 ";
  r.TELEFO = "33334444 ";
  r.TITULO = "1234567890123";
  r.NASCIMENTO = base::Date(1970, 3, 9);
  r.TEM_USO = 3661;
  r.TAM_USO = 50000;
  r.IMPPGRE = *base::Decimal::parse("1234.56");
  r.AGENCIA = "12345X";
  return r;
}

void BM_MergeOnePageLetter(benchmark::State& state) {
  const std::string text = one_page_letter();
  const store::imp09::Record r = taxpayer();
  store::define::Record office;
  // Only the merge-only benchmark sets these office values; the merge-and-print benchmark below
  // uses a default office record.
  office.VAL_SEG = 4, office.VAL_BYTE = 3, office.VAL_MIN = 120;
  for (auto _ : state) benchmark::DoNotOptimize(print::merge_letter(text, {r, office}));
}
BENCHMARK(BM_MergeOnePageLetter)->Unit(benchmark::kMicrosecond);

void BM_MergeAndPrintOnePageLetter(benchmark::State& state) {
  const std::string text = one_page_letter();
  const store::imp09::Record r = taxpayer();
  store::define::Record office;
  for (auto _ : state) {
    print::Report report;
    // The letter is merged again on every iteration, so this time covers both the merge and the
    // printing.
    print::print_letter(report, print::new_letter_format(), print::merge_letter(text, {r, office}));
    report.finish();
    benchmark::DoNotOptimize(report.text());
  }
}
BENCHMARK(BM_MergeAndPrintOnePageLetter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kardo::bench

BENCHMARK_MAIN();
