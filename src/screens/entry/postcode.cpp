#include "screens/entry/postcode.h"

#include <algorithm>
#include <cctype>

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/lists.h"
#include "store/abertura.h"

namespace kardo::entry {

using namespace base::literals;

namespace {

constexpr int kSlot = 91;  // TABCEP

// Whether the directory has no postcode at all (as shipped); false when it cannot be opened.
bool directory_empty(store::Session& s) {
  const int was = s.current;
  const bool opened = bool(store::ABERTURA(s, kSlot));
  s.current = was;
  xbase::Table* t = opened ? s.table(kSlot) : nullptr;
  return t && t->record_count() == 0;
}

std::string digits_of(std::string_view cep) {
  std::string d;
  for (char ch : cep)
    if (std::isdigit(static_cast<unsigned char>(ch))) d += ch;
  return d;
}

// The street up to its first "- de" ("Rua A - de 1 a 99" is "Rua A").
std::string street_only(std::string street) {
  if (size_t at = street.find("- de"); at != std::string::npos) street = street.substr(0, at);
  return std::string(base::RTRIM(street));
}

}  // namespace

std::optional<PostcodeAddress> find_postcode(store::Session& s, std::string_view cep) {
  const std::string key = digits_of(cep);
  if (key.size() != 8) return std::nullopt;
  const int was = s.current;
  const bool opened = bool(store::ABERTURA(s, kSlot));
  s.current = was;
  xbase::Table* t = opened ? s.table(kSlot) : nullptr;
  if (!t || !t->set_order(1) || !t->seek(key) || !t->found()) return std::nullopt;
  auto text = [t](const char* field) {
    const int i = t->field_index(field);
    return i < 0 ? std::string() : std::string(base::ALLTRIM(t->text(i)));
  };
  PostcodeAddress a;
  a.uf = text("UF");
  a.city = text("CIDADE");
  a.street_type = text("TIPOLOGR");
  a.street = street_only(text("LOGRADOURO"));
  a.district = text("BAIRRO");
  a.whole_town = a.street.empty();
  if (a.whole_town) a.street_type.clear(), a.district.clear();
  return a;
}

std::optional<PostcodeAddress> BUSCA_CEP(decl::ScreenContext& c, std::string_view cep, std::string_view district) {
  if (!c.s.LBUSCACEP || base::RTRIM(c.s.define.VER_ATUAL) == "N" || base::ALLTRIM(cep).empty()) return std::nullopt;
  if (digits_of(cep).size() != 8) {
    c.ui.AVISOSN({"CEP incompleto!"}, base::BOX_ERROR);
    return std::nullopt;
  }
  // An empty directory (as shipped) has nothing to give: said once on the message line, and the
  // typing goes on without a box.
  if (directory_empty(c.s)) {
    if (!c.s.told_postcode_empty) {
      c.s.told_postcode_empty = true;
      c.ui.message_line("A tabela de CEP (TABCEP) está vazia: o endereço não é buscado pelo CEP."_cps);
    }
    return std::nullopt;
  }
  std::optional<PostcodeAddress> a = find_postcode(c.s, cep);
  if (!a) {
    // Said on the message line every time, in a box the first time in the run.
    const std::string line = "CEP não encontrado na tabela de CEP (TABCEP): o endereço fica como digitado."_cps;
    if (!c.s.told_postcode_missing) {
      c.s.told_postcode_missing = true;
      c.ui.AVISOSN({"CEP não encontrado na tabela de CEP (TABCEP) da pasta de dados."_cps,
                    "O endereço fica como digitado."_cps},
                   base::BOX_INFO);
    }
    c.ui.message_line(line);
    return std::nullopt;
  }
  if (a->uf.empty() || a->city.empty()) {
    c.ui.AVISOSN({"Problemas na busca do CEP!"}, base::BOX_ERROR);
    return std::nullopt;
  }
  if (a->whole_town) {
    c.ui.AVISOSN({"       Cep único !!         "_cps, "Somente localizada a cidade e UF."_cps, "Mantido o endereço anterior"_cps});
    return a;
  }
  const std::string current(base::ALLTRIM(district));
  if (!current.empty() && current != a->district &&
      c.ui.AVISOSN({"O bairro achado "_cps + a->district + " está diferente do"_cps, "do atual " + current + ". Atualiza?"},
                   base::BOX_YES_NO) != "S")
    a->district = current;
  return a;
}

std::optional<store::Municipality> town_lookup(decl::ScreenContext& c, std::string_view name, std::string_view uf,
                                               std::string_view asking) {
  auto towns = store::Municipalities::load(c.s);
  if (towns)
    if (auto m = towns->find(name, uf)) return m;
  // The list opens on the nearest name of the state, in name order.
  const int was = c.s.current;
  if (towns && store::use_on_demand_index(c.s, 64))
    if (auto near = towns->nearest(name, uf)) c.s.table(64)->go_to(near->recno);
  c.s.current = was;
  auto chosen = browse::GERAL(c.ui, c.s, c.lookup, asking, asking);
  if (!chosen || !chosen->count("MUNICIPIO")) return std::nullopt;
  store::Municipality m;
  m.name = (*chosen)["MUNICIPIO"];
  m.uf = (*chosen)["UNIFED"];
  m.code = (*chosen)["CODMUNI"];
  return m;
}

}  // namespace kardo::entry
