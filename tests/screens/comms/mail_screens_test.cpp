// The e-mail's screens driven headless: the settings dialog (password hidden, stored only when
// memorised, the warning), the checks of "Envia o Email" in their order, and messages prepared
// and sent to a real local SMTP server (STARTTLS, AUTH) whose stored copies are read back: the
// pending items, a letter after them, an attachment, the password asked when not memorised,
// and Esc while sending; one taxpayer after another (F1, another folder's register).
#include "screens/comms/mail_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "comms/comms_fixture.h"
#include "comms/mail.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "support/local_smtp.h"
#include "support/screen_session.h"

namespace kardo::comms {
namespace {

using testing_support::LocalSmtp;

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }
std::string cp(std::string_view utf8) { return base::utf8_to_cp850(utf8); }

class MailScreens : public testing_support::HeadlessScreen {
 protected:
  MailScreens() : HeadlessScreen(base::Date(2019, 3, 11)) {}
  void SetUp() override {
    ASSERT_TRUE(store::take_terminal_mark(s));
    ASSERT_TRUE(store::load_define(s));
    o.add({"11144477735", "José da Conceição", "Rua", "Direita", "10", "Centro", "01310100", "São Paulo", "SP", "0", false,
           "jose@example.com"});
    o.add({"52998224725", "Ana Lima", "", "", "", "", "", "", "", "0", false, "ana@example.com"}, o.other);
    ASSERT_TRUE(store::ABERTURA(s, 11));
    xbase::Table& notes = *s.table(11);
    auto note = [&](const char* text, int code) {
      store::imp11::Record r;
      r.CPF = "11144477735", r.OBSERV = base::PADR(cp(text), 75), r.CODERR = base::Decimal(code);
      ASSERT_TRUE(notes.begin_append() && store::write_record(notes, r) && notes.commit());
    };
    note("Falta o informe do banco", 0);
    note("Erro de conferência", 12);
    note("Falta o recibo médico", 0);
    s.close_slot(11);
  }
  // Plays `steps` one per wait of the screen (a step is key names, or "'" + text typed), then
  // Enter for a few further waits; records what the message line and the screen showed.
  void play(std::vector<std::string> steps) {
    steps_ = std::move(steps), next_ = 0;
    h.when_idle([this](term::HeadlessBackend& hb) {  // the backend calls a copy: the state stays here
      messages.insert(u8(ui.message()));
      for (int r = 0; r < term::Screen::ROWS; ++r) screens += u8(hb.shown().row_text(r)) + "\n";
      if (next_ >= steps_.size() + 20) return;  // a screen that keeps asking: the script ends
      const std::string step = next_ < steps_.size() ? steps_[next_] : "Enter";
      ++next_;
      if (!step.empty() && step[0] == '\'') hb.type(step.substr(1));
      else hb.keys(step);
    });
  }
  void configure(const std::string& server, bool memorise) {
    ASSERT_TRUE(configure_mail(s, {server, "escritorio", "escritorio@example.com", memorise, memorise ? "segredo" : ""}));
  }

  testing::Office o;
  store::Session& s = o.t.s;
  MailDraft draft;
  std::string letter_path;  // what the letter question answers
  LetterPicker pick = [this](ui::Ui&, store::Session&) -> std::optional<std::string> {
    if (letter_path.empty()) return std::nullopt;
    return letter_path;
  };
  std::set<std::string> messages;
  std::string screens;
  std::vector<std::string> steps_;
  size_t next_ = 0;
};

TEST_F(MailScreens, SettingsKeepThePasswordOnlyWhenMemorised) {
  // Not memorised: the password field is skipped and 19 blanks are stored.
  play({"'smtp.escritorio.com.br:587", "Enter", "'escritorio", "Enter", "'escritorio@example.com", "Enter", "N", "S"});
  mail_command(ui, s, 1, draft, pick);
  ASSERT_TRUE(store::load_define(s));
  EXPECT_EQ(base::RTRIM(s.define.SER_SMTP), "smtp.escritorio.com.br:587");
  EXPECT_EQ(base::RTRIM(s.define.EMA_USUA), "escritorio@example.com");
  EXPECT_EQ(s.define.MEMORIZ, "N");
  EXPECT_EQ(s.define.SEN_USUA, std::string(19, ' '));
  for (const char* hint : {"Informe o endereço SMTP. ex: ", "Normalmente o nome antes do @ no email",
                           "Informe o email de quem vai enviar. Não precisa ser a mesma do usuário",
                           "Ao memorizar a senha ela não será pedida a cada email enviado"})
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(hint); }))
        << hint;
  EXPECT_FALSE(boxed("sem criptografia"));

  // Memorised: the warning, the password typed hidden and stored; a letter other than S/N is
  // refused in the answer.
  screens.clear();
  play({"Enter", "Enter", "Enter", "X", "S", "Enter", "'segredo", "Enter", "S"});
  mail_command(ui, s, 1, draft, pick);
  EXPECT_TRUE(boxed("A senha memorizada fica gravada sem criptografia nas"));
  ASSERT_TRUE(store::load_define(s));
  EXPECT_EQ(s.define.MEMORIZ, "S");
  EXPECT_EQ(s.define.SEN_USUA, base::PADR("segredo", 19));
  EXPECT_EQ(screens.find("segredo"), std::string::npos);
  EXPECT_NE(screens.find("*******"), std::string::npos);
}

// "Envia o Email": each check in its order stops the sending with its message; nothing is
// asked after it (the script would run out) and no password is asked.
TEST_F(MailScreens, SendingChecksInOrder) {
  struct Case {
    const char* what;
    bool configured;
    MailDraft draft;
    std::vector<std::string> answers;
    const char* first_line;  // of the last box
  } cases[] = {
      {"no user", false, {"11144477735", "jose@example.com", "Assunto", "", true, false}, {}, "Falta configurar o nome do usuário do email"},
      {"no recipient", true, {}, {}, "Preencha antes o endereço para enviar"},
      {"header injection", true, {"11144477735", "jose@example.com", "Oi\r\nBcc: x@y.com", "", false, false}, {},
       "O endereço e o assunto não podem ter quebra de linha"},
      {"no subject, not sent", true, {"11144477735", "jose@example.com", "", "", true, false}, {"N"},
       "Vai enviar um texto sem o assunto?"},
      {"pending items outside the current folder", true, {"52998224725", "ana@example.com", "Assunto", "", true, false}, {},
       "CPF 529.982.247-25 não encontrado!"},
      {"missing attachment", true, {"11144477735", "jose@example.com", "Assunto", "/nao/existe.pdf", true, false}, {},
       "Arquivo /nao/existe.pdf não encontrado"},
      {"no text, not sent", true, {"11144477735", "jose@example.com", "Assunto", "", false, false}, {"N"}, "Email sem texto?"},
      {"no letter chosen", true, {"11144477735", "jose@example.com", "Assunto", "", false, true}, {}, ""},
  };
  for (Case& c : cases) {
    if (c.configured) configure("smtp.example.com", false);
    const size_t before = h.boxes().size();
    play(c.answers);
    mail_command(ui, s, 3, c.draft, pick);
    h.when_idle(nullptr);
    if (*c.first_line == 0) {
      EXPECT_EQ(h.boxes().size(), before) << c.what;
      continue;
    }
    ASSERT_EQ(h.boxes().size(), before + 1) << c.what;
    EXPECT_EQ(u8(h.boxes().back().lines.at(0)), c.first_line) << c.what;
  }
  EXPECT_EQ(u8(h.boxes()[4].lines.at(1)), "Para enviar as pendências ele deve estar na pasta atual");
}

// "Prepara o Email" for one taxpayer after another: the CPF brings the e-mail of whichever
// listed folder holds the taxpayer, the next form starts without CPF and recipient but keeps
// the subject and the answers, F1 picks from the current folder's register; nothing is sent
// when "N" is answered.
TEST_F(MailScreens, PreparedForOneTaxpayerAfterAnother) {
  configure("smtp.example.com", false);
  std::vector<std::string> asked_letter_for;  // the recipient when the letter is asked for
  pick = [&](ui::Ui&, store::Session&) -> std::optional<std::string> {
    asked_letter_for.push_back(draft.to);
    return std::nullopt;  // no letter given: nothing is sent
  };
  h.type("52998224725").keys("Enter").type("Sua declaração").keys("Enter Enter N S");  // a full CPF goes on
  h.keys("S S");  // send now (the letter is asked for); another taxpayer
  h.keys("F1 Enter Enter Enter Enter Enter Enter Enter");  // the register's list; the rest as it stands
  h.keys("N N");
  mail_command(ui, s, 2, draft, pick);
  EXPECT_EQ(asked_letter_for, std::vector<std::string>{"ana@example.com"});
  EXPECT_EQ(draft.cpf, "11144477735");
  EXPECT_EQ(draft.to, "jose@example.com");
  EXPECT_EQ(u8(draft.subject), "Sua declaração");
  EXPECT_FALSE(draft.pending);
  EXPECT_TRUE(draft.letter);
  std::vector<std::string> asked;
  for (const auto& b : h.boxes()) asked.push_back(u8(b.lines.at(0)) + " " + b.answer);
  EXPECT_EQ(asked, (std::vector<std::string>{"Envia agora o Email? S", "Envia Email para outro contribuinte? S",
                                             "Envia agora o Email? N", "Envia Email para outro contribuinte? N"}));
}

TEST_F(MailScreens, PreparedAndSentToALocalServer) {
  if (!LocalSmtp::available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/setup-deps installs it)";
  base::Status warm;
  auto server = LocalSmtp::start(
      [&](LocalSmtp& started) {
        MailSettings m;
        m.server = started.address(), m.user = "escritorio", m.password = "segredo", m.sender = "escritorio@example.com";
        m.ca_file = started.ca_file;
        return send_mail(m, {"escritorio@example.com", "Teste", "Servidor pronto", ""});
      },
      warm);
  ASSERT_TRUE(server);
  ASSERT_TRUE(warm) << warm.message();
  testing_support::ScopedEnv bundle("CURL_CA_BUNDLE", server->ca_file);
  configure(server->address(), false);

  // "Prepara o Email": the CPF brings the register's e-mail; the pending items; sent now with
  // the password asked hidden; no other taxpayer.
  play({"'11144477735", "Enter", "'Pendências 2019", "Enter", "Enter", "S", "N", "S", "'segredo", "Enter", "Enter", "N"});
  mail_command(ui, s, 2, draft, pick);
  EXPECT_TRUE(boxed("Email enviado"));
  EXPECT_EQ(screens.find("segredo"), std::string::npos);
  EXPECT_NE(screens.find("José da Conceição"), std::string::npos);
  ASSERT_EQ(server->count(), 2u);
  EXPECT_EQ(server->stored(1, "to"), "jose@example.com");
  EXPECT_EQ(server->stored(1, "subject"), "Pendências 2019");
  EXPECT_EQ(server->stored(1, "body"), "Falta o informe do banco\r\nFalta o recibo médico");

  // The same draft with a letter and an attachment, the password memorised: "Envia o Email"
  // sends the pending items, then the letter, and the file.
  configure(server->address(), true);
  testing::spit(o.data / "AVISO.TXT", cp("Prezado «Nome»,\r\nsegue a declaração.\r\n"));
  testing::spit(o.data / "recibo.pdf", std::string("%PDF\x00\x01", 6));
  letter_path = o.data / "AVISO.TXT";
  draft.letter = true;
  draft.attachment = o.data / "recibo.pdf";
  play({"Enter"});
  mail_command(ui, s, 3, draft, pick);
  ASSERT_EQ(server->count(), 3u);
  EXPECT_EQ(server->stored(2, "body"),
            "Falta o informe do banco\r\nFalta o recibo médico\r\n\r\nPrezado José da Conceição,\r\nsegue a declaração.\r\n");
  EXPECT_EQ(server->stored(2, "attached-recibo.pdf"), std::string("%PDF\x00\x01", 6));

  // Esc while sending stops it: said so, nothing stored.
  configure(server->address(), false);
  play({"'segredo", "Enter Esc", "Enter"});
  mail_command(ui, s, 3, draft, pick);
  ASSERT_FALSE(h.boxes().empty());
  EXPECT_EQ(u8(h.boxes().back().lines.at(0)), "Envio interrompido: o email não foi enviado");
  EXPECT_EQ(server->count(), 3u);
}

}  // namespace
}  // namespace kardo::comms
