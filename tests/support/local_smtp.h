// A real SMTP server on loopback for the e-mail tests: Debian's python3-aiosmtpd run by
// tests/comms/fixtures/smtp_server.py with STARTTLS required (a self-signed certificate made
// here with openssl, its CA given to the client) and AUTH (user "escritorio", password
// "segredo"). Every message it takes is stored parsed: `stored(n, "subject")`, "to", "body",
// "attached-" + file name.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "store/store_test_util.h"

namespace kardo::testing_support {

struct LocalSmtp {
  store::testing::ScratchDir dir;
  std::string out = dir / "mensagens";
  std::string ca_file = dir / "cert.pem";  // the CA the client must trust
  pid_t pid = -1;
  int to_server = -1;  // the server's stdin: closing it stops the server
  int port = 0;        // 0 when the server did not start

  // Whether the server can run on this machine (scripts/setup-deps installs it).
  static bool available() {
    return ::access("/usr/bin/python3", X_OK) == 0 && std::system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0;
  }

  LocalSmtp() {
    std::filesystem::create_directories(out);
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir / "key.pem" + " -out " + ca_file +
                            " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return;
    int in[2], outp[2];
    if (::pipe(in) != 0 || ::pipe(outp) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(outp[1], 1);
      const std::string log = dir / "server.log";  // the server's own tracebacks (a refused handshake)
      if (FILE* f = std::fopen(log.c_str(), "w")) ::dup2(fileno(f), 2);
      ::close(in[1]);
      ::close(outp[0]);
      const std::string script = std::string(KARDO_SOURCE_DIR) + "/tests/comms/fixtures/smtp_server.py";
      const std::string key = dir / "key.pem";
      ::execl("/usr/bin/python3", "python3", script.c_str(), ca_file.c_str(), key.c_str(), out.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(outp[1]);
    to_server = in[1];
    // The whole line: closing the pipe before the server has written its newline would end the
    // server on a broken pipe just after it started.
    std::string line;
    char ch;
    while (line.size() < 16 && ::read(outp[0], &ch, 1) == 1 && ch != '\n') line += ch;
    ::close(outp[0]);
    if (!line.empty()) port = std::atoi(line.c_str());
  }
  ~LocalSmtp() {
    if (to_server >= 0) ::close(to_server);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  LocalSmtp(const LocalSmtp&) = delete;
  LocalSmtp& operator=(const LocalSmtp&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  std::string stored(int n, const std::string& name) const {
    return store::testing::slurp(out + "/" + std::to_string(n) + "/" + name);
  }
  size_t count() const {
    size_t c = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out)) ++c;
    return c;
  }

  // Starts a server and runs `first` against it (the test's first sending), its outcome in
  // `outcome`. Null when no server started.
  static std::unique_ptr<LocalSmtp> start(const std::function<base::Status(LocalSmtp&)>& first, base::Status& outcome) {
    auto server = std::make_unique<LocalSmtp>();
    if (server->port <= 0) return nullptr;
    outcome = first(*server);
    return server;
  }
};

// Sets an environment variable for a scope (CURL_CA_BUNDLE, as the curl tool reads it, gives
// the client the server's CA) and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_.c_str(), old_->c_str(), 1) : ::unsetenv(name_.c_str()); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kardo::testing_support
