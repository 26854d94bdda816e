#include "export/prepara.h"

#include <cstdlib>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "export/lookup.h"

namespace kardo::exporter {

using namespace base::literals;

ExportResult PREPARA(store::Session& s, const decl::Declaration& d, base::Operator& op, const PreparaOptions& o) {
  ExportResult refused;
  const decl::Vars& v = d.vars;
  if (v.SALDO < base::Decimal()) {
    op.BEEP_ERRO();
    if (!op.ask_yes({"ATENÇÃO! Essa declaração NÂO DEVE ser transferida "_cps,
                     "nessas condições. Ela está com PROBLEMAS de CAIXA."_cps,
                     "            Continua assim mesmo ?            "})) {
      refused.why = "Declaração com PROBLEMAS de CAIXA: não transferida"_cps;
      return refused;
    }
  }
  if (!base::is_blank(v.RECIBOATU) &&
      !op.ask_yes({"ATENÇÃO! Essa declaração já  foi entregue na receita.  "_cps,
                   "Se transferir novamente pode alterar dados já transmitidos"_cps,
                   "             Continua assim mesmo ?                "})) {
    refused.why = "Declaração já entregue na receita: não transferida"_cps;
    return refused;
  }
  ExportSettings settings;
  settings.work_folder = s.folders.LOCTRAB;
  settings.official_folder = o.official_folder;
  settings.terminal = s.NUSU;
  const char* ihash = std::getenv("KARDO_IHASH");
  settings.hash_command =
      hash_command(ihash ? std::optional<std::string>(ihash) : std::nullopt, o.official_folder);
  settings.index_wait = o.index_wait;

  Lookups lookups(s);
  DocumentInput in;
  in.today = op.clock().today();
  in.now = in.today.DTOC() + " " + op.clock().time_text();
  in.municipality = lookups.municipality(v.MUNICIPIO, v.UF);
  in.country_name = [&](std::string_view code) { return lookups.country(code); };
  in.municipality_of = [&](std::string_view name, std::string_view uf) { return lookups.municipality(name, uf); };
  in.rural_rows = [&](const std::string& location) -> base::Result<RuralRows> {
    decl::Declaration other;
    if (base::Status st = decl::read_rural_location(s, std::string(base::RTRIM(v.CPF)), location, other); !st)
      return st;
    return RuralRows{std::move(other.IMP15), std::move(other.IMP16), std::move(other.IMP17), std::move(other.IMP18)};
  };
  in.cquer = o.cquer;
  ExportResult r = export_declaration(d, settings, in, op);
  if (r.outcome != Outcome::FAILED) {
    std::optional<base::Decimal> status = r.outcome == Outcome::EXPORTED ? o.transmitted_status : std::nullopt;
    if (base::Status u = update_register(s, std::string(base::RTRIM(v.CPF)), in.today, r.effects.debit_authorised,
                                         status);
        !u)
      op.message_line(u.message());
  }
  return r;
}

}  // namespace kardo::exporter
