// E-mail: the checks in their order, the header injection refused, and the sending against a
// real local server (python3-aiosmtpd with STARTTLS and AUTH, its CA given through
// CURL_CA_BUNDLE) whose stored messages are read back; a scripted server for the refusals.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "comms/comms_fixture.h"
#include "comms/mail.h"
#include "support/loopback_http.h"

namespace kardo::comms {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::spit;

MailSettings settings(const std::string& server, TlsMode tls = TlsMode::STARTTLS) {
  MailSettings m;
  m.server = server, m.user = "escritorio", m.password = "segredo", m.sender = "escritorio@example.com", m.tls = tls;
  m.connect_ms = 3000, m.total_ms = 10000;
  return m;
}

TEST(Mail, ChecksInOrderAndNoHeaderInjection) {
  ScratchDir dir;
  spit(dir / "anexo.pdf", "%PDF");
  struct Case {
    MailSettings m;
    Mail mail;
    const char* message;  // UTF-8; empty: accepted
  } cases[] = {
      {[] { auto m = settings("smtp.example.com"); m.user.clear(); m.server.clear(); return m; }(), {"a@b.com", "x", "y", ""},
       "Falta configurar o nome do usuário do email"},
      {[] { auto m = settings(""); return m; }(), {"a@b.com", "x", "y", ""}, "Falta configurar o servidor SMTP do email"},
      {settings("smtp.example.com"), {" ", "x", "y", ""}, "Preencha antes o endereço para enviar"},
      {settings("smtp.example.com"), {"a@b.com\r\nBcc: c@d.com", "x", "y", ""}, "O endereço e o assunto não podem ter quebra de linha"},
      {settings("smtp.example.com"), {"a@b.com", "Oi\r\nBcc: c@d.com", "y", ""}, "O endereço e o assunto não podem ter quebra de linha"},
      {settings("smtp.example.com"), {"a@b.com, c@d.com", "x", "y", ""}, "Endereço de email inválido: a@b.com, c@d.com"},
      {settings("smtp.example.com"), {"a b@c.com", "x", "y", ""}, "Endereço de email inválido: a b@c.com"},
      {settings("smtp.example.com"), {"a@@c.com", "x", "y", ""}, "Endereço de email inválido: a@@c.com"},
      {settings("smtp.example.com", TlsMode::NONE), {"a@b.com", "x", "y", ""},
       "Envio sem criptografia (SMTP_TLS=NONE) só para um servidor local"},
      {settings("smtp.example.com"), {"a@b.com", "x", "y", "/nao/existe.pdf"}, "Arquivo /nao/existe.pdf não encontrado"},
      {settings("127.0.0.1:2525", TlsMode::NONE), {"a@b.com", "x", "", dir / "anexo.pdf"}, ""},
  };
  for (Case& c : cases)
    EXPECT_EQ(base::cp850_to_utf8(check_mail(c.m, c.mail).message()), c.message) << c.mail.to << " " << c.mail.subject;
  EXPECT_EQ(cases[10].mail.body, "Veja arquivo anexado");
  EXPECT_EQ(encoded_subject("Declaracao"), "Declaracao");
  EXPECT_EQ(encoded_subject(base::utf8_to_cp850("Declaração")), "=?UTF-8?B?RGVjbGFyYcOnw6Nv?=");
}

// The python server, its port, and its stdin: closing it stops the server.
struct LocalSmtp {
  ScratchDir dir;
  std::string out = dir / "mensagens";
  pid_t pid = -1;
  int to_server = -1;
  int port = 0;
  LocalSmtp() {
    std::filesystem::create_directories(out);
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir / "key.pem" + " -out " +
                            dir / "cert.pem" + " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 2>/dev/null";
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
      const std::string cert = dir / "cert.pem", key = dir / "key.pem";
      ::execl("/usr/bin/python3", "python3", script.c_str(), cert.c_str(), key.c_str(), out.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(outp[1]);
    to_server = in[1];
    char buf[32] = {};
    ssize_t n = ::read(outp[0], buf, sizeof buf - 1);
    ::close(outp[0]);
    if (n > 0) port = std::atoi(buf);
  }
  ~LocalSmtp() {
    if (to_server >= 0) ::close(to_server);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  std::string stored(int n, const std::string& name) const { return slurp(out + "/" + std::to_string(n) + "/" + name); }
  size_t count() const {
    size_t c = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out)) ++c;
    return c;
  }
};

TEST(Mail, SentOverStartTlsWithAuthAndReadBack) {
  if (::access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/setup-deps installs it)";
  ScratchDir files;
  static const char kPdf[] = "%PDF-1.4\n\x01\x02\xff binary";
  const std::string pdf(kPdf, sizeof kPdf - 1);
  spit(files / "declaracao.pdf", pdf);
  Mail text{"cliente@example.com", base::utf8_to_cp850("Declaração 2019"), base::utf8_to_cp850("Olá, João.\r\nPendências: nenhuma."), ""};
  // The Python server now and then drops the first connection it takes right after starting;
  // such a start is retried with a new server (at most three), as nothing was stored by it.
  std::unique_ptr<LocalSmtp> started;
  MailSettings m;
  base::Status st;
  for (int attempt = 0; attempt < 3; ++attempt) {
    started = std::make_unique<LocalSmtp>();
    ASSERT_GT(started->port, 0);
    m = settings("127.0.0.1:" + std::to_string(started->port));
    m.ca_file = started->dir / "cert.pem";
    ASSERT_TRUE(check_mail(m, text));
    st = send_mail(m, text);
    const bool dropped = st.message().find("Connection reset") != std::string::npos ||
                         st.message().find("response reading failed") != std::string::npos;
    if (st || !dropped) break;
  }
  ASSERT_TRUE(st) << st.message();
  LocalSmtp& server = *started;
  Mail attached{"cliente@example.com", "Arquivo", "", files / "declaracao.pdf"};
  ASSERT_TRUE(check_mail(m, attached));
  ASSERT_TRUE(send_mail(m, attached));
  ASSERT_EQ(server.count(), 2u);
  EXPECT_EQ(server.stored(0, "subject"), "Declaração 2019");
  EXPECT_EQ(server.stored(0, "to"), "cliente@example.com");
  EXPECT_EQ(server.stored(0, "body"), "Olá, João.\r\nPendências: nenhuma.");
  EXPECT_EQ(server.stored(1, "body"), "Veja arquivo anexado");
  EXPECT_EQ(server.stored(1, "attached-declaracao.pdf"), pdf);

  // A wrong password and a server whose certificate is not trusted: nothing stored.
  MailSettings wrong = m;
  wrong.password = "errada";
  base::Status refused = send_mail(wrong, text);
  EXPECT_TRUE(refused.message().starts_with("Error: ")) << refused.message();
  MailSettings untrusted = m;
  untrusted.ca_file = files / "declaracao.pdf";
  EXPECT_FALSE(send_mail(untrusted, text));
  EXPECT_EQ(server.count(), 2u);
}

// A plain SMTP server on loopback that answers from a script: each entry is the reply to the
// next line the client sends (the first is the greeting); "" drops the connection.
class ScriptedSmtp {
 public:
  explicit ScriptedSmtp(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET, a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedSmtp() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  bool got_data_end() const { return data_end_; }

 private:
  void serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string pending;
    bool in_data = false;
    for (size_t i = 0; i < replies_.size(); ++i) {
      if (i > 0) {  // the client's next line (in DATA: up to the lone ".")
        for (;;) {
          size_t eol = pending.find("\r\n");
          if (eol != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 2);
            if (in_data && line != ".") continue;
            if (in_data) data_end_ = true;
            in_data = false;
            if (line == "DATA") in_data = true;
            break;
          }
          char buf[4096];
          ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) {
            ::close(c);
            return;
          }
          pending.append(buf, size_t(n));
        }
      }
      if (replies_[i].empty()) break;
      const std::string r = replies_[i] + "\r\n";
      ::send(c, r.data(), r.size(), MSG_NOSIGNAL);
      if (replies_[i] == "354 go on") in_data = true;
    }
    ::close(c);
  }
  std::vector<std::string> replies_;
  int fd_ = -1, port_ = 0;
  bool data_end_ = false;
  std::thread thread_;
};

TEST(Mail, RefusalsOfTheServerAreShown) {
  const std::vector<std::string> hello = {"220 scripted", "250-scripted\r\n250 AUTH PLAIN"};
  struct Case {
    const char* what;
    std::vector<std::string> replies;
  } cases[] = {
      {"535 on AUTH", {"535 authentication failed"}},
      {"554 after DATA", {"235 ok", "250 ok", "250 ok", "354 go on", "554 rejected"}},
      {"dropped", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> replies = hello;
    replies.insert(replies.end(), c.replies.begin(), c.replies.end());
    ScriptedSmtp server(replies);
    Mail mail{"cliente@example.com", "Assunto", "Texto", ""};
    base::Status st = send_mail(settings("127.0.0.1:" + std::to_string(server.port()), TlsMode::NONE), mail);
    EXPECT_FALSE(st) << c.what;
    EXPECT_TRUE(st.message().starts_with("Error: ")) << c.what << ": " << st.message();
  }
}

}  // namespace
}  // namespace kardo::comms
