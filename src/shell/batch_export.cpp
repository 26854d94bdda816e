#include "shell/batch_export.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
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
  // The folder's declaration tables are opened once, shared, for the whole run; nothing is
  // saved and no work set is written.
  decl::FolderJob job(s, decl::FolderJob::READING);
  if (Status st = job.open(); !st) {
    c.err << me << failure_line("As declarações da pasta não puderam ser abertas."_cp, st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  std::vector<std::string> cpfs;
  std::vector<bool> registered;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) {
    for (const std::string& text : it->second) {
      auto cpf = ids::Cpf::parse(text);
      if (!cpf) {
        c.err << me << text << " is not a valid CPF\n";
        return BATCH_CANNOT_RUN;
      }
      auto row = job.taxpayers(cpf->digits());
      if (!row) {
        c.err << me << failure_line("O cadastro de contribuintes não pôde ser lido."_cp, row.status()) << "\n";
        return BATCH_CANNOT_RUN;
      }
      cpfs.push_back(cpf->digits());
      registered.push_back(!row->empty());
    }
  } else {
    auto all = job.taxpayers();
    if (!all) {
      c.err << me << failure_line("O cadastro de contribuintes não pôde ser lido."_cp, all.status()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    for (const decl::Taxpayer& t : *all) {
      std::string cpf(base::RTRIM(t.cpf));
      if (cpf.empty()) continue;
      cpfs.push_back(cpf);
      registered.push_back(true);
    }
  }

  exporter::PreparaOptions prepara;
  prepara.official_folder = to;
  prepara.index_wait = std::chrono::seconds(c.options.wait_seconds);
  if (config && config->ENV_STAT == base::Decimal(1)) prepara.transmitted_status = config->OPC_TRAN;
  std::string cquer = "1";
  prepara.cquer = &cquer;
  // Boxes and questions go to standard error: standard output carries only the TAB lines.
  BatchOperator op(c.err, c.err, c.clock);

  // One line per CPF, in the order asked; the documents go into place together at the end.
  std::vector<std::string> lines(cpfs.size());
  std::vector<size_t> waiting;
  int bad = 0;
  auto line_of = [&](const std::string& cpf, const exporter::ExportResult& r) {
    switch (r.outcome) {
      case exporter::Outcome::EXPORTED:
        return cpf + "\texported\t" + r.path;
      case exporter::Outcome::NOT_STAMPED:
        ++bad;
        return cpf + "\texported-not-stamped\t" + r.path + "\t" + utf8(r.why);
      case exporter::Outcome::FAILED:
        break;
    }
    ++bad;
    return cpf + "\tfailed\t" + utf8(r.why);
  };
  {
    exporter::PreparaBatch batch(s, op, prepara);
    for (size_t i = 0; i < cpfs.size(); ++i) {
      const std::string& cpf = cpfs[i];
      if (!registered[i]) {
        ++bad;
        lines[i] = cpf + "\tfailed\t" + utf8("CPF não cadastrado nesta pasta."_cp);
        continue;
      }
      decl::Declaration d;
      if (Status st = job.load(cpf, d); !st) {
        ++bad;
        lines[i] = cpf + "\tfailed\t" + failure_line("A declaração não pôde ser lida."_cp, st);
        continue;
      }
      if (auto r = batch.add(d)) lines[i] = line_of(cpf, *r);
      else waiting.push_back(i);
    }
    std::vector<exporter::ExportResult> placed = batch.finish();
    for (size_t k = 0; k < waiting.size(); ++k)
      lines[waiting[k]] = k < placed.size() ? line_of(cpfs[waiting[k]], placed[k])
                                            : cpfs[waiting[k]] + "\tfailed\t" + utf8("Erro interno do programa."_cp);
  }
  job.close();
  store::close_all_but_mark(s);
  for (const std::string& l : lines) c.out << l << "\n";
  return bad ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand export_command() {
  return {"export", "[--cpf CPF]... [--to DIR] [--folder DIR]", run_export};
}

}  // namespace kardo::shell
