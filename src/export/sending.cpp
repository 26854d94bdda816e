#include "export/sending.h"

#include "base/xtext.h"
#include "check/check.h"
#include "decl/folder_job.h"
#include "store/abertura.h"
#include "tax/engines.h"

namespace kardo::exporter {

base::Result<SendingCheck> check_before_sending(store::Session& s, const std::vector<std::string>& cpfs,
                                                const std::function<bool(const std::string&)>& on_taxpayer) {
  auto catalogue = check::Catalogue::read(s);
  auto kinds = catalogue ? check::read_asset_kinds(s) : base::Result<check::AssetKinds>(catalogue.status());
  if (!kinds) return kinds.status();
  SendingCheck out;
  {
    decl::FolderJob job(s);
    base::Status st = job.open();
    if (!st) return st;
    tax::DeclarationEngines tax;
    const decl::Engines engines = tax.engines();
    for (const std::string& cpf : cpfs) {
      if (on_taxpayer && !on_taxpayer(cpf)) {
        out.stopped = true;
        break;
      }
      auto rows = job.taxpayers(cpf);
      if (rows && !rows->empty() && !rows->front().open_on.empty()) {
        ++out.open_elsewhere;
        out.held.push_back(cpf + "  aberta no terminal " + rows->front().open_on);
        continue;
      }
      decl::Declaration d;
      check::Result result;
      st = rows ? check::check_in_folder(s, job, cpf, *catalogue, *kinds, d, result, engines) : rows.status();
      if (!st) {
        ++out.failed;
        out.held.push_back(cpf + "  " + st.message());
      } else if (result.counts.erro > 0) {
        ++out.with_errors;
        out.held.push_back(cpf + "  " + std::string(base::RTRIM(base::SUBSTR(d.vars.NOMECONTR, 0, 30))) + "  " +
                           std::to_string(result.counts.erro) + (result.counts.erro == 1 ? " erro" : " erros"));
      } else {
        out.clean.push_back(cpf);
      }
    }
  }
  store::close_all_but_mark(s);
  return out;
}

}  // namespace kardo::exporter
