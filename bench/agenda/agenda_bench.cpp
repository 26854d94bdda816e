// The calendar's month page, and the month's birthday search over a folder of 10,000 taxpayers
// (their birth days spread over the year, about 830 in the month searched) into an empty
// agenda; the agenda is emptied, untimed, between iterations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "agenda/agenda.h"
#include "agenda/calendar.h"
#include "base/clock.h"
#include "base/operator.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/session.h"

using namespace kardo;

namespace {

void MonthPage(benchmark::State& state) {
  int month = 0;
  for (auto _ : state) {
    auto cells = agenda::month_page(2019, unsigned(month % 12 + 1));
    benchmark::DoNotOptimize(cells);
    ++month;
  }
}
BENCHMARK(MonthPage);

struct Office {
  base::SystemClock clock;
  base::ScriptedOperator op{clock};
  store::Session s{op, xbase::Env::posix()};
  std::string dir;

  explicit Office(long taxpayers) {
    std::string t = (std::filesystem::temp_directory_path() / "kardo-bench-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    dir = t;
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = dir + "/";
    if (!store::take_terminal_mark(s) || !store::ABERTURA(s, 9, true)) std::abort();
    xbase::Table& reg = *s.table(9);
    for (long i = 0; i < taxpayers; ++i) {
      store::imp09::Record r;
      r.CPF = base::PADR(std::to_string(10000000000L + i), 11);
      r.NOMECONTR = base::PADR("CONTRIBUINTE " + std::to_string(i), 53);
      r.NASCIMENTO = base::Date(1950 + int(i % 50), unsigned(i % 12 + 1), unsigned(i % 28 + 1));
      if (!reg.begin_append() || !store::write_record(reg, r) || !reg.commit()) std::abort();
    }
    s.close_slot(9);
  }
  ~Office() {
    s.close_all();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The agenda and its index files go; the search's first open creates them again.
  void empty_agenda() {
    s.close_slot(agenda::kAgendaSlot);
    for (const char* f : {"AGENDA.DBF", "AGENDA.CDX", "AGENDAB.CDX", "AGENDAC.CDX"}) std::filesystem::remove(dir + "/" + f);
  }
};

void BirthdaySearch(benchmark::State& state) {
  Office o(state.range(0));
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    o.empty_agenda();
    state.ResumeTiming();
    auto r = agenda::NIVER_MES(o.s, "OPERADOR", 3, 2019);
    if (!r || r->locked) state.SkipWithError("the birthday search failed");
    added = r ? r->added : 0;
  }
  state.counters["entries"] = double(added);
}
BENCHMARK(BirthdaySearch)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
