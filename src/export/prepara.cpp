#include "export/prepara.h"

#include <cstdlib>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "export/lookup.h"

namespace kardo::exporter {

using namespace base::literals;

namespace {

// The cash-balance and delivered questions: a refusal, or nothing when the export goes on.
std::optional<ExportResult> refused(const decl::Vars& v, base::Operator& op) {
  ExportResult refused;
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
  return std::nullopt;
}

ExportSettings settings_of(store::Session& s, const PreparaOptions& o) {
  ExportSettings settings;
  settings.work_folder = s.folders.LOCTRAB;
  settings.official_folder = o.official_folder;
  settings.terminal = s.NUSU;
  const char* ihash = std::getenv("KARDO_IHASH");
  settings.hash_command = hash_command(ihash ? std::optional<std::string>(ihash) : std::nullopt, o.official_folder);
  settings.index_wait = o.index_wait;
  return settings;
}

// What the document reads besides the declaration; `v`, `lookups` and `s` outlive its use.
DocumentInput input_of(store::Session& s, const decl::Vars& v, base::Operator& op, Lookups& lookups,
                       const PreparaOptions& o) {
  DocumentInput in;
  in.today = op.clock().today();
  in.now = in.today.DTOC() + " " + op.clock().time_text();
  in.municipality = lookups.municipality(v.MUNICIPIO, v.UF);
  in.country_name = [&lookups](std::string_view code) { return lookups.country(code); };
  in.municipality_of = [&lookups](std::string_view name, std::string_view uf) { return lookups.municipality(name, uf); };
  in.rural_rows = [&s, &v](const std::string& location) -> base::Result<RuralRows> {
    decl::Declaration other;
    if (base::Status st = decl::read_rural_location(s, std::string(base::RTRIM(v.CPF)), location, other); !st)
      return st;
    return RuralRows{std::move(other.IMP15), std::move(other.IMP16), std::move(other.IMP17), std::move(other.IMP18)};
  };
  in.cquer = o.cquer;
  return in;
}

// The register after an export: delivery date, automatic debit, the transmitted status.
void record_export(store::Session& s, base::Operator& op, const PreparaOptions& o, const std::string& cpf,
                   base::Date today, const ExportResult& r) {
  if (r.outcome == Outcome::FAILED) return;
  std::optional<base::Decimal> status = r.outcome == Outcome::EXPORTED ? o.transmitted_status : std::nullopt;
  if (base::Status u = update_register(s, cpf, today, r.effects.debit_authorised, status); !u) op.message_line(u.message());
}

}  // namespace

ExportResult PREPARA(store::Session& s, const decl::Declaration& d, base::Operator& op, const PreparaOptions& o) {
  const decl::Vars& v = d.vars;
  if (auto r = refused(v, op)) return *r;
  Lookups lookups(s);
  DocumentInput in = input_of(s, v, op, lookups, o);
  ExportResult r = export_declaration(d, settings_of(s, o), in, op);
  record_export(s, op, o, std::string(base::RTRIM(v.CPF)), in.today, r);
  return r;
}

PreparaBatch::PreparaBatch(store::Session& s, base::Operator& op, const PreparaOptions& o)
    : s_(s), op_(op), o_(o), lookups_(s), batch_(settings_of(s, o), op) {}

std::optional<ExportResult> PreparaBatch::add(const decl::Declaration& d) {
  const decl::Vars& v = d.vars;
  if (auto r = refused(v, op_)) return r;
  DocumentInput in = input_of(s_, v, op_, lookups_, o_);
  if (auto r = batch_.add(d, in)) return r;
  added_.push_back({std::string(base::RTRIM(v.CPF)), in.today});
  return std::nullopt;
}

std::vector<ExportResult> PreparaBatch::finish() {
  std::vector<ExportResult> out = batch_.finish();
  for (size_t i = 0; i < out.size() && i < added_.size(); ++i)
    record_export(s_, op_, o_, added_[i].cpf, added_[i].today, out[i]);
  added_.clear();
  return out;
}

}  // namespace kardo::exporter
