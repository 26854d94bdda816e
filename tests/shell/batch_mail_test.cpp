// The e-mail as a batch command: the letter not built yet, the checks that refuse before
// anything is sent (configuration, header injection), and usage errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "comms/mail.h"
#include "comms/slips.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/configura.h"
#include "store/store_test_util.h"
#include "support/local_smtp.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::registered_cpfs;
using testing_support::LocalSmtp;

// Each refusal here happens before any server is contacted. The configuration is added partway
// through, so the checks after it reach the header and attachment steps.
TEST(BatchMail, RefusedBeforeSending) {
  ScratchDir data;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
  ASSERT_EQ(run_batch({"demo", "--data", data.path(), "--taxpayers", "1"}, env_of({}), o, e), BATCH_OK) << e.str();
  const std::string cpf = registered_cpfs(data.path()).at(0);
  // Runs `mail send` on this folder. Stderr and stdout are joined into `err`, so a message is
  // found whichever stream carries it.
  auto run = [&](std::vector<std::string> args, std::string* err) {
    args.insert(args.begin(), {"mail", "send", "--data", data.path()});
    std::ostringstream so, se;
    int rc = run_batch(args, env_of({}), so, se);
    *err = se.str() + so.str();
    return rc;
  };
  std::string err;
  // A letter that is not in the folder stops the run outright (exit 2).
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com", "--letter", "COBRANCA"}, &err), BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Carta não encontrada!"), std::string::npos) << err;
  // Without `--cpf` there is no taxpayer to write to: this is a usage error.
  EXPECT_EQ(run({"--to", "a@b.com"}, &err), BATCH_CANNOT_RUN);
  // Valid arguments but no mail settings: the send itself fails (exit 1) and names the missing
  // user name.
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Falta configurar o nome do usuário do email"), std::string::npos) << err;
  {
    // The block limits the Terminal to this configuration update; the batch runs after it open the
    // folder themselves.
    store::testing::Terminal t(data.path(), "05");
    ASSERT_TRUE(store::load_define(t.s));
    ASSERT_TRUE(store::update_define(t.s, [](store::define::Record& d) {
      // The settings are fixed-width fields, so each value is padded with `PADR` to its field
      // width.
      d.SER_SMTP = base::PADR("smtp.example.com", 47), d.NOM_USUA = base::PADR("escritorio", 40);
      d.EMA_USUA = base::PADR("escritorio@example.com", 40);
    }));
  }
  // A CRLF inside the recipient would add a Bcc header. It is refused with a line-break message.
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com\r\nBcc: c@d.com", "--subject", "x"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("quebra de linha"), std::string::npos) << err;
  // A missing attachment is refused by name before sending.
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com", "--subject", "x", "--attach", "/nao/existe"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Arquivo /nao/existe não encontrado"), std::string::npos) << err;
  // No subject: the question gets the answer that sends nothing.
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Vai enviar um texto sem o assunto? -> N"), std::string::npos) << err;
}

// A letter of the folder merged with the taxpayer's register data is the body the local server
// stores; the password comes from the variable --password-env names.
TEST(BatchMail, LetterMergedIsTheBody) {
  // The test needs a local SMTP server, so it is skipped when one cannot be started.
  if (!LocalSmtp::available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/setup-deps installs it)";
  base::Status warm;
  // The start callback sends one warm-up mail to prove the server accepts mail. That is why the
  // server later holds two messages and the test's message is index 1.
  auto server = LocalSmtp::start(
      [&](LocalSmtp& started) {
        comms::MailSettings m;
        m.server = started.address(), m.user = "escritorio", m.password = "segredo", m.sender = "escritorio@example.com";
        m.ca_file = started.ca_file;
        return comms::send_mail(m, {"escritorio@example.com", "Teste", "Servidor pronto", ""});
      },
      warm);
  ASSERT_TRUE(server);
  ASSERT_TRUE(warm) << warm.message();
  // curl must trust the local server's certificate, so its CA bundle variable points at the
  // server's CA file for this scope.
  testing_support::ScopedEnv bundle("CURL_CA_BUNDLE", server->ca_file);
  // The password is passed only through this environment variable, named with `--password-env`,
  // and never on the command line.
  testing_support::ScopedEnv password("KARDO_TESTE_SENHA", "segredo");

  ScratchDir data;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
  ASSERT_EQ(run_batch({"demo", "--data", data.path(), "--taxpayers", "1"}, env_of({}), o, e), BATCH_OK) << e.str();
  const std::string cpf = registered_cpfs(data.path()).at(0);
  std::string name;
  {
    store::testing::Terminal t(data.path(), "05");
    ASSERT_TRUE(store::load_define(t.s));
    // Points the folder's mail settings at the local server's address.
    ASSERT_TRUE(comms::configure_mail(t.s, {server->address(), "escritorio", "escritorio@example.com", false, ""}));
    auto payer = comms::find_payer(t.s, cpf);
    ASSERT_TRUE(payer);
    // The payer's name is converted to UTF-8 so it can be compared with the body the server
    // stores.
    name = base::cp850_to_utf8(payer->name);
  }
  // A letter in the stored encoding, with CRLF line ends and the «Nome» field.
  std::ofstream(data.path() + "/AVISO.TXT", std::ios::binary) << "Caro \xAENome\xAF,\r\nsua declara\x87\xC6o est\xA0 pronta.\r\n";
  std::ostringstream so, se;
  EXPECT_EQ(run_batch({"mail", "send", "--data", data.path(), "--cpf", cpf, "--to", "cliente@example.com", "--subject",
                       "Declaração", "--letter", "aviso", "--password-env", "KARDO_TESTE_SENHA"},
                      env_of({}), so, se),
            BATCH_OK)
      << se.str() << so.str();
  EXPECT_EQ(so.str(), "Email enviado\n");
  // The password must not be echoed in the command's output.
  EXPECT_EQ(so.str().find("segredo"), std::string::npos);
  ASSERT_EQ(server->count(), 2u);
  // The stored body has «Nome» replaced by the taxpayer's name, its text converted to UTF-8 and
  // its CRLF line ends kept.
  EXPECT_EQ(server->stored(1, "body"), "Caro " + name + ",\r\nsua declaração está pronta.\r\n");
  EXPECT_EQ(server->stored(1, "subject"), "Declaração");
}

}  // namespace
}  // namespace kardo::shell
