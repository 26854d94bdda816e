// The export: one rich declaration's document in memory (without and with capital gains and a
// rural activity), and the export of a demo folder's declarations one after the other (load,
// document, index, copy; no hashing tool), per declaration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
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
  d.IMP07.clear();  // the plain document: no capital gains
  d.IMP08.clear();
  return d;
}

// The input of a document written at a fixed time, the automatic-debit question not asked.
exporter::DocumentInput document_input(std::string& cquer) {
  exporter::DocumentInput in;
  in.now = "15/03/2019 10:20:30";
  in.today = base::Date(2019, 3, 15);
  cquer = "3";
  in.cquer = &cquer;
  return in;
}

void Document(benchmark::State& state) {
  decl::Declaration d = rich_declaration();
  base::SystemClock clock;
  base::ScriptedOperator op(clock);
  std::string cquer;
  exporter::DocumentInput in = document_input(cquer);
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

// A rich declaration that also sells property, movable assets and shares (with lots and
// instalment months) and has a rural activity in both locations: the demo folder's gains and
// rural rows of several taxpayers gathered onto one.
decl::Declaration rich_with_gains_and_rural() {
  decl::Declaration d = rich_declaration();
  int operations = 0;
  for (uint32_t i = 0; i < 400 && operations < 12; ++i) {
    decl::Declaration g = decl::make_demo_declaration(5, i);
    const int base = operations;
    for (auto r : g.IMP07) {
      if (r.TIPO_BEM == base::Decimal(4)) continue;  // variable income stays the taxpayer's own
      r.BEM_NRO = r.BEM_NRO + base::Decimal(base);
      operations = std::max(operations, int(r.BEM_NRO.whole()));
      d.IMP07.push_back(r);
    }
    for (auto r : g.IMP08) {
      if (!r.RVAR_NRO.is_zero()) continue;
      r.BEM_NRO = r.BEM_NRO + base::Decimal(base);
      d.IMP08.push_back(r);
    }
    if (d.IMP15.empty() && !g.IMP15.empty()) {
      d.IMP15 = g.IMP15, d.IMP16 = g.IMP16, d.IMP17 = g.IMP17, d.IMP18 = g.IMP18;
      d.vars.TEMRURAL = "S";
      d.vars.ATV_BRASIL = "S";
    }
  }
  return d;
}

void RichDocumentWithGainsAndRural(benchmark::State& state) {
  decl::Declaration d = rich_with_gains_and_rural();
  base::SystemClock clock;
  base::ScriptedOperator op(clock);
  std::string cquer;
  exporter::DocumentInput in = document_input(cquer);
  // The activity abroad: the same properties again.
  exporter::RuralRows other{d.IMP15, d.IMP16, d.IMP17, d.IMP18};
  for (auto& t : other.IMP15) t.ATV_BRASIL = "N";
  for (auto& p : other.IMP16) p.ATV_BRASIL = "N";
  in.rural_rows = [&](const std::string&) -> base::Result<exporter::RuralRows> { return other; };
  size_t bytes = 0;
  int operations = 0;
  for (auto _ : state) {
    exporter::XmlWriter w;
    exporter::DocumentEffects effects;
    if (base::Status st = exporter::write_document(w, d, in, op, &effects); !st) state.SkipWithError(st.message().c_str());
    bytes = w.text().size();
    operations = effects.gains_operations;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
  state.counters["gains"] = double(operations);
  state.counters["rural_rows"] = double(d.IMP15.size() + d.IMP16.size() + d.IMP17.size() + d.IMP18.size());
}
BENCHMARK(RichDocumentWithGainsAndRural)->Unit(benchmark::kMillisecond);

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
