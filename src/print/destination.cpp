/*
 * Runs the lpstat and lp command-line tools as child processes to list print queues, find the
 * default queue and submit jobs. run_program is the shared base: it spawns a program with stdin
 * from /dev/null, gathers its stdout and stderr through pipes, then reaps it. send turns a failed
 * lp run into an error message converted to code page 850, and a successful one into the job id.
 * destinations puts fixed choices after the installed queues, and is_text_printer matches a queue
 * against a comma-separated list.
 */
#include "print/destination.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"

extern char** environ;

namespace kardo::print {

using base::Code;
using base::Status;
using namespace base::literals;

std::string pdf_file_choice() { return "Arquivo PDF"; }

std::string print_failed_message() { return "ATENÇÃO !!! Não foi possível iniciar a impressão"_cps; }

// Fails with NOT_FOUND when posix_spawnp reports ENOENT and with IO for pipe or other spawn
// errors; exit_status is -1 when the child did not exit normally.
base::Result<ProgramRun> run_program(const std::vector<std::string>& args) {
  if (args.empty()) return Status(Code::INVALID, "no program to run");
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Status(Code::IO, std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return Status(Code::IO, std::strerror(errno));
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  // argv needs non-const char*, so the strings are copied first.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return Status(rc == ENOENT ? Code::NOT_FOUND : Code::IO, args[0] + ": " + std::strerror(rc));
  }
  // Both pipes read together, so a program filling one of them never waits on us.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to a read, so a closed pipe returns 0 and is counted off.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

namespace {

std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  // find_last_not_of cannot return npos here because a non-space character was already found.
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::string t = trimmed(l);
    if (!t.empty()) lines.push_back(t);
  }
  return lines;
}

base::Result<std::string> send(std::vector<std::string> argv) {
  auto run = run_program(argv);
  std::string why;
  if (!run) why = run.status().message();
  else if (run->exit_status != 0) why = trimmed(run->err.empty() ? run->out : run->err);
  if (!why.empty()) return Status(Code::IO, print_failed_message() + " " + base::utf8_to_cp850(why));
  // "request id is LASER-12 (1 file(s))"
  std::istringstream words(run->out);
  std::string w, prev;
  // The word after "is" is taken as the job id, e.g. "LASER-12" from the sample line; without an
  // "is", the whole trimmed output is returned.
  while (words >> w) {
    if (prev == "is") return w;
    prev = w;
  }
  return trimmed(run->out);
}

}  // namespace

Printers installed_printers(const Getenv& env) {
  Printers p;
  // If lpstat -e fails, installed stays empty; blank lines are dropped by lines_of.
  if (auto e = run_program({"lpstat", "-e"}); e && e->exit_status == 0) p.installed = lines_of(e->out);
  // A non-empty PRINTER variable wins over lpstat -d.
  if (auto v = env("PRINTER"); v && !v->empty()) {
    p.default_printer = *v;
  } else if (auto d = run_program({"lpstat", "-d"}); d && d->exit_status == 0) {
    // "system default destination: LASER"; "no system default destination" has no colon.
    size_t colon = d->out.find(':');
    if (colon != std::string::npos) p.default_printer = trimmed(d->out.substr(colon + 1));
  }
  return p;
}

std::vector<std::string> destinations(const Printers& printers) {
  std::vector<std::string> rows = printers.installed;
  // The fixed choices always follow the queues, in this order.
  rows.push_back(kNaoDos);
  rows.push_back(kNoPrinter);
  rows.push_back(pdf_file_choice());
  return rows;
}

base::Result<std::string> send_pdf(const std::string& printer, const std::string& pdf, const std::string& title) {
  return send({"lp", "-d", printer, "-t", title, "-o", "media=A4", pdf});
}

base::Result<std::string> send_raw(const std::string& printer, const std::string& text_file, const std::string& title) {
  // The raw option makes lp send the text file to the queue unfiltered.
  return send({"lp", "-d", printer, "-t", title, "-o", "raw", text_file});
}

// Each comma-separated item is trimmed before comparing, so "LASER, MATRIZ" matches queue
// "MATRIZ"; an empty queue or absent list gives false.
bool is_text_printer(const std::string& queue, const std::optional<std::string>& text_printers) {
  if (!text_printers || queue.empty()) return false;
  std::string_view rest = *text_printers;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (base::ALLTRIM(rest.substr(0, comma)) == queue) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace kardo::print
