// Helpers of the print tests: stub programs put first on PATH (lp, lpstat), recording the
// argument vectors they were given.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "xbase/xbase_test_util.h"

namespace kardo::print::testing {

// A folder of stub programs first on PATH while the object lives. Each stub appends its
// arguments, one per line and then "--", to `log()`.
class StubPath {
 public:
  StubPath() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
  }
  ~StubPath() { ::setenv("PATH", old_path_.c_str(), 1); }
  StubPath(const StubPath&) = delete;
  StubPath& operator=(const StubPath&) = delete;

  // A program `name` running the shell `body` after recording its arguments.
  void add(const std::string& name, const std::string& body) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log() << "'; done\n"
                        << "echo -- >> '" << log() << "'\n"
                        << body << "\n";
    ::chmod(path.c_str(), 0755);
  }
  std::string log() const { return dir_.path() + "/calls.log"; }
  std::string calls() const {
    std::ifstream in(log());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir() const { return dir_.path(); }

 private:
  xbase::testing::ScratchDir dir_;
  std::string old_path_;
};

}  // namespace kardo::print::testing
