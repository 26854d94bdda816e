// Backups of a 10,000-taxpayer demo folder, each against what the bare tool takes on the same
// files in the same run: Archive is BKMANUAL (listing, `7zz a`, `7zz t`, the rename) against
// `7zz a -tzip` alone; PlainCopy is FAZ_COPIA (the live rows of every table written under a
// temporary name and renamed) against `cp` of the tables. Each iteration runs both, in turns;
// the counters give their milliseconds and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "backup/archiver.h"
#include "backup/backup.h"
#include "support/demo_folder.h"

using namespace kardo;

namespace {

struct Folder {
  bench::CalcEngines calc;
  bench::DemoFolder folder;
  std::string out = folder.dir + "/backup";
  std::vector<std::string> tables;
  explicit Folder(long taxpayers) : folder(taxpayers, calc.engines()) {
    std::filesystem::create_directories(out);
    for (const auto& e : std::filesystem::directory_iterator(folder.dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("IMP") && name.ends_with(".DBF")) tables.push_back(name);
    }
  }
};

double seconds_of(const std::function<bool()>& job, bool* ok) {
  auto start = std::chrono::steady_clock::now();
  *ok = job() && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double ours, double tool, int n) {
  state.counters["kardo_ms"] = ours * 1e3 / n;
  state.counters["tool_ms"] = tool * 1e3 / n;
  state.counters["ratio"] = ours / tool;
}

void Archive(benchmark::State& state) {
  Folder& f = bench::shared_folder<Folder>(state.range(0));
  const char* path = std::getenv("PATH");
  const std::string zz = backup::find_archiver(path ? path : "");
  if (zz.empty()) return state.SkipWithError("7zz not on PATH");
  backup::Options o;
  o.ask = false;
  o.archiver = zz;
  double ours = 0, tool = 0;
  int n = 0;
  bool ok = true;
  for (auto _ : state) {
    const std::string plain = f.out + "/plain.zip";
    std::filesystem::remove(plain);
    std::vector<std::string> argv = {zz, "a", "-tzip", "-bso0", "-bsp0", "--", plain};
    argv.insert(argv.end(), f.tables.begin(), f.tables.end());
    auto by_tool = [&] { return backup::run_program(argv, f.folder.dir).exit_status == 0; };
    auto by_kardo = [&] { return bool(backup::BKMANUAL(f.folder.s, backup::Data::KARDO, f.folder.dir, f.out, o)); };
    double a = n % 2 ? seconds_of(by_tool, &ok) : 0, b = seconds_of(by_kardo, &ok);
    if (n % 2 == 0) a = seconds_of(by_tool, &ok);
    tool += a, ours += b, ++n;
    state.SetIterationTime(b);
  }
  if (!ok) return state.SkipWithError("a run failed");
  report(state, ours, tool, n);
}

void PlainCopy(benchmark::State& state) {
  Folder& f = bench::shared_folder<Folder>(state.range(0));
  backup::Options o;
  o.ask = false;
  double ours = 0, tool = 0;
  int n = 0;
  bool ok = true;
  const std::string by_cp_dir = f.out + "/cp", by_kardo_dir = f.out + "/copia";
  std::filesystem::create_directories(by_cp_dir);
  for (auto _ : state) {
    std::vector<std::string> argv = {"/bin/cp"};
    argv.insert(argv.end(), f.tables.begin(), f.tables.end());
    argv.push_back(by_cp_dir);
    auto by_tool = [&] { return backup::run_program(argv, f.folder.dir).exit_status == 0; };
    auto by_kardo = [&] { return bool(backup::FAZ_COPIA(f.folder.s, f.folder.dir, by_kardo_dir, o)); };
    double a = n % 2 ? seconds_of(by_tool, &ok) : 0, b = seconds_of(by_kardo, &ok);
    if (n % 2 == 0) a = seconds_of(by_tool, &ok);
    tool += a, ours += b, ++n;
    state.SetIterationTime(b);
  }
  if (!ok) return state.SkipWithError("a run failed");
  report(state, ours, tool, n);
}

}  // namespace

BENCHMARK(Archive)->Arg(10000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Arg(10000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
