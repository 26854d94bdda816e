// The external archiver: 7-Zip's `7zz` (Debian's package 7zip), else `7z`, found on PATH and
// run with an argument vector, never through a shell, in a working folder of its own (the
// process's current folder is never changed).
//
// Exit status 0 is success, 1 a warning (a file that could not be read, for instance), 2 and
// above a failure. 7-Zip writes its errors on standard error; the last line that says something
// is kept to be shown to the operator.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"

namespace kardo::backup {

// The archiver's path: `7zz`, else `7z`, in the folders of `path` (a PATH value); "" when
// neither is there.
std::string find_archiver(const std::string& path);

struct RunOutcome {
  int start_errno = 0;    // the program could not be started (ENOENT, EACCES …); 0 when it ran
  int exit_status = -1;   // the program's exit status (128 + signal when it was killed)
  std::string last_line;  // the last line of its standard error that says something
};

// Runs `argv` (argv[0] the program's path) in `folder` and waits for it; standard output is
// discarded, standard error read.
RunOutcome run_program(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace kardo::backup
