#include "shell/batch_export.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "export/lookup.h"
#include "export/prepara.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
using base::Status;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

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
    auto all = exporter::register_cpfs(s);
    s.close_slot(9);
    if (!all) {
      c.err << me << utf8(all.status().message()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    cpfs = std::move(*all);
  }

  exporter::PreparaOptions prepara;
  prepara.official_folder = to;
  prepara.index_wait = std::chrono::seconds(c.options.wait_seconds);
  if (config && config->ENV_STAT == base::Decimal(1)) prepara.transmitted_status = config->OPC_TRAN;
  std::string cquer = "1";
  prepara.cquer = &cquer;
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
    exporter::ExportResult r = exporter::PREPARA(s, d, op, prepara);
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
