// The forms on the headless screen: leaving a field that feeds the totals (the whole summary
// recomputed and the computation screen repainted; target 2 ms) and drawing each form with
// its look-ups (target 1 ms), on a demo declaration in a data folder with the reference tables.
//
//   build-dir/bench/entry_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/codepage.h"
#include "decl/demo.h"
#include "screens/entry/forms.h"
#include "screens/entry/internal.h"
#include "store/configura.h"
#include "store/install.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

namespace kardo::entry {
namespace {

using base::Decimal;

struct World {
  World() {
    dir = std::filesystem::temp_directory_path() / ("kardo_entry_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir.string() + "/";
    store::prepare_data_folder(s, KARDO_SOURCE_DIR "/data");
    store::CONFIGURA(s);
    store::load_define(s);
    o.d = decl::make_demo_declaration(11, 0);
    o.d.vars.DEBITAUT.clear();
    o.tax.engines().recompute(s, o.d);
    o.TELA = 7;
    o.OPCIR_1 = 71;
  }
  ~World() {
    s.close_all();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::FixedClock clock{base::Date(2019, 3, 10), 10, 0, 0};
  ui::Ui ui{terminal, clock};
  ui::ScreenOperator op{ui};
  store::Session s{op, xbase::Env::posix()};
  decl::OpenDeclaration o;
  decl::ScreenContext c{ui, s, {}, {}};
};

World& world() {
  static World w;
  return w;
}

// Leaving line 31 (complementary tax) with a new value: stored, the summary recomputed, the
// complete layout repainted.
void BM_LeaveFieldThatFeedsTotals(benchmark::State& state) {
  World& w = world();
  w.o.d.vars.USAPADRAO = "N";
  form_computation(w.c, w.o, false);
  int value = 0;
  for (auto _ : state) {
    FormRun run(w.c, w.o, computation_form(false));
    ui::Field& f = run.fields[0];
    f.number = Decimal(++value % 500);
    benchmark::DoNotOptimize(f.valid(f));
  }
}
BENCHMARK(BM_LeaveFieldThatFeedsTotals)->Unit(benchmark::kMicrosecond);

void BM_DrawForm(benchmark::State& state) {
  World& w = world();
  const FormDef* forms[] = {&identification_form(), &computation_form(false), &computation_form(true), &exempt_form(),
                            &exclusive_form(), &office_form(), &spouse_form(), &estate_form(), &departure_form()};
  const FormDef& def = *forms[state.range(0)];
  for (auto _ : state) {
    FormRun run(w.c, w.o, def);
    run.draw();
  }
  state.SetLabel("form " + std::to_string(def.number) + " " + base::cp850_to_utf8(def.title.substr(0, 20)));
}
BENCHMARK(BM_DrawForm)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// The host of form 1 with its totals box.
void BM_DrawIncomeHost(benchmark::State& state) {
  World& w = world();
  w.o.TELA = 1;
  w.o.OPCIR_1 = 11;
  for (auto _ : state) entry::MTELA(w.c, w.o);
}
BENCHMARK(BM_DrawIncomeHost)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kardo::entry

BENCHMARK_MAIN();
