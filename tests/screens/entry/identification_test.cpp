// The identification form's look-ups and the fields that act beyond the form: the rural
// activity's location switched through the declaration tables, the banks of automatic debit,
// the municipality, the street type.
#include <gtest/gtest.h>

#include "base/xtext.h"
#include "decl/workset.h"
#include "screens/entry/postcode.h"
#include "forms_fixture.h"
#include "store/abertura.h"
#include "store/kardo_cfg.h"
#include "support/loopback_http.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using testing::FormsTest;

class IdentificationTest : public FormsTest {
 protected:
  store::imp16::Record property(const char* name) {
    store::imp16::Record p;
    p.CPF = o.d.vars.CPF;
    p.I2R_01 = name;
    p.I2R_04 = Decimal(100);
    return p;
  }
  void save(decl::Declaration& d) {
    tax::DeclarationEngines engines;
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, engines.engines()));
  }
  std::string property_name() const { return o.d.IMP16.empty() ? "<none>" : std::string(base::RTRIM(o.d.IMP16[0].I2R_01)); }
};

TEST_F(IdentificationTest, RuralLocationSwitchStoresOneAndLoadsTheOther) {
  auto& v = o.d.vars;
  v.TEMRURAL = "S";
  // Abroad saved; the declaration open on Brazil with a property not saved yet.
  v.ATV_BRASIL = "N";
  o.d.IMP16 = {property("ESTANCIA EX")};
  save(o.d);
  v.ATV_BRASIL = "S";
  o.d.IMP16 = {property("FAZENDA BR")};

  read(identification_form(), "ATV_BRASIL", "N Esc");
  EXPECT_EQ(v.ATV_BRASIL, "N");
  EXPECT_EQ(property_name(), "ESTANCIA EX");
  read(identification_form(), "ATV_BRASIL", "S Esc");
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");  // stored by the first switch, loaded by the second

  // Not a location: refused, nothing switched.
  read(identification_form(), "ATV_BRASIL", "X Enter Esc");
  EXPECT_TRUE(boxed("Digite S de sim ou N de não"));
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");

  // The activity unmarked and marked again leaves no location: leaving the form loads Brazil's
  // rows instead of stamping Brazil on whatever rows were in memory.
  v.ATV_BRASIL.clear();
  o.d.IMP16 = {property("RESTO")};
  h.keys("Esc");
  form_identification(c, o, true);
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");
}

// The bank, the municipality and the street type: found, or the pick list offered (the first row
// of the list taken with Enter).
TEST_F(IdentificationTest, LookUpsFillTheFieldOrOfferTheList) {
  auto& v = o.d.vars;
  v.EXTERIOR = "N";
  v.EBRASIL = "S";
  v.DEBITAUT = "N";
  struct Case {
    const char* field;
    const char* keys;
    std::string decl::Vars::*member;
    const char* want;
    bool listed;
  };
  const Case cases[] = {
      {"BANCO", "3 4 1 Esc", &decl::Vars::BANCO, "341", false},
      {"BANCO", "9 9 9 Enter Enter Esc", &decl::Vars::BANCO, "025", true},  // BANCO ALFA, first by name
      {"TIPOEND", "R U A Enter Esc", &decl::Vars::TIPOEND, "RUA", false},
      {"MUNICIPIO", "C a m p i n a s Enter Esc", &decl::Vars::CODMUNI, "6291", false},
      {"MUNICIPIO", "S ã o Space P a u l o Enter Esc", &decl::Vars::CODMUNI, "7107", false},
      {"MUNICIPIO", "S Ã O Space P A U L O Enter Esc", &decl::Vars::CODMUNI, "7107", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.field) + " " + k.keys);
    v.UF = "SP";
    v.CODPAIS = "105";
    v.BANCO.clear();  // typing overwrites a field from its first position, it does not clear it
    v.TIPOEND.clear();
    v.MUNICIPIO.clear();
    const size_t boxes = h.boxes().size();
    read(identification_form(), k.field, k.keys);
    EXPECT_EQ(base::RTRIM(v.*k.member), k.want);
    EXPECT_EQ(h.boxes().size() > boxes, k.listed);  // the look-up failed: said so
  }
  EXPECT_EQ(base::RTRIM(v.CODPAIS), "");  // a municipality in Brazil clears the country

  // A name not in the table: the list; the row chosen gives the name, its state and its code.
  v.UF = "SP";
  v.MUNICIPIO.clear();
  read(identification_form(), "MUNICIPIO", "C a m p i n a x Enter Enter Esc");
  EXPECT_NE(base::RTRIM(v.MUNICIPIO), "Campinax");
  auto row = lookup_row(s, 64, 1, base::PADR(base::RTRIM(v.MUNICIPIO), 30) + v.UF, {"NROMUNI"});
  ASSERT_TRUE(row) << v.MUNICIPIO << v.UF;
  EXPECT_EQ((*row)["NROMUNI"], v.CODMUNI);
}

// The municipality is matched without accents or case within its state; Enter on the name as
// stored changes nothing, a cleared name is left blank, and a name not listed opens the list on
// the nearest name of the state.
TEST_F(IdentificationTest, MunicipalityMatchedWithoutAccentsAndKeptWhenUnchanged) {
  auto& v = o.d.vars;
  struct Case {
    const char* what;
    const char* stored;
    const char* code;
    const char* keys;
    const char* town;  // UTF-8
    const char* code_after;
  } cases[] = {
      {"stored in capitals without accents", "SAO PAULO", "", "Enter Esc", "São Paulo", "7107"},
      {"typed without accents", "", "", "S A O Space P A U L O Enter Esc", "São Paulo", "7107"},
      {"unchanged", "São Paulo", "7107", "Enter Esc", "São Paulo", "7107"},
      {"unchanged, not listed", "MINHA VILA", "1234", "Enter Esc", "MINHA VILA", "1234"},
      {"cleared", "São Paulo", "7107", "Ctrl+Y Enter Esc", "", ""},
      {"not listed: the list on the nearest name", "", "", "C a m p i n a x Enter Enter Esc", "Campo Limpo Paulista", "6293"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    v.EXTERIOR = "N";
    v.EBRASIL = "S";
    v.UF = "SP";
    v.MUNICIPIO = base::utf8_to_cp850(k.stored);
    v.CODMUNI = k.code;
    read(identification_form(), "MUNICIPIO", k.keys);
    EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(v.MUNICIPIO)), k.town);
    EXPECT_EQ(base::RTRIM(v.CODMUNI), k.code_after);
    EXPECT_EQ(base::RTRIM(v.UF), "SP");
  }
}

// With a balance paid by automatic debit only the banks that take it are accepted; a bank table
// that marks none (as shipped) restricts nothing.
TEST_F(IdentificationTest, AutomaticDebitRestrictsTheBanksWhenTheTableMarksThem) {
  auto& v = o.d.vars;
  v.I13_36 = Decimal(1000);
  v.QTD_QUOTA = Decimal(2);
  v.DEBITAUT = "S";
  read(identification_form(), "BANCO", "3 4 1 Esc");
  EXPECT_EQ(v.BANCO, "341");
  EXPECT_FALSE(boxed("para débito automático"));

  ASSERT_TRUE(store::ABERTURA(s, 55));
  xbase::Table& banks = *s.table(55);
  const int num = banks.field_index("NUMBAN"), ok = banks.field_index("OK");
  for (banks.go_top(); !banks.eof(); banks.skip()) {
    const std::string code(base::RTRIM(banks.text(num)));
    if (code != "001" && code != "341") continue;
    ASSERT_TRUE(banks.lock_record());
    ASSERT_TRUE(banks.set_text(ok, code == "001" ? "S" : "N"));
    ASSERT_TRUE(banks.unlock());
  }
  v.BANCO.clear();
  // 341 refused; the list holds only 001.
  read(identification_form(), "BANCO", "3 4 1 Enter Ctrl+PgDn Enter Esc");
  EXPECT_TRUE(boxed("para débito automático"));
  EXPECT_EQ(v.BANCO, "001");
  // Without automatic debit every bank is fine again.
  v.DEBITAUT = "N";
  read(identification_form(), "BANCO", "3 4 1 Esc");
  EXPECT_EQ(v.BANCO, "341");
}

}  // namespace
}  // namespace kardo::entry

namespace kardo::entry {
namespace {

// The postcode directory fills the address when the CEP is left; a postcode it lacks leaves the
// address as typed and says so; a postcode for a whole town gives state and city only; a
// different district is taken only when the operator agrees.
TEST_F(IdentificationTest, PostcodeFillsTheAddressFromTheDirectory) {
  ASSERT_TRUE(store::ABERTURA(s, 91));
  xbase::Table& t = *s.table(91);
  auto add = [&t](const char* cep, const char* street_type, const char* street, const char* district, const char* city) {
    ASSERT_TRUE(t.append_blank());
    for (auto [field, value] : {std::pair{"CEP", cep}, {"UF", "SP"}, {"CIDADE", city}, {"TIPOLOGR", street_type},
                                {"LOGRADOURO", street}, {"BAIRRO", district}})
      ASSERT_TRUE(t.set_text(t.field_index(field), base::utf8_to_cp850(value)));
    ASSERT_TRUE(t.commit());
  };
  add("01310100", "Avenida", "Paulista - de 1 a 610", "Bela Vista", "São Paulo");
  add("13000000", "", "", "", "Campinas");

  auto& v = o.d.vars;
  struct Case {
    const char* what;
    const char* keys;
    const char* district;  // typed before
    const char* street, *type, *town, *district_after, *code;
    const char* says;  // on the screen or in a box
  };
  // A box (the whole town, the first postcode not found, an incomplete one) takes an Enter.
  const Case cases[] = {
      {"in the directory", "0 1 3 1 0 1 0 0 Enter Esc", "", "Paulista", "Avenida", "São Paulo", "Bela Vista", "7107", nullptr},
      {"district differs, kept", "0 1 3 1 0 1 0 0 Enter N Esc", "CENTRO", "Paulista", "Avenida", "São Paulo", "CENTRO",
       "7107", "O bairro achado Bela Vista está diferente do"},
      {"district differs, taken", "0 1 3 1 0 1 0 0 Enter S Esc", "CENTRO", "Paulista", "Avenida", "São Paulo",
       "Bela Vista", "7107", nullptr},
      {"one postcode for the town", "1 3 0 0 0 0 0 0 Enter Enter Esc", "CENTRO", "RUA TYPED", "RUA", "Campinas", "CENTRO", "6291",
       "Somente localizada a cidade e UF."},
      {"not in the directory", "2 2 2 2 2 2 2 2 Enter Enter Esc", "CENTRO", "RUA TYPED", "RUA", "TYPED TOWN", "CENTRO", "",
       "CEP não encontrado na tabela de CEP (TABCEP)"},
      {"seven digits", "0 1 3 1 0 1 0 Enter Enter Esc", "CENTRO", "RUA TYPED", "RUA", "TYPED TOWN", "CENTRO", "", "CEP incompleto!"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    v.EBRASIL = "S";
    v.EXTERIOR = "N";
    v.UF = "RJ";
    v.CEP.clear();
    v.ENDERECO = "RUA TYPED";
    v.TIPOEND = "RUA";
    v.MUNICIPIO = "TYPED TOWN";
    v.CODMUNI.clear();
    v.BAIRRO = k.district;
    read(identification_form(), "CEP", k.keys);
    EXPECT_EQ(base::RTRIM(v.ENDERECO), k.street);
    EXPECT_EQ(base::RTRIM(v.TIPOEND), k.type);
    EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(v.MUNICIPIO)), k.town);
    EXPECT_EQ(base::RTRIM(v.BAIRRO), k.district_after);
    EXPECT_EQ(base::RTRIM(v.CODMUNI), k.code);
    if (k.says) {
      EXPECT_TRUE(boxed(k.says) || on_screen(k.says)) << k.says;
    }
  }
  // Switched off by the office (VER_ATUAL) or for the run (the utilities menu): the address
  // stays as typed, silently.
  const std::string office = s.define.VER_ATUAL;
  for (bool for_the_run : {false, true}) {
    SCOPED_TRACE(for_the_run ? "off for the run" : "off by the office");
    s.define.VER_ATUAL = for_the_run ? office : "N";
    s.LBUSCACEP = !for_the_run;
    v.CEP.clear();
    v.ENDERECO = "RUA TYPED";
    read(identification_form(), "CEP", "0 1 3 1 0 1 0 0 Enter Esc");
    EXPECT_EQ(base::RTRIM(v.ENDERECO), "RUA TYPED");
  }
  s.LBUSCACEP = true;
}

// The web's answer and the questions in their order: a postcode for a whole town says so and
// asks nothing about the district, even when the answer names one; a district is asked about
// only when one was found that differs from the one typed. The service's "Sao Paulo" is the
// municipality list's "São Paulo".
TEST_F(IdentificationTest, PostcodeFromTheWebAsksAboutTheDistrictOnlyWhenOneWasFound) {
  s.LBUSCACEP = true;
  auto answer = [](const char* text, const char* city, const char* district) {
    return testing_support::http_reply(
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><webservicecep><resultado>1</resultado><resultado_txt>") +
        text + "</resultado_txt><uf>SP</uf><cidade>" + city + "</cidade><bairro>" + district +
        "</bairro><tipo_logradouro>Avenida</tipo_logradouro><logradouro>Paulista</logradouro></webservicecep>");
  };
  auto& v = o.d.vars;
  struct Case {
    const char* what;
    std::string reply;
    const char* keys;
    const char* street, *town, *district_after;
    std::vector<std::string> boxes;  // the first line of each box shown, in order
  } cases[] = {
      {"whole town naming a district", answer("sucesso - cep único", "Itu", "Centro"), "1 3 3 0 0 0 0 0 Enter Enter Esc",
       "RUA TYPED", "Itu", "JARDIM", {"       Cep único !!         "}},
      {"district differs, kept", answer("sucesso - cep completo", "São Paulo", "Bela Vista"), "0 1 3 1 0 1 0 0 Enter N Esc",
       "Paulista", "São Paulo", "JARDIM", {"O bairro achado Bela Vista está diferente do"}},
      {"no district found", answer("sucesso - cep completo", "São Paulo", ""), "0 1 3 1 0 1 0 0 Enter Esc", "Paulista",
       "São Paulo", "JARDIM", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testing_support::LoopbackServer server(k.reply);
    ASSERT_TRUE(store::store_office_setting(s, store::kUrlCep, "http://127.0.0.1:" + std::to_string(server.port())));
    v.EBRASIL = "S";
    v.EXTERIOR = "N";
    v.UF = "RJ";
    v.CEP.clear();
    v.ENDERECO = "RUA TYPED";
    v.TIPOEND = "RUA";
    v.MUNICIPIO = "TYPED TOWN";
    v.BAIRRO = "JARDIM";
    const size_t before = h.boxes().size();
    read(identification_form(), "CEP", k.keys);
    EXPECT_NE(server.request().find("/web_cep.php?cep="), std::string::npos);
    std::vector<std::string> shown;
    for (size_t i = before; i < h.boxes().size(); ++i) shown.push_back(base::cp850_to_utf8(h.boxes()[i].lines.at(0)));
    EXPECT_EQ(shown, k.boxes);
    EXPECT_EQ(base::RTRIM(v.ENDERECO), k.street);
    EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(v.MUNICIPIO)), k.town);
    EXPECT_EQ(base::RTRIM(v.BAIRRO), k.district_after);
    EXPECT_EQ(base::RTRIM(v.UF), "SP");
  }
}

// The directory as shipped (empty): said once on the message line, never a box that stops the
// typing; the address stays as typed.
TEST_F(IdentificationTest, EmptyPostcodeDirectorySaidOnceWithoutABox) {
  s.LBUSCACEP = true;
  auto& v = o.d.vars;
  v.EBRASIL = "S";
  v.EXTERIOR = "N";
  const size_t boxes = h.boxes().size();
  std::vector<std::string> lines;
  // Once the postcode is left, what the message line says; then Esc leaves the form.
  h.when_idle([&](term::HeadlessBackend& b) {
    lines.push_back(base::cp850_to_utf8(ui.message()));
    b.keys("Esc");
  });
  for (const char* cep : {"0 1 3 1 0 1 0 0 Enter", "2 2 2 2 2 2 2 2 Enter"}) {
    v.CEP.clear();
    v.ENDERECO = "RUA TYPED";
    FormRun run(c, o, identification_form());
    run.draw();
    ui.message_line("");
    h.keys(cep);
    read_fields(run, run.index("CEP"));
    EXPECT_EQ(base::RTRIM(v.ENDERECO), "RUA TYPED");
  }
  h.when_idle(nullptr);
  EXPECT_EQ(h.boxes().size(), boxes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("A tabela de CEP (TABCEP) está vazia"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("TABCEP"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace kardo::entry
