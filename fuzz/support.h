// What the fuzz targets share: a scratch folder of their own, files written whole, an operator
// that gives every question the answer a batch run gives, and the seed-writing switch.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/date.h"
#include "base/operator.h"

namespace kardo::fuzz {

// A folder under $TMPDIR for this process alone, removed when the process ends normally (the
// path is never destroyed, so the removal at exit can still read it).
inline const std::string& scratch() {
  static const std::string& dir = *[] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kardo-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder under $TMPDIR");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch(), ec);
    });
    return new std::string(pattern);
  }();
  return dir;
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// KARDO_FUZZ_SEEDS=<folder>: a target that builds its fixed files in code writes valid seed
// inputs there (its corpus is made this way), then goes on as usual.
inline const char* seed_folder() { return std::getenv("KARDO_FUZZ_SEEDS"); }

inline void write_seed(const std::string& name, std::string_view bytes) {
  if (const char* dir = seed_folder()) write_file(std::string(dir) + "/" + name, bytes);
}

// Answers as a batch run does: the answer that writes nothing or keeps what exists.
class BatchAnswers final : public base::Operator {
 public:
  std::string AVISOSN(const base::Box& box) override {
    if (!box.batch_answer.empty()) return box.batch_answer;
    switch (box.mode) {
      case base::BOX_PLAIN:
      case base::BOX_YES_NO:
      case base::BOX_SIM_NAO_FIM: return "N";
      case base::BOX_YES_NO_CANCEL: return "I";
      case base::BOX_1_2_3:
      case base::BOX_BUTTONS:
      case base::BOX_1_TO_6: return "0";
      default: return "";
    }
  }
  std::string MENS(const base::Mens& m) override { return m.kind() == 4 ? m.value : ""; }
  void close_window(int) override {}
  bool escape_pressed() override { return false; }
  void tone(int, int) override {}
  base::Clock& clock() override { return clock_; }
  using Operator::AVISOSN;

 private:
  base::FixedClock clock_{base::Date(2019, 4, 1)};  // a question that waits never sleeps
};

}  // namespace kardo::fuzz
