/*
 * Tests the program's update check: the version shown matches the build's, VER_VERSAO is run
 * against a loopback HTTP server serving canned bodies, and its outcome and the operator's
 * messages and answers are checked. The fixture gives a fixed clock, a scripted operator and
 * ver_atual, the keep-checking setting the check reads and may rewrite. check_version goes through
 * the store, so the answer lands in DEFINE without losing what other terminals wrote. The server
 * address is parsed from a URL, read from KARDO.CFG or the environment, or taken from the build's
 * default, and the version token is located in a reply.
 */
#include "shell/version_check.h"


#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "base/codepage.h"
#include "base/year.h"
#include "shell/version.h"
#include "store/configura.h"
#include "store/store_test_util.h"
#include "support/loopback_http.h"

using namespace kardo;
using namespace kardo::base::literals;

namespace {

// One version: the build's (the project version in CMakeLists.txt) in `--version`, in "Sobre"
// and in the version check's question, all through VERSAO.
TEST(Version, OneVersionFromTheBuild) {
  std::ifstream in(KARDO_SOURCE_DIR "/CMakeLists.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::smatch m;
  // The build's version is taken from the project line of CMakeLists.txt, so VERSAO is compared
  // against the number the build itself declares.
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(project\(kardo VERSION ([0-9.]+))")));
  EXPECT_EQ(std::string(base::VERSAO), m[1].str());
  const std::string shown = shell::version_text();
  // The tail of version_text, as long as VERSAO, must be VERSAO itself.
  EXPECT_EQ(shown.substr(shown.size() - base::VERSAO.size()), std::string(base::VERSAO));
}

using testing_support::LoopbackServer;

// A whole HTTP/1.1 200 reply whose Content-Length is the body's byte count; a body "abc" gives
// "Content-Length: 3".
std::string http(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Loopback server with product code "KD"; the 500 ms connect and 800 ms total timeouts bound how
// long a silent server can hold the check.
shell::VersionServer server_at(int port) {
  shell::VersionServer s;
  s.host = "127.0.0.1";
  s.port = port;
  s.product_code = "KD";
  s.connect_timeout_ms = 500;
  s.total_timeout_ms = 800;
  return s;
}

struct Fixture : ::testing::Test {
  base::FixedClock clock{base::Date(2019, 3, 10)};
  base::ScriptedOperator op{clock};
  // "S" is the setting under which a failed connection asks the operator whether to keep checking.
  std::string ver_atual = "S";
};

}  // namespace

TEST_F(Fixture, SameDateFromTheMenuSaysThereIsNoUpdate) {
  LoopbackServer srv(http("<html>versao KD19 Lib  17/07/19 ok</html>"));
  EXPECT_EQ(shell::VER_VERSAO(op, server_at(srv.port()), true, ver_atual), shell::VersionOutcome::UP_TO_DATE);
  EXPECT_TRUE(op.showed("Não existe atualização no momento!"_cp));
  EXPECT_NE(srv.request().find("GET / HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(srv.request().find("\r\nHost: 127.0.0.1"), std::string::npos);
  EXPECT_NE(srv.request().find("\r\nUser-Agent: Programa Kardo19\r\n"), std::string::npos);
}

TEST_F(Fixture, NewerVersionAsksAndTheOperatorDeclines) {
  // After "KD19" one character is skipped, then five make the version and eight the date: "
  // V2.0102/08/19" gives "V2.01" and "02/08/19".
  LoopbackServer srv(http("KD19 V2.0102/08/19"));  // the date follows the version directly
  op.answer("N");
  EXPECT_EQ(shell::VER_VERSAO(op, server_at(srv.port()), false, ver_atual), shell::VersionOutcome::UPDATE_DECLINED);
  ASSERT_EQ(op.box_texts().size(), 1u);
  EXPECT_EQ(op.box_texts()[0], std::string("Aviso! Existe a versão V2.01 diferente da sua "_cp) + std::string(base::VERSAO) +
                                   std::string(" / Atualização feita em 02/08/19. Deseja atualizar agora?"_cp));
  // The last thing shown is a line, so the message line is cleared at the end.
  EXPECT_EQ(op.shown().back().kind, "line");  // message line cleared at the end
}

// With the menu flag false a reply without the token shows no box; with it true the operator is
// told nothing was read.
TEST_F(Fixture, NoTokenIsAnErrorOnlyFromTheMenu) {
  {
    LoopbackServer srv(http("nothing here"));
    EXPECT_EQ(shell::VER_VERSAO(op, server_at(srv.port()), false, ver_atual), shell::VersionOutcome::NO_TOKEN);
    EXPECT_TRUE(op.box_texts().empty());
  }
  LoopbackServer srv(http("nothing here"));
  EXPECT_EQ(shell::VER_VERSAO(op, server_at(srv.port()), true, ver_atual), shell::VersionOutcome::NO_TOKEN);
  ASSERT_EQ(op.shown().size() > 0, true);
  EXPECT_TRUE(op.showed("Não houve leitura sobre a atualização!"_cp));
}

TEST_F(Fixture, NoConnectionAsksWhetherToKeepChecking) {
  int closed_port;
  { LoopbackServer probe(http("")); closed_port = probe.port(); }  // nobody listens there now
  op.answer("N");
  EXPECT_EQ(shell::VER_VERSAO(op, server_at(closed_port), false, ver_atual), shell::VersionOutcome::NO_CONNECTION);
  // Answering "N" rewrites ver_atual, the caller's copy of the setting.
  EXPECT_EQ(ver_atual, "N");
  auto boxes = op.box_texts();
  // Three boxes: the error, the question, and the closing message.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "Erro no acesso a Internet");
  EXPECT_EQ(boxes[2], "Nao foi possivel saber se ha atualizacao!");
}

// The answer is the office's setting: stored in DEFINE, what other terminals wrote kept.
TEST(VersionCheck, TheAnswerToKeepCheckingIsStored) {
  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path(), "00"), other(dir.path(), "07");
  ASSERT_TRUE(store::load_define(t.s));
  // Terminal 00 sets VER_ATUAL and terminal 07 then writes VAL_MIN, so the later reload shows
  // whether saving the answer kept the other terminal's change.
  ASSERT_TRUE(store::update_define(t.s, [](store::define::Record& d) { d.VER_ATUAL = "S"; }));
  ASSERT_TRUE(store::update_define(other.s, [](store::define::Record& d) { d.VAL_MIN = base::Decimal(200); }));
  int closed_port;
  { LoopbackServer probe(http("")); closed_port = probe.port(); }
  t.op.answer("N");
  EXPECT_EQ(shell::check_version(t.s, t.op, server_at(closed_port), false), shell::VersionOutcome::NO_CONNECTION);
  store::testing::Terminal later(dir.path(), "03");
  ASSERT_TRUE(store::load_define(later.s));
  EXPECT_EQ(later.s.define.VER_ATUAL, "N");
  EXPECT_EQ(later.s.define.VAL_MIN, base::Decimal(200));
}

TEST_F(Fixture, ASilentServerCannotHoldStartUp) {
  // A server that never answers; with ver_atual empty no question follows the two error boxes, and
  // the whole check must end well under 1400 ms.
  LoopbackServer srv("", /*answer=*/false);
  ver_atual = "";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(shell::VER_VERSAO(op, server_at(srv.port()), false, ver_atual), shell::VersionOutcome::NO_CONNECTION);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_EQ(op.box_texts().size(), 2u);  // no question when VER_ATUAL is not "S"
}

// The address comes from the office's KARDO.CFG (the environment's KARDO_URL_VERSAO over it);
// an address that does not read is no server, and without one the build's default stands.
TEST(VersionCheck, AddressFromTheOfficeSettings) {
  // Accepted: an http scheme in any case, surrounding spaces trimmed, port 80 and path "/" by
  // default, query kept. Refused: another scheme, an empty host, port 99999, a port with a letter.
  struct Case {
    const char* url;
    bool reads;
    const char* host;
    int port;
    const char* path;
  } cases[] = {{"http://atualiza.example.com/versao.htm", true, "atualiza.example.com", 80, "/versao.htm"},
               {"HTTP://127.0.0.1:8080", true, "127.0.0.1", 8080, "/"},
               {"  http://h:81/a/b?x=1  ", true, "h", 81, "/a/b?x=1"},
               {"ftp://h/", false, "", 0, ""},
               {"http://:80/", false, "", 0, ""},
               {"http://h:99999/", false, "", 0, ""},
               {"http://h:8o/", false, "", 0, ""}};
  for (const Case& c : cases) {
    auto s = shell::VersionServer::at_address(c.url);
    ASSERT_EQ(bool(s), c.reads) << c.url;
    if (!s) continue;
    EXPECT_EQ(s->host, c.host) << c.url;
    EXPECT_EQ(s->port, c.port) << c.url;
    EXPECT_EQ(s->path, c.path) << c.url;
    // The product code always comes from the built-in server, whatever the URL.
    EXPECT_EQ(s->product_code, shell::VersionServer::built_in().product_code);
  }

  store::testing::ScratchDir dir;
  store::testing::Terminal t(dir.path(), "00");
  auto no_env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(shell::VersionServer::of_installation(t.s, no_env)->host, shell::VersionServer::built_in().host);
  // The key is read past a comment line, spaces around "=" and a CRLF ending.
  store::testing::spit(dir.path() + "/kardo.cfg", "# escritorio\nURL_VERSAO = http://versao.example.com:8081/v.htm\r\n");
  auto office = shell::VersionServer::of_installation(t.s, no_env);
  ASSERT_TRUE(office);
  EXPECT_EQ(office->host, "versao.example.com");
  EXPECT_EQ(office->port, 8081);
  // The environment variable overrides the file even when it is not an address; then no server is
  // given and why holds two lines, the second being the bad value.
  auto env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "KARDO_URL_VERSAO") return "nao e endereco";
    return std::nullopt;
  };
  std::vector<std::string> why;
  EXPECT_FALSE(shell::VersionServer::of_installation(t.s, env, &why));
  ASSERT_EQ(why.size(), 2u);
  EXPECT_EQ(why[1], "nao e endereco");
  EXPECT_EQ(base::cp850_to_utf8(shell::no_address_lines()[1]),
            "Informe-o na chave URL_VERSAO do arquivo KARDO.CFG da pasta de dados.");
}

TEST(VersionToken, PositionsAfterTheToken) {
  std::string v, d;
  EXPECT_TRUE(shell::find_version_token("xxKD19 Lib  17/07/19yy", "KD19", v, d));
  EXPECT_EQ(v, "Lib  ");
  EXPECT_EQ(d, "17/07/19");
  // A reply cut right after the token still finds it, with empty version and date; another year's
  // token is not found.
  EXPECT_TRUE(shell::find_version_token("KD19", "KD19", v, d));  // cut reply: short fields
  EXPECT_EQ(v, "");
  EXPECT_FALSE(shell::find_version_token("KD18 Lib  17/07/19", "KD19", v, d));
}
