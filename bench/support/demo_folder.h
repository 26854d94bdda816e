// The demo folders that the benchmarks over declaration folders start from: `taxpayers` demo
// declarations (seed 5) saved into a new temporary directory, removed at the end, and a session
// on it as terminal 01 with its data, declaration and work folders there.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/operator.h"
#include "decl/demo.h"
#include "store/session.h"
#include "tax/calc.h"
#include "xbase/file.h"

namespace kardo::bench {

// The engines of a benchmark that measures the annual computation alone: a full recomputation
// (BALANCO) and the year's summary (CALC(7)). They refer to this object, which must outlive them.
struct CalcEngines {
  std::unique_ptr<tax::Calc> calc;
  decl::Engines engines() {
    decl::Engines e;
    e.recompute = [this](store::Session& s, decl::Declaration& d) {
      calc = std::make_unique<tax::Calc>(d, s.op, tax::Settings{});
      calc->BALANCO();
    };
    e.final_step = [this](store::Session&, decl::Declaration&) { calc->CALC(7); };
    return e;
  }
};

struct DemoFolder {
  base::SystemClock clock;
  base::ScriptedOperator op{clock};
  store::Session s{op, xbase::Env::posix()};
  std::string dir;

  // `prepare` runs on the empty folder before the declarations are saved (reference tables).
  DemoFolder(long taxpayers, const decl::Engines& engines, const std::function<void(store::Session&)>& prepare = {}) {
    std::string t = (std::filesystem::temp_directory_path() / "kardo-bench-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    dir = t;
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = dir + "/";
    if (prepare) prepare(s);
    long added = 0;
    if (!decl::write_demo_declarations(s, 5, taxpayers, engines, &added)) std::abort();
    s.close_all();
  }
  ~DemoFolder() {
    s.close_all();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  DemoFolder(const DemoFolder&) = delete;
  DemoFolder& operator=(const DemoFolder&) = delete;
};

// One `Folder` (built from the number of taxpayers) of each size for the whole run, made when
// first asked for: generating a large folder costs more than what is measured in it.
template <class Folder>
Folder& shared_folder(long taxpayers) {
  static std::map<long, std::unique_ptr<Folder>> folders;
  auto& f = folders[taxpayers];
  if (!f) f = std::make_unique<Folder>(taxpayers);
  return *f;
}

}  // namespace kardo::bench
