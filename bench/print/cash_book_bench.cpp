// A year's normal cash book of 1,000 dated entries (a page per month, the terms) from the
// declaration's income lines to the print file on disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "decl/declaration.h"
#include "print/cash_book_print.h"

namespace kardo::bench {
namespace {

void BM_CashBookYear1000Entries(benchmark::State& state) {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = "12345678909";
  d.vars.NOMECONTR = "CONTRIBUINTE DE TESTE DA SILVA";
  d.vars.CAL_AUTO = base::Decimal(3);
  for (int i = 0; i < 1000; ++i) {
    store::imp02::Record r;
    r.I1_1 = i % 4 == 0 ? "L" : "F";
    r.I1_11 = "S";
    r.I1_2 = "CONSULTA DO PACIENTE NUMERO " + std::to_string(i);
    r.I1_4 = base::Decimal(100 + i);
    r.DT_LC = base::Date(2018, unsigned(1 + i % 12), unsigned(1 + i % 28));
    d.IMP02.push_back(r);
  }
  print::CashBookOptions o;
  o.AVANCA_PAG = true;
  const std::string file = (std::filesystem::temp_directory_path() / "kardo-bench-cashbook.TXT").string();
  for (auto _ : state) {
    print::Report r;
    print::LIVRO_CX(r, d.vars, print::normal_book_entries(d), o, false);
    r.finish();
    std::ofstream(file, std::ios::binary) << r.text();
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_CashBookYear1000Entries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kardo::bench
