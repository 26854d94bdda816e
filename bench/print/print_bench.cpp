// The print layer: the PDF of a 1,000-page print file, the report writer filling pages, a
// print run over a demo folder (the folder walk and the read-only load of every declaration,
// with a one-page printout standing for the declaration pages), and the register report of a
// 10,000-taxpayer folder.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "decl/demo.h"
#include "print/declaration_print.h"
#include "print/pdf.h"
#include "print/report.h"
#include "print/run.h"
#include "support/demo_folder.h"
#include "tax/calc.h"
#include "tax/engines.h"

namespace kardo::bench {
namespace {

// `pages` pages of 60 rows: normal-pitch lines of 80 columns and a condensed table of 132.
std::string print_file(int pages) {
  print::Report r;
  for (int p = 0; p < pages; ++p) {
    r.at(0, 0, r.dividers().LIN_DIV1);
    r.at(1, 0, "Nome: CONTRIBUINTE DE TESTE DA SILVA");
    r.at(2, 0, "CPF: 123.456.789-09");
    r.say(44, "IMPOSTO DE RENDA - PESSOA FISICA");
    r.at(3, 0, "");
    r.condensed();
    for (int row = 4; row < 60; ++row) {
      r.at(row, 1, "01  CASA RESIDENCIAL SITUADA NA RUA DAS FLORES, 123, CENTRO, SAO PAULO - SP");
      r.say(104, *base::Decimal::parse("123456.78"));
      r.say(118, *base::Decimal::parse("234567.89"));
    }
    r.normal();
  }
  r.finish();
  return r.text();
}

void BM_Pdf1000Pages(benchmark::State& state) {
  const std::string text = print_file(1000);
  const std::string pdf = (std::filesystem::temp_directory_path() / "kardo-bench-print.PDF").string();
  for (auto _ : state) {
    auto pages = print::write_pdf(text, pdf);
    if (!pages || *pages != 1000) state.SkipWithError("PDF not written");
  }
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_Pdf1000Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportWriter1000Pages(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(print_file(1000));
}
BENCHMARK(BM_ReportWriter1000Pages)->Unit(benchmark::kMillisecond);

struct PrintFolder : DemoFolder {
  static decl::Engines engines() {
    static tax::DeclarationEngines tax;
    return tax.engines();
  }
  explicit PrintFolder(long taxpayers) : DemoFolder(taxpayers, engines()) {}
};

// A run over every declaration of the folder; the time per declaration as a counter.
void BM_RunAllDeclarations(benchmark::State& state) {
  PrintFolder& f = shared_folder<PrintFolder>(state.range(0));
  print::Kinds kinds;
  kinds.add(print::DECL_RECEITA, {"uma página", [](print::PageJob& j) {
                                    j.report.at(0, 0, j.d.vars.CPF);
                                    j.report.say(20, j.d.vars.NOMECONTR);
                                    return base::Status();
                                  }});
  print::RunSettings settings;
  settings.sel = {print::DECL_RECEITA, 1, 5, print::ALL};
  for (auto _ : state) {
    auto run = print::run_print(f.s, kinds, settings, {});
    if (!run || run->printed() != state.range(0)) state.SkipWithError("run failed");
  }
  state.counters["ms_per_declaration"] = benchmark::Counter(
      double(state.range(0)) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunAllDeclarations)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One rich declaration's print file, pages 1 to 5 (the declaration computed beforehand, as the
// run loads it).
void BM_DeclarationPages1To5(benchmark::State& state) {
  PrintFolder& f = shared_folder<PrintFolder>(1);
  decl::Declaration d = decl::make_demo_declaration(31, 7);
  tax::Calc calc(d, f.op);
  calc.BALANCO();
  print::RunSettings settings;
  settings.sel = {print::DECL_RECEITA, 1, 1, print::INDIVIDUAL};
  const print::KindPrinter kind = print::declaration_kind(print::DECL_RECEITA);
  size_t bytes = 0;
  for (auto _ : state) {
    print::Report report;
    for (int page = 1; page <= 5; ++page) {
      print::PageJob j{f.s, d, report, settings, page, 1};
      j.calc = &calc;
      if (!kind.page(j)) state.SkipWithError("page failed");
    }
    report.finish();
    bytes = report.text().size();
    benchmark::DoNotOptimize(report.text());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DeclarationPages1To5)->Unit(benchmark::kMillisecond);

// The declaration printout (pages 1 to 6) over every declaration of the folder.
void BM_RunDeclarationPrintout(benchmark::State& state) {
  PrintFolder& f = shared_folder<PrintFolder>(state.range(0));
  print::RunSettings settings;
  settings.sel = {print::DECL_RECEITA, 1, 1, print::ALL};
  const print::Kinds kinds = print::built_kinds();
  for (auto _ : state) {
    auto run = print::run_print(f.s, kinds, settings, {});
    if (!run || run->printed() != state.range(0)) state.SkipWithError("run failed");
  }
  state.counters["ms_per_declaration"] = benchmark::Counter(
      double(state.range(0)) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunDeclarationPrintout)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The register report (summary list by name) of every taxpayer of the folder: the temporary
// index built in the work folder, the walk and the list.
void BM_RegisterSummaryByName(benchmark::State& state) {
  PrintFolder& f = shared_folder<PrintFolder>(state.range(0));
  print::RunSettings settings;
  settings.sel = {print::REGISTER, 2, 1, print::ALL};
  settings.options = {{"order", "2"}, {"register", "summary"}};
  const print::Kinds kinds = print::built_kinds();
  int pages = 0;
  for (auto _ : state) {
    auto run = print::run_print(f.s, kinds, settings, {});
    if (!run || run->outcomes.size() != 1 || run->outcomes[0].state != print::Outcome::PRINTED)
      state.SkipWithError("run failed");
    else
      pages = run->pages;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_RegisterSummaryByName)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kardo::bench

BENCHMARK_MAIN();
