// The e-mail as a batch command: the letter not built yet, the checks that refuse before
// anything is sent (configuration, header injection), and usage errors.
#include <gtest/gtest.h>

#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/configura.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::registered_cpfs;

TEST(BatchMail, RefusedBeforeSending) {
  ScratchDir data;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
  ASSERT_EQ(run_batch({"demo", "--data", data.path(), "--taxpayers", "1"}, env_of({}), o, e), BATCH_OK) << e.str();
  const std::string cpf = registered_cpfs(data.path()).at(0);
  auto run = [&](std::vector<std::string> args, std::string* err) {
    args.insert(args.begin(), {"mail", "send", "--data", data.path()});
    std::ostringstream so, se;
    int rc = run_batch(args, env_of({}), so, se);
    *err = se.str() + so.str();
    return rc;
  };
  std::string err;
  EXPECT_EQ(run({"--cpf", cpf, "--letter", "COBRANCA"}, &err), BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("letters issue"), std::string::npos) << err;
  EXPECT_EQ(run({"--to", "a@b.com"}, &err), BATCH_CANNOT_RUN);
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Falta configurar o nome do usuário do email"), std::string::npos) << err;
  {
    store::testing::Terminal t(data.path(), "05");
    ASSERT_TRUE(store::load_define(t.s));
    ASSERT_TRUE(store::update_define(t.s, [](store::define::Record& d) {
      d.SER_SMTP = base::PADR("smtp.example.com", 47), d.NOM_USUA = base::PADR("escritorio", 40);
      d.EMA_USUA = base::PADR("escritorio@example.com", 40);
    }));
  }
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com\r\nBcc: c@d.com", "--subject", "x"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("quebra de linha"), std::string::npos) << err;
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com", "--subject", "x", "--attach", "/nao/existe"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Arquivo /nao/existe não encontrado"), std::string::npos) << err;
  // No subject: the question gets the answer that sends nothing.
  EXPECT_EQ(run({"--cpf", cpf, "--to", "a@b.com"}, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Vai enviar um texto sem o assunto? -> N"), std::string::npos) << err;
}

}  // namespace
}  // namespace kardo::shell
