// E-mail: the checks in their order, the header injection refused, and the sending against a
// real local server (python3-aiosmtpd with STARTTLS and AUTH, its CA given through
// CURL_CA_BUNDLE) whose stored messages are read back; a scripted server for the refusals.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <tuple>
#include <thread>

#include "comms/comms_fixture.h"
#include "comms/mail.h"
#include "support/local_smtp.h"

namespace kardo::comms {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::spit;
using testing_support::LocalSmtp;

// The timeouts are in milliseconds: 3 s to connect and 10 s in all. TLS defaults to STARTTLS.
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
  // check_mail's messages are in code page 850 and are converted to UTF-8 to compare them with the
  // literals.
  for (Case& c : cases)
    EXPECT_EQ(base::cp850_to_utf8(check_mail(c.m, c.mail).message()), c.message) << c.mail.to << " " << c.mail.subject;
  // check_mail fills an empty body with a default text, which shows that it changes the Mail it is
  // given.
  EXPECT_EQ(cases[10].mail.body, "Veja arquivo anexado");
  EXPECT_EQ(encoded_subject("Declaracao"), "Declaracao");
  // An ASCII subject is passed through unchanged. An accented one becomes a UTF-8 base64 encoded
  // word.
  EXPECT_EQ(encoded_subject(base::utf8_to_cp850("Declaração")), "=?UTF-8?B?RGVjbGFyYcOnw6Nv?=");
}

TEST(Mail, SentOverStartTlsWithAuthAndReadBack) {
  if (!LocalSmtp::available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/setup-deps installs it)";
  ScratchDir files;
  // The control bytes and 0xff check that the attachment comes back byte for byte. The `sizeof -
  // 1` drops the terminating NUL.
  static const char kPdf[] = "%PDF-1.4\n\x01\x02\xff binary";
  const std::string pdf(kPdf, sizeof kPdf - 1);
  spit(files / "declaracao.pdf", pdf);
  Mail text{"cliente@example.com", base::utf8_to_cp850("Declaração 2019"), base::utf8_to_cp850("Olá, João.\r\nPendências: nenhuma."), ""};
  MailSettings m;
  base::Status st;
  // The first check and send run inside the callback while the server is up, and the test expects
  // their result in `st`. The settings it builds are kept in `m` for the later sends.
  auto started = LocalSmtp::start(
      [&](LocalSmtp& server) {
        m = settings(server.address());
        m.ca_file = server.ca_file;
        if (base::Status c = check_mail(m, text); !c) return c;
        return send_mail(m, text);
      },
      st);
  ASSERT_TRUE(started);
  ASSERT_TRUE(st) << st.message();
  LocalSmtp& server = *started;
  Mail attached{"cliente@example.com", "Arquivo", "", files / "declaracao.pdf"};
  ASSERT_TRUE(check_mail(m, attached));
  ASSERT_TRUE(send_mail(m, attached));
  ASSERT_EQ(server.count(), 2u);
  // The subject and body were sent in code page 850 but are stored in UTF-8, so the accents
  // survive the encoding.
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
  // A PDF given as the CA file cannot verify the server's certificate, so the send fails. The
  // count staying at 2 shows that neither refused send stored anything.
  untrusted.ca_file = files / "declaracao.pdf";
  EXPECT_FALSE(send_mail(untrusted, text));
  EXPECT_EQ(server.count(), 2u);
}

// "Configura o Email" stored: the password only when memorised (else 19 blanks), a value too
// long for its field or with a line break refused with nothing stored; the letter merged with
// the register of whichever listed folder holds the taxpayer; pending items before the letter.
TEST(Mail, SettingsStoredAndTheBodyPieces) {
  testing::Office o;
  store::Session& s = o.t.s;
  // When the password is not memorised, SEN_USUA holds 19 blanks, MEMORIZ holds "N", and
  // mail_settings gives no password.
  ASSERT_TRUE(configure_mail(s, {"smtp.example.com:587", "escritorio", "escritorio@example.com", false, "segredo"}));
  EXPECT_EQ(s.define.SEN_USUA, std::string(19, ' '));
  EXPECT_EQ(s.define.MEMORIZ, "N");
  EXPECT_EQ(mail_settings(s).password, "");
  ASSERT_TRUE(configure_mail(s, {"smtp.example.com:587", "escritorio", "escritorio@example.com", true, "segredo"}));
  ASSERT_TRUE(store::load_define(s));  // as another terminal reads it
  EXPECT_EQ(s.define.SEN_USUA, base::PADR("segredo", 19));
  MailSettings m = mail_settings(s);
  EXPECT_EQ(std::make_tuple(m.server, m.user, m.sender, m.password),
            std::make_tuple("smtp.example.com:587", "escritorio", "escritorio@example.com", "segredo"));
  // The three refused settings are a 20-character password (SEN_USUA holds 19), an overlong
  // server, and a line break in the sender.
  const MailConfig refused[] = {
      {"smtp.example.com", "escritorio", "e@example.com", true, std::string(20, 'x')},
      {std::string(48, 'h'), "escritorio", "e@example.com", false, ""},
      {"smtp.example.com", "escritorio", "e@example.com\r\nBcc: x@y.com", false, ""},
  };
  for (const MailConfig& c : refused) {
    EXPECT_EQ(configure_mail(s, c).code(), base::Code::INVALID) << c.sender;
    // After each refusal the define is reloaded and still holds the earlier password, which shows
    // nothing was written.
    ASSERT_TRUE(store::load_define(s));
    EXPECT_EQ(s.define.SEN_USUA, base::PADR("segredo", 19)) << c.sender;
  }

  // Ana is registered only in the listed second folder, yet letter_body finds her there and puts
  // her name in place of «Nome».
  o.add({"52998224725", "Ana Lima", "Rua", "Direita", "10", "Centro", "01310100", "Campinas", "SP"}, o.other);
  spit(o.data / "AVISO.TXT", base::utf8_to_cp850("Prezada «Nome»,\r\nSegue a declaração.\r\n"));
  auto letter = letter_body(s, "52998224725", o.data / "AVISO.TXT");
  ASSERT_TRUE(letter) << letter.status().message();
  EXPECT_EQ(base::cp850_to_utf8(*letter), "Prezada Ana Lima,\r\nSegue a declaração.\r\n");
  // A CPF registered in no folder gives NOT_FOUND.
  EXPECT_EQ(letter_body(s, "11144477735", o.data / "AVISO.TXT").status().code(), base::Code::NOT_FOUND);

  // The pending items come first and lose their trailing CR LF. A blank line separates them from
  // the letter only when both are present.
  EXPECT_EQ(mail_body("", "Carta"), "Carta");
  EXPECT_EQ(mail_body("Falta o informe\r\n", ""), "Falta o informe");
  EXPECT_EQ(mail_body("Falta o informe\r\n", "Carta"), "Falta o informe\r\n\r\nCarta");
}

// A plain SMTP server on loopback that answers from a script: each entry is the reply to the
// next line the client sends (the first is the greeting); "" drops the connection.
class ScriptedSmtp {
 public:
  // Binding port 0 on loopback lets the system pick a free port, which getsockname reads back. One
  // connection is served on a thread.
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
  // Shutting down the listening socket lets a pending accept return, so that the join can finish.
  ~ScriptedSmtp() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  bool got_data_end() const { return data_end_; }

 private:
  // The first reply (the greeting) is sent at once. Each later reply waits for one complete client
  // line.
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
            // Inside DATA, message lines are skipped until the lone ".", which counts as the line
            // being answered and sets data_end_.
            if (in_data && line != ".") continue;
            if (in_data) data_end_ = true;
            in_data = false;
            if (line == "DATA") in_data = true;
            break;
          }
          char buf[4096];
          ssize_t n = ::recv(c, buf, sizeof buf, 0);
          // When the client closes or fails, serving ends without sending further replies.
          if (n <= 0) {
            ::close(c);
            return;
          }
          pending.append(buf, size_t(n));
        }
      }
      // An empty entry closes the connection without a reply.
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
  // The second entry is a multi-line EHLO answer, sent as one entry with an inner CR LF, that
  // advertises AUTH PLAIN.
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
    // TlsMode::NONE is allowed here because the server is on 127.0.0.1. Each refusal must come
    // back as a failed status starting with "Error: ".
    base::Status st = send_mail(settings("127.0.0.1:" + std::to_string(server.port()), TlsMode::NONE), mail);
    EXPECT_FALSE(st) << c.what;
    EXPECT_TRUE(st.message().starts_with("Error: ")) << c.what << ": " << st.message();
  }
}

}  // namespace
}  // namespace kardo::comms
