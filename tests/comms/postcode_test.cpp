// The postcode look-up: the web service's answers against a loopback server (encodings, result
// "0", a single-CEP town, empty, oversized, refused), the fallback to TABCEP, and the fields
// each form gets with the municipality code.
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "comms/comms_fixture.h"
#include "comms/postcode.h"
#include "store/install.h"
#include "store/kardo_cfg.h"
#include "support/loopback_http.h"

namespace kardo::comms {
namespace {

using testing_support::http_reply;
using testing_support::LoopbackServer;

// Addresses come back in code page 850 and are converted to UTF-8 to compare them with the
// literals.
std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

std::string answer(const std::string& result, const std::string& text, const std::string& uf, const std::string& city,
                   const std::string& district = "Bela Vista", const std::string& street = "Paulista - de 1 a 610") {
  // The default street carries a number range, " - de 1 a 610", which the tests expect to be
  // dropped, leaving "Paulista".
  return "<webservicecep><resultado>" + result + "</resultado><resultado_txt>" + text + "</resultado_txt><uf>" + uf +
         "</uf><cidade>" + city + "</cidade><bairro>" + district + "</bairro><tipo_logradouro>Avenida</tipo_logradouro>"
         "<logradouro>" + street + "</logradouro></webservicecep>";
}

std::string cp1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = utf8[i];
    // A lead byte 0xC3 plus a continuation byte encodes U+00C0–U+00FF, whose code page 1252 byte
    // is the continuation plus 0x40. For example, "ã" (C3 A3) becomes 0xE3. Other bytes are copied
    // as they are.
    if (c == 0xC3 && i + 1 < utf8.size()) out += char(0x40 + static_cast<unsigned char>(utf8[++i]));  // U+00C0 … U+00FF
    else out += char(c);
  }
  return out;
}

TEST(PostcodeWeb, AnswersOfTheService) {
  const std::string decl8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string full = answer("1", "sucesso - cep completo", "SP", "São Paulo");
  struct Case {
    const char* what;
    std::string reply;
    WebAnswer::Kind kind;
    std::string city, street, district, message;  // UTF-8
    bool whole_town = false;
  } cases[] = {
      {"declared UTF-8", http_reply(decl8 + full), WebAnswer::FOUND, "Sao Paulo", "Paulista", "Bela Vista", ""},
      {"charset of the header", http_reply(full, "text/xml; charset=utf-8"), WebAnswer::FOUND, "Sao Paulo", "Paulista",
       "Bela Vista", ""},
      {"code page 1252 by default", http_reply(cp1252(answer("1", "sucesso", "SP", "São Paulo", "Consolação"))),
       WebAnswer::FOUND, "Sao Paulo", "Paulista", "Consolacao", ""},
      {"result 0", http_reply(decl8 + answer("0", "sucesso - cep não encontrado", "", "")), WebAnswer::NOT_FOUND, "", "",
       "", " cep não encontrado"},
      {"single-CEP town", http_reply(decl8 + answer("2", "sucesso - cep único", "SP", "Itu", "", "")), WebAnswer::FOUND,
       "Itu", "", "", "", true},
      {"no state", http_reply(decl8 + answer("1", "sucesso", "", "Itu")), WebAnswer::PROBLEM, "Itu", "Paulista", "Bela Vista",
       "Problemas na busca do CEP!"},
      {"empty", http_reply(""), WebAnswer::EMPTY, "", "", "", ""},
      {"not XML", http_reply("<html><body>oops"), WebAnswer::EMPTY, "", "", "", ""},
      {"oversized", http_reply(decl8 + "<a>" + std::string(100000, 'x') + "</a>"), WebAnswer::EMPTY, "", "", "", ""},
  };
  for (const Case& c : cases) {
    LoopbackServer server(c.reply);
    WebAnswer w = fetch_postcode("http://127.0.0.1:" + std::to_string(server.port()) + "/", "01310-100", 500, 2000);
    EXPECT_EQ(w.kind, c.kind) << c.what;
    EXPECT_EQ(u8(w.address.city), c.city) << c.what;
    EXPECT_EQ(u8(w.address.street), c.street) << c.what;
    EXPECT_EQ(u8(w.address.district), c.district) << c.what;
    EXPECT_EQ(u8(w.message), c.message) << c.what;
    EXPECT_EQ(w.address.whole_town, c.whole_town) << c.what;
    // The CEP's hyphen is dropped in the request, so "01310-100" is sent as 01310100.
    if (c.kind == WebAnswer::FOUND) {
      EXPECT_NE(server.request().find("GET /web_cep.php?cep=01310100&formato=xml HTTP/1.1"), std::string::npos)
          << server.request();
    }
  }
  int closed = 0;
  { LoopbackServer probe(http_reply("")); closed = probe.port(); }
  WebAnswer refused = fetch_postcode("http://127.0.0.1:" + std::to_string(closed), "01310100", 500, 1000);
  EXPECT_EQ(refused.kind, WebAnswer::FAILED);
  EXPECT_FALSE(refused.message.empty());
}

struct PostcodeOffice : testing::Office {
  PostcodeOffice() {
    // The row added to slot 91 is the one the table look-ups below answer with.
    store::prepare_data_folder(t.s, KARDO_SOURCE_DIR "/data");
    EXPECT_TRUE(store::ABERTURA(t.s, 91));
    xbase::Table& tab = *t.s.table(91);
    EXPECT_TRUE(tab.begin_append());
    for (auto [f, v] : {std::pair{"CEP", "01310100"}, {"UF", "SP"}, {"CIDADE", "São Paulo"}, {"TIPOLOGR", "Avenida"},
                        {"LOGRADOURO", "Paulista"}, {"BAIRRO", "Bela Vista"}})
      EXPECT_TRUE(tab.set_text(tab.field_index(f), base::utf8_to_cp850(v)));
    EXPECT_TRUE(tab.commit());
    t.s.close_slot(91);
  }
};

TEST(PostcodeLookup, WebThenTableThenNothing) {
  PostcodeOffice o;
  PostcodeRun run;
  // Seven digits are refused before any look-up. With no service address set, the table answers.
  EXPECT_EQ(lookup_postcode(o.t.s, "0131010", run).box, std::vector<std::string>{"CEP incompleto!"});
  // No base address: the table answers.
  auto table = lookup_postcode(o.t.s, "01310-100", run);
  EXPECT_EQ(table.source, PostcodeLookup::TABLE);
  ASSERT_TRUE(table.address);
  EXPECT_EQ(u8(table.address->city), "São Paulo");
  EXPECT_EQ(lookup_postcode(o.t.s, "99999999", run).source, PostcodeLookup::NONE);

  // A service nobody answers: said once, the table answers.
  int closed = 0;
  { LoopbackServer probe(http_reply("")); closed = probe.port(); }
  // The unreachable service's error is reported once per PostcodeRun. The second look-up names
  // only the table as the source.
  ASSERT_TRUE(store::store_office_setting(o.t.s, store::kUrlCep, "http://127.0.0.1:" + std::to_string(closed)));
  auto first = lookup_postcode(o.t.s, "01310100", run);
  EXPECT_EQ(first.source, PostcodeLookup::TABLE);
  EXPECT_TRUE(first.line.starts_with("Erro ")) << first.line;
  auto second = lookup_postcode(o.t.s, "01310100", run);
  EXPECT_EQ(u8(second.line), "Endereço do CEP pela tabela de CEP (TABCEP)");

  // The service answers: its address, without accents.
  LoopbackServer server(http_reply(answer("1", "sucesso - cep completo", "SP", "São Paulo", "Jardim Paulista")));
  ASSERT_TRUE(store::store_office_setting(o.t.s, store::kUrlCep, "http://127.0.0.1:" + std::to_string(server.port())));
  auto web = lookup_postcode(o.t.s, "01310100", run);
  EXPECT_EQ(web.source, PostcodeLookup::WEB);
  ASSERT_TRUE(web.address);
  // Jardim Paulista differs from the table's Bela Vista, which shows that the web answer was used.
  EXPECT_EQ(web.address->district, "Jardim Paulista");

  // With VER_ATUAL set to "N", the look-up is off altogether.
  o.t.s.define.VER_ATUAL = "N";
  EXPECT_EQ(lookup_postcode(o.t.s, "01310100", run).source, PostcodeLookup::OFF);
}

TEST(PostcodeLookup, FieldsOfEachFormWithTheMunicipalityCode) {
  PostcodeOffice o;
  PostcodeAddress a{"SP", "Sao Paulo", "Avenida", "Paulista", "Bela Vista", false};
  // Form 1 gives six fields: UF first, the street padded to 37, and CODMUNI last.
  auto one = postcode_fields(o.t.s, a, 1, "01310-100");
  ASSERT_EQ(one.size(), 6u);
  EXPECT_EQ(one[0], (std::pair<std::string, std::string>{"UF", "SP"}));
  EXPECT_EQ(one[3].second, base::PADR("Paulista", 37));
  EXPECT_EQ(one[5].first, "CODMUNI");
  EXPECT_FALSE(base::is_blank(one[5].second));  // "Sao Paulo" is TABMUNI's "São Paulo"
  auto two = postcode_fields(o.t.s, a, 2, "01310-100");
  // Form 2 gets CEPIMO as digits only and the street type joined to the street, padded to 30.
  EXPECT_EQ(two[2], (std::pair<std::string, std::string>{"CEPIMO", "01310100"}));
  EXPECT_EQ(two[3].second, base::PADR("Avenida Paulista", 30));
  // For a whole town, form 3 gets only two fields, the second being MUNICIMO.
  a.whole_town = true;
  auto three = postcode_fields(o.t.s, a, 3, "01310-100");
  ASSERT_EQ(three.size(), 2u);
  EXPECT_EQ(three[1].first, "MUNICIMO");
}

}  // namespace
}  // namespace kardo::comms
