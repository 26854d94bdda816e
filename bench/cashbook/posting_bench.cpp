// Posting 100 cash-book entries into one declaration of a 50-taxpayer folder: the taxpayer
// loaded, the entries applied and one save writing the declaration and the entries' marks.
// Target: ≤ 20 ms.
//
//   build-dir/bench/cashbook_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "cashbook/posting.h"
#include "store/abertura.h"
#include "store/records.h"
#include "support/demo_folder.h"
#include "xbase/table.h"

namespace kardo::cashbook {
namespace {

using base::Decimal;

// Creates the chart of accounts CONTAS.DBF in ARQDEF, opened exclusively, with one row per account
// holding its code, page and line. Every description is "CONTA" and every status "S", and the
// remaining flag columns stay blank.
void write_chart(store::Session& s) {
  auto t = xbase::Table::create(s.env, s.folders.ARQDEF + "CONTAS.DBF",
                                {{"CDCONTA", 'C', 4, 0}, {"NMDESCRICA", 'C', 80, 0}, {"CDSTATUS", 'C', 1, 0},
                                 {"PAGINA", 'N', 2, 0}, {"LINHA", 'N', 2, 0}, {"TEMCPF", 'C', 1, 0},
                                 {"TEMCGC", 'C', 1, 0}, {"LIVROCX", 'C', 1, 0}, {"TEMDESCR", 'C', 1, 0},
                                 {"TEMOBSV", 'C', 1, 0}},
                                xbase::Share::EXCLUSIVE, true);
  if (!t) std::abort();
  struct Row {
    const char* code;
    int page, line;
  } rows[] = {{"1004", 1, 4}, {"1005", 1, 5}, {"1006", 1, 6}, {"1007", 1, 7}, {"2001", 2, 1},
              {"6010", 6, 10}, {"6001", 6, 1}, {"1331", 13, 31}, {"3002", 3, 2}, {"5042", 3, 4}};
  for (const Row& r : rows) {
    (*t)->append_blank();
    (*t)->set_text(0, r.code);
    (*t)->set_text(1, "CONTA");
    (*t)->set_text(2, "S");
    (*t)->set_number(3, Decimal(r.page));
    (*t)->set_number(4, Decimal(r.line));
    (*t)->commit();
  }
  (*t)->close();
}

// Builds the demo folder with write_chart as its hook, then takes the CPF of the register's first
// row and adds 100 cash-book entries to it. The 100 are 40 from payers (10 × 4 codes), 30 from
// tenants (3 × 10 months), 20 from clinics (10 × 2 codes) and 10 without a number (5 × 2), the
// count the benchmark checks posted against.
struct Folder : bench::DemoFolder {
  explicit Folder(long taxpayers) : DemoFolder(taxpayers, {}, write_chart) {
    store::ABERTURA(s, 9);
    s.table(9)->go_top();
    cpf = s.table(9)->text(s.table(9)->field_index("CPF"));
    s.close_all();
    // The first and last months default to 0. Any failed add aborts, since a partial set would
    // break the count of 100.
    auto entry = [&](const char* code, int value, const std::string& number, int first = 0, int last = 0) {
      Entry e;
      e.CPF = cpf;
      e.CDCONTA = code;
      e.VALODESP = Decimal(value);
      e.DESCONTA = "FONTE " + number;
      e.NROCGCCPF = number;
      e.MESINI = Decimal(first);
      e.MESFIM = Decimal(last);
      if (!add_entry(s, e)) std::abort();
    };
    // 100 entries whose posting replaces values, so every run writes the same rows.
    for (int payer = 0; payer < 10; ++payer)
      for (const char* code : {"1004", "1005", "1006", "1007"}) entry(code, 1000 + payer, "11.222.333/0001-" + std::to_string(10 + payer));
    // Each tenant entry covers the single month m, with first and last both m, and is worth 500 +
    // m.
    for (int tenant = 0; tenant < 3; ++tenant)
      for (int m = 1; m <= 10; ++m) entry("2001", 500 + m, "111.444.777-" + std::to_string(30 + tenant), m, m);
    for (int clinic = 0; clinic < 10; ++clinic) {
      entry("6010", 80 + clinic, "11.444.777/0001-" + std::to_string(50 + clinic));
      entry("6001", 90 + clinic, "11.444.777/0001-" + std::to_string(50 + clinic));
    }
    for (int i = 0; i < 5; ++i) {
      entry("1331", 10 + i, "");
      entry("3002", 20 + i, "");
    }
  }
  // Every entry of the taxpayer open again.
  void reopen_entries() {
    store::ABERTURA(s, kEntries, true);
    xbase::Table* t = s.table(kEntries);
    const int posted = t->field_index("LANCADO");
    for (t->go_top(); !t->eof(); t->skip(1)) {
      t->set_logical(posted, false);
      t->commit();
    }
    s.close_all();
  }
  std::string cpf;
};

void BM_PostHundredEntries(benchmark::State& state) {
  Folder& f = bench::shared_folder<Folder>(50);
  for (auto _ : state) {
    state.PauseTiming();
    f.reopen_entries();
    state.ResumeTiming();
    // Only the posting is timed. A missing result or any posted count other than 100 marks the run
    // as failed.
    auto r = Transferir(f.s, f.cpf);
    if (!r || r->posted != 100) state.SkipWithError("posting failed");
  }
}
BENCHMARK(BM_PostHundredEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kardo::cashbook

BENCHMARK_MAIN();
