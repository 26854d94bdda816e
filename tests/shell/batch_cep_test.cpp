// The postcode look-up as a batch command: the fields of a form from the web
// service (the loopback server), the table's fallback when nobody answers, and
// the messages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "support/loopback_http.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_support::http_reply;
using testing_support::LoopbackServer;
using testing_util::env_of;

TEST(BatchCep, FieldsFromTheWebOrMessages) {
  ScratchDir data;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e),
            BATCH_OK)
      << e.str();
  auto run = [&](std::vector<std::string> args,
                 std::map<std::string, std::string> env, std::string *out) {
    args.insert(args.begin(), {"cep", "--data", data.path()});
    std::ostringstream so, se;
    int rc = run_batch(args, env_of(env), so, se);
    *out = so.str();
    return rc;
  };
  std::string out;
  {
    LoopbackServer server(http_reply(
        "<?xml version=\"1.0\" "
        "encoding=\"UTF-8\"?><webservicecep><resultado>1</"
        "resultado><resultado_txt>sucesso - cep "
        "completo</resultado_txt><uf>SP</uf><cidade>São "
        "Paulo</cidade><bairro>Bela Vista</bairro><tipo_logradouro>Avenida"
        "</tipo_logradouro><logradouro>Paulista - de 1 a "
        "610</logradouro></webservicecep>"));
    std::ofstream(data / "KARDO.CFG")
        << "URL_CEP=http://127.0.0.1:" << server.port() << "\n";
    ASSERT_EQ(run({"--cep", "01310100", "--form", "2"}, {}, &out), BATCH_OK)
        << out;
    EXPECT_EQ(
        out,
        "UFIMO\tSP\nMUNICIMO\tSao Paulo\nCEPIMO\t01310100\nENDEIMO\tAvenida "
        "Paulista\nBAIRIMO\tBela Vista\n");
  }
  EXPECT_EQ(run({"--cep", "0131"}, {}, &out), BATCH_SOME_FAILED);
  EXPECT_EQ(out, "CEP incompleto!\n");
  // Nobody answers there now and the shipped table is empty.
  EXPECT_EQ(run({"--cep", "01310100"}, {}, &out), BATCH_SOME_FAILED);
  EXPECT_EQ(run({"--cep", "01310100", "--form", "4"}, {}, &out),
            BATCH_CANNOT_RUN);
}

} // namespace
} // namespace kardo::shell
