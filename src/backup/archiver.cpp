/*
 * Finds and runs the external archiver without a shell. find_archiver searches a PATH-style list
 * for 7zz before 7z. run_program spawns the argument vector with input and output on /dev/null and
 * its standard error piped back, waits for it, and keeps the error text's last meaningful line.
 */
#include "backup/archiver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kardo::backup {

namespace {

// A folder with execute permission, or a missing path, is rejected.
bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The last line with something besides blanks and the dashes 7-Zip draws between sections.
std::string last_meaningful_line(const std::string& text) {
  std::string last;
  size_t start = 0;
  // The bound includes text.size(), so a final line with no newline is still examined; empty text
  // yields "".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.find_first_not_of(" -") != std::string::npos) last = line;
    start = end + 1;
  }
  return last;
}

}  // namespace

std::string find_archiver(const std::string& path) {
  for (const char* name : {"7zz", "7z"}) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      // An empty PATH entry stands for the current folder. Every folder is tried for 7zz before
      // any is tried for 7z.
      std::string candidate = end > start ? path.substr(start, end - start) : std::string(".");
      candidate += '/';
      candidate += name;
      if (executable(candidate)) return candidate;
      start = end + 1;
    }
  }
  return "";
}

RunOutcome run_program(const std::vector<std::string>& argv, const std::string& folder) {
  RunOutcome out;
  if (argv.empty()) {
    out.start_errno = EINVAL;
    return out;
  }
  int err_pipe[2];
  // Close-on-exec keeps both pipe ends out of the child, except the write end that dup2 places on
  // the child's descriptor 2.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    out.start_errno = errno;
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno. The parent's write end is
  // closed right after, so the read loop sees end of file once the child exits.
  int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(err_pipe[0]);
    out.start_errno = rc;
    return out;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
    if (n > 0) {
      // Only the end of a long report matters: keep the last 64 KB.
      text.append(buf, size_t(n));
      // Trimming starts only past 128 KB and cuts back to 64 KB, so the buffer is not shifted on
      // every read.
      if (text.size() > (128u << 10)) text.erase(0, text.size() - (64u << 10));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 reports 137.
  out.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  out.last_line = last_meaningful_line(text);
  return out;
}

}  // namespace kardo::backup
