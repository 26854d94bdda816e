// What the benchmarks of a whole batch job share: generated CPFs, and rounds that each make a
// new data folder ready outside the timing and then time the job on it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/xtext.h"
#include "ids/ids.h"
#include "shell/batch.h"

namespace kardo::bench {

// The i-th generated CPF: distinct for each i, with valid check digits.
inline std::string cpf_of(int i) {
  std::string base = base::STRZERO(base::Decimal(100000000 + i * 7), 9);
  return base + ids::Cpf::check_digits(base);
}

// A batch job timed on a fresh data folder: `kardo --batch <job> --data DIR <options>`, an
// error unless it succeeds and its output holds `expect`; the time per item in `counter`.
struct BatchRound {
  std::vector<std::string> job;      // "import", "dec"
  std::vector<std::string> options;  // after "--data DIR"
  std::string expect;                // "imported\t1000\t"
  std::string failure;               // the error's lead: "import failed"
  std::string counter;               // "ms_per_file"
  int items;
};

// Each round's data folder is `root`/data<round>, made by `init` outside the timing.
inline void run_rounds(benchmark::State& state, const std::filesystem::path& root, const BatchRound& r) {
  auto no_answer = [](const std::string&) { return std::nullopt; };
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string data = (root / ("data" + std::to_string(round++))).string();
    std::ostringstream o, e;
    shell::run_batch({"init", "--data", data}, no_answer, o, e);
    std::vector<std::string> args = r.job;
    args.insert(args.end(), {"--data", data});
    args.insert(args.end(), r.options.begin(), r.options.end());
    state.ResumeTiming();
    auto started = std::chrono::steady_clock::now();
    std::ostringstream out, err;
    int rc = shell::run_batch(args, no_answer, out, err);
    if (rc != 0 || out.str().find(r.expect) == std::string::npos)
      state.SkipWithError((r.failure + ": " + err.str().substr(0, 200)).c_str());
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    state.counters[r.counter] = took.count() / r.items;
  }
}

}  // namespace kardo::bench
