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

}  // namespace

std::optional<PostcodeAddress> find_postcode(store::Session& s, std::string_view cep) {
  return comms::find_in_table(s, cep);
}

std::optional<PostcodeAddress> BUSCA_CEP(decl::ScreenContext& c, std::string_view cep, std::string_view district) {
  static comms::PostcodeRun run;  // the program serves one terminal a process: one run
  comms::PostcodeLookup r = comms::lookup_postcode(c.s, cep, run);
  switch (r.source) {
    case comms::PostcodeLookup::OFF: return std::nullopt;
    case comms::PostcodeLookup::INCOMPLETE:
      c.ui.AVISOSN(r.box, base::BOX_ERROR);
      return std::nullopt;
    case comms::PostcodeLookup::NONE: {
      if (!r.line.empty() && r.line.starts_with("Erro ")) c.ui.message_line(r.line);
      // An empty directory (as shipped) has nothing to give: said once on the message line, and
      // the typing goes on without a box.
      if (directory_empty(c.s)) {
        if (!c.s.told_postcode_empty) {
          c.s.told_postcode_empty = true;
          c.ui.message_line("A tabela de CEP (TABCEP) está vazia: o endereço não é buscado pelo CEP."_cps);
        }
        return std::nullopt;
      }
      // Said on the message line every time, in a box the first time in the run.
      if (!c.s.told_postcode_missing) {
        c.s.told_postcode_missing = true;
        c.ui.AVISOSN({"CEP não encontrado na tabela de CEP (TABCEP) da pasta de dados."_cps,
                      "O endereço fica como digitado."_cps},
                     base::BOX_INFO);
      }
      c.ui.message_line("CEP não encontrado na tabela de CEP (TABCEP): o endereço fica como digitado."_cps);
      return std::nullopt;
    }
    case comms::PostcodeLookup::WEB:
    case comms::PostcodeLookup::TABLE: break;
  }
  if (!r.line.empty()) c.ui.message_line(r.line);
  if (!r.address) {
    if (!r.box.empty()) c.ui.AVISOSN(r.box, r.error ? base::BOX_ERROR : base::BOX_INFO);
    return std::nullopt;
  }
  std::optional<PostcodeAddress> a = r.address;
  if (a->whole_town) {
    c.ui.AVISOSN({"       Cep único !!         "_cps, "Somente localizada a cidade e UF."_cps, "Mantido o endereço anterior"_cps});
    return a;
  }
  // The district is asked about only when one was found that differs from the one typed.
  const std::string current(base::ALLTRIM(district));
  if (!a->district.empty() && !current.empty() && current != a->district &&
      c.ui.AVISOSN({"O bairro achado "_cps + a->district + " está diferente do"_cps, "do atual " + current + ". Atualiza?"},
                   base::BOX_YES_NO) != "S")
    a->district = current;
  if (a->district.empty()) a->district = current;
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
