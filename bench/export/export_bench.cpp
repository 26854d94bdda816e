// The export: one rich declaration's document in memory, and the export of a demo folder's
// declarations one after the other (load, document, index, copy; no hashing tool), per
// declaration. Declarations with capital gains are left out: this version refuses them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>

#include "decl/demo.h"
#include "decl/folder_job.h"
#include "support/demo_folder.h"
#include "decl/workset.h"
#include "export/document.h"
#include "export/prepara.h"
#include "store/abertura.h"
#include "tax/calc.h"

using namespace kardo;

namespace {

// A demo declaration with many rows of every kind the document writes.
decl::Declaration rich_declaration() {
  decl::Declaration d = decl::make_demo_declaration(5, 1);
  decl::Declaration more = decl::make_demo_declaration(5, 2);
  for (int i = 0; i < 40 && (d.IMP02.size() < 60); ++i) {
    for (auto r : more.IMP02) d.IMP02.push_back(r);
    for (auto r : more.IMP04) d.IMP04.push_back(r);
    for (auto r : more.IMP06) d.IMP06.push_back(r);
    for (auto r : more.IMP05) d.IMP05.push_back(r);
    more = decl::make_demo_declaration(5, 3 + i);
  }
  d.IMP07.clear();  // capital gains are not written by this version
  d.IMP08.clear();
  return d;
}

void Document(benchmark::State& state) {
  decl::Declaration d = rich_declaration();
  base::SystemClock clock;
  base::ScriptedOperator op(clock);
  exporter::DocumentInput in;
  in.now = "15/03/2019 10:20:30";
  in.today = base::Date(2019, 3, 15);
  std::string cquer = "3";
  in.cquer = &cquer;
  size_t bytes = 0;
  for (auto _ : state) {
    exporter::XmlWriter w;
    if (base::Status st = exporter::write_document(w, d, in, op); !st) state.SkipWithError(st.message().c_str());
    bytes = w.text().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
  state.counters["rows"] = double(d.IMP02.size() + d.IMP04.size() + d.IMP05.size() + d.IMP06.size());
}
BENCHMARK(Document)->Unit(benchmark::kMillisecond);

struct Folder {
  bench::CalcEngines calc;
  decl::Engines engines = calc.engines();
  bench::DemoFolder folder;
  store::Session& s = folder.s;
  base::ScriptedOperator& op = folder.op;
  const std::string& dir = folder.dir;
  std::vector<std::string> cpfs;

  explicit Folder(long taxpayers) : folder(taxpayers, engines) {
    std::filesystem::create_directories(dir + "/irpf");
    for (long i = 0; i < taxpayers; ++i) {
      decl::Declaration d = decl::make_demo_declaration(5, uint32_t(i));
      if (d.vars.SALDO >= base::Decimal() && d.IMP07.empty()) cpfs.push_back(d.vars.CPF);
    }
  }
};

// One declaration of a 1,000-taxpayer folder exported, as the batch command does it.
void FolderExport(benchmark::State& state) {
  static Folder f(state.range(0));
  ::setenv("KARDO_IHASH", "", 1);
  exporter::PreparaOptions o;
  o.official_folder = f.dir + "/irpf/";
  std::string cquer = "3";
  o.cquer = &cquer;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& cpf = f.cpfs[(i++ * 37) % f.cpfs.size()];
    decl::Declaration d;
    if (!decl::INIC_VAR(f.s, d, cpf, {.mark_open = false})) state.SkipWithError("load failed");
    d.vars.SALDO = base::Decimal();  // no cash-balance question
    if (auto r = exporter::PREPARA(f.s, d, f.op, o); r.outcome == exporter::Outcome::FAILED) state.SkipWithError(r.why.c_str());
    store::close_all_but_mark(f.s);
  }
}
BENCHMARK(FolderExport)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole folder exported as `kardo --batch export` does it: the tables read once, shared;
// every document written, one flush, one index update, the renames. One iteration is the
// whole folder; "per_declaration" is its wall time divided by the declarations exported.
void FolderExportBatch(benchmark::State& state) {
  static Folder f(state.range(0));
  ::setenv("KARDO_IHASH", "", 1);
  exporter::PreparaOptions o;
  o.official_folder = f.dir + "/irpf/";
  std::string cquer = "3";
  o.cquer = &cquer;
  for (auto _ : state) {
    decl::FolderJob job(f.s, decl::FolderJob::READING);
    if (!job.open()) state.SkipWithError("open failed");
    exporter::PreparaBatch batch(f.s, f.op, o);
    for (const std::string& cpf : f.cpfs) {
      decl::Declaration d;
      if (!job.load(cpf, d)) state.SkipWithError("load failed");
      d.vars.SALDO = base::Decimal();  // no cash-balance question
      if (auto r = batch.add(d); r && r->outcome == exporter::Outcome::FAILED) state.SkipWithError(r->why.c_str());
    }
    for (const exporter::ExportResult& r : batch.finish())
      if (r.outcome == exporter::Outcome::FAILED) state.SkipWithError(r.why.c_str());
    job.close();
    store::close_all_but_mark(f.s);
  }
  state.counters["declarations"] = double(f.cpfs.size());
  state.counters["per_declaration"] = benchmark::Counter(
      double(f.cpfs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FolderExportBatch)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
