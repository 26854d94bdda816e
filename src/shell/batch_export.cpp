#include "shell/batch_export.h"

#include <cstdlib>
#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "export/export.h"
#include "export/lookup.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
using base::Status;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// The CPFs of the folder's register in CPF order.
base::Result<std::vector<std::string>> register_cpfs(store::Session& s) {
  if (Status st = store::ABERTURA(s, 9); !st) return st;
  xbase::Table* t = s.table(9);
  int cpf = t->field_index("CPF");
  std::vector<std::string> out;
  if (Status st = t->set_order(1); !st) return st;
  if (Status st = t->go_top(); !st) return st;
  while (!t->eof()) {
    std::string c(base::RTRIM(t->text(cpf)));
    if (!c.empty()) out.push_back(c);
    if (Status st = t->skip(1); !st) return st;
  }
  s.close_slot(9);
  return out;
}

int run_export(BatchContext& c) {
  store::Session& s = c.session;
  const char* me = "kardo --batch export: ";
  std::optional<store::config::Record> config = store::find_config(s);
  std::string to;
  if (auto it = c.options.extra.find("to"); it != c.options.extra.end()) to = it->second;
  else if (config) to = std::string(base::ALLTRIM(config->ROTAJAVA));
  if (to.empty()) {
    c.err << me << utf8("Preencha em Env Receita o Local onde está o programa da receita"_cp)
          << " (--to DIR or the terminal's ROTAJAVA)\n";
    return BATCH_CANNOT_RUN;
  }
  to = store::with_slash(to);
  if (!store::is_folder(to)) {
    c.err << me << "folder " << to << " does not exist\n";
    return BATCH_CANNOT_RUN;
  }
  std::vector<std::string> cpfs;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) {
    for (const std::string& text : it->second) {
      auto cpf = ids::Cpf::parse(text);
      if (!cpf) {
        c.err << me << text << " is not a valid CPF\n";
        return BATCH_CANNOT_RUN;
      }
      cpfs.push_back(cpf->digits());
    }
  } else {
    auto all = register_cpfs(s);
    if (!all) {
      c.err << me << utf8(all.status().message()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    cpfs = std::move(*all);
  }

  exporter::ExportSettings settings;
  settings.work_folder = s.folders.LOCTRAB;
  settings.official_folder = to;
  settings.terminal = s.NUSU;
  const char* ihash = std::getenv("KARDO_IHASH");
  settings.hash_command = exporter::hash_command(ihash ? std::optional<std::string>(ihash) : std::nullopt, to);
  settings.index_wait = std::chrono::seconds(c.options.wait_seconds);
  std::optional<base::Decimal> transmitted;
  if (config && config->ENV_STAT == base::Decimal(1)) transmitted = config->OPC_TRAN;
  std::string cquer = "1";
  // Boxes and questions go to standard error: standard output carries only the TAB lines.
  BatchOperator op(c.err, c.err, c.clock);

  int bad = 0;
  for (const std::string& cpf : cpfs) {
    auto failed = [&](const std::string& why) {
      ++bad;
      c.out << cpf << "\tfailed\t" << utf8(why) << "\n";
    };
    decl::Declaration d;
    Status st = decl::INIC_VAR(s, d, cpf, {.mark_open = false});
    if (!st) {
      store::close_all_but_mark(s);
      failed(st.message());
      continue;
    }
    if (d.vars.SALDO < base::Decimal() &&
        !op.ask_yes({"ATENÇÃO! Essa declaração NÂO DEVE ser transferida "_cps,
                       "nessas condições. Ela está com PROBLEMAS de CAIXA."_cps,
                       "            Continua assim mesmo ?            "})) {
      store::close_all_but_mark(s);
      failed("Declaração com PROBLEMAS de CAIXA: não transferida"_cps);
      continue;
    }
    if (!base::is_blank(d.vars.RECIBOATU) &&
        !op.ask_yes({"ATENÇÃO! Essa declaração já  foi entregue na receita.  "_cps,
                       "Se transferir novamente pode alterar dados já transmitidos"_cps,
                       "             Continua assim mesmo ?                "})) {
      store::close_all_but_mark(s);
      failed("Declaração já entregue na receita: não transferida"_cps);
      continue;
    }
    exporter::Lookups lookups(s);
    exporter::DocumentInput in;
    in.today = c.clock.today();
    in.now = in.today.DTOC() + " " + c.clock.time_text();
    in.municipality = lookups.municipality(d.vars.MUNICIPIO, d.vars.UF);
    in.country_name = [&](std::string_view code) { return lookups.country(code); };
    in.cquer = &cquer;
    exporter::ExportResult r = exporter::export_declaration(d, settings, in, op);
    if (r.outcome != exporter::Outcome::FAILED) {
      std::optional<base::Decimal> status =
          r.outcome == exporter::Outcome::EXPORTED ? transmitted : std::optional<base::Decimal>();
      if (Status u = exporter::update_register(s, cpf, in.today, r.effects.debit_authorised, status); !u)
        c.err << cpf << ": " << utf8(u.message()) << "\n";
    }
    store::close_all_but_mark(s);
    switch (r.outcome) {
      case exporter::Outcome::EXPORTED:
        c.out << cpf << "\texported\t" << r.path << "\n";
        break;
      case exporter::Outcome::NOT_STAMPED:
        ++bad;
        c.out << cpf << "\texported-not-stamped\t" << r.path << "\t" << utf8(r.why) << "\n";
        break;
      case exporter::Outcome::FAILED:
        failed(r.why);
        break;
    }
  }
  return bad ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand export_command() {
  return {"export", "[--cpf CPF]... [--to DIR] [--folder DIR]", run_export};
}

}  // namespace kardo::shell
