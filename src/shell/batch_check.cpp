#include "shell/batch_check.h"

#include <ostream>

#include "base/codepage.h"
#include "base/explain.h"
#include "check/check.h"
#include "check/deletion.h"
#include "check/maintenance.h"
#include "decl/folder_job.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "tax/engines.h"

namespace kardo::shell {
namespace {

using base::Status;
using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// A refusal the maintenance routines tell in the system's own words (CPF not registered,
// nothing to recover, folder in use...), as opposed to a table that could not be used, whose
// engine message names the file.
bool own_refusal(const Status& st) {
  using base::Code;
  const Code c = st.code();
  return (c == Code::EXISTS || c == Code::NOT_FOUND || c == Code::LOCKED || c == Code::CANCELLED) &&
         base::table_named(st.message()).empty();
}

// --cpf CPF, as digits; "" when absent; nullopt (and the reason printed) when not a valid CPF.
std::optional<std::string> cpf_option(BatchContext& c, const char* command, const char* name = "cpf") {
  auto it = c.options.extra.find(name);
  if (it == c.options.extra.end()) return std::string();
  auto cpf = ids::Cpf::parse(it->second);
  if (!cpf) {
    c.err << "kardo --batch " << command << ": " << it->second << " is not a valid CPF\n";
    return std::nullopt;
  }
  return cpf->digits();
}

// `check [--cpf CPF]`: each declaration loaded and checked as mode 1 does, its findings written
// into the folder's observation list. Output, TAB-separated: one line per finding
// CPF CODE SEVERITY PAGE text, then CPF "checked" and the counts of errors, dangers and warnings.
int run_check(BatchContext& c) {
  store::Session& s = c.session;
  auto only = cpf_option(c, "check");
  if (!only) return BATCH_CANNOT_RUN;
  if (Status st = store::load_define(s); !st) {
    c.err << "kardo --batch check: " << failure_line("As configurações do escritório não puderam ser lidas."_cp, st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  auto catalogue = check::Catalogue::read(s);
  auto kinds = catalogue ? check::read_asset_kinds(s) : base::Result<check::AssetKinds>(catalogue.status());
  if (!kinds) {
    c.err << "kardo --batch check: " << failure_line("As tabelas da conferência não puderam ser lidas."_cp, kinds.status())
          << "\n";
    return BATCH_CANNOT_RUN;
  }
  decl::FolderJob job(s);
  Status opened = job.open();
  auto rows = opened ? job.taxpayers(*only) : base::Result<std::vector<decl::Taxpayer>>(opened);
  if (!rows) {
    c.err << "kardo --batch check: " << failure_line("As declarações da pasta não puderam ser abertas."_cp, rows.status())
          << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (!only->empty() && rows->empty()) {
    c.err << "kardo --batch check: CPF " << *only << " is not in the register of " << s.folders.LOCARQ << "\n";
    return BATCH_SOME_FAILED;
  }
  int failed = 0;
  tax::DeclarationEngines tax;
  const decl::Engines engines = tax.engines();
  for (const decl::Taxpayer& t : *rows) {
    if (!t.open_on.empty()) {
      ++failed;
      c.out << t.cpf << "\tbusy\topen on terminal " << t.open_on << "\n";
      continue;
    }
    decl::Declaration d;
    check::Result result;
    if (Status st = check::check_in_folder(s, job, t.cpf, *catalogue, *kinds, d, result, engines); !st) {
      ++failed;
      c.out << t.cpf << "\tfailed\t" << failure_line("A declaração não pôde ser conferida."_cp, st) << "\n";
      continue;
    }
    for (const check::Finding& f : result.findings)
      c.out << t.cpf << "\t" << f.code << "\t" << utf8(check::severity_name(f.severity)) << "\t" << f.page << "\t"
            << utf8(f.text) << "\n";
    c.out << t.cpf << "\tchecked\t" << result.counts.erro << "\t" << result.counts.perigo << "\t"
          << result.counts.atencao << "\n";
  }
  job.close();
  store::close_all_but_mark(s);
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

// The CPFs of the repeated --cpf options, as digits; nullopt (reason printed) when one is not
// valid or none was given.
std::optional<std::vector<std::string>> cpf_list(BatchContext& c, const char* command) {
  std::vector<std::string> out;
  auto it = c.options.repeated.find("cpf");
  if (it != c.options.repeated.end())
    for (const std::string& v : it->second) {
      auto cpf = ids::Cpf::parse(v);
      if (!cpf) {
        c.err << "kardo --batch " << command << ": " << v << " is not a valid CPF\n";
        return std::nullopt;
      }
      out.push_back(cpf->digits());
    }
  if (out.empty()) {
    c.err << "kardo --batch " << command << ": --cpf CPF is needed\n";
    return std::nullopt;
  }
  return out;
}

// The line of a taxpayer that was not done: busy (open on a terminal), refused (in the
// system's words) or failed (`headline`, then what happened to which table).
void not_done(BatchContext& c, const std::string& cpf, const Status& st, std::string_view headline) {
  auto open_on = st.code() == base::Code::LOCKED ? check::open_on_terminal(c.session, cpf) : std::string();
  if (open_on && !open_on->empty())
    c.out << cpf << "\tbusy\topen on terminal " << *open_on << "\n";
  else if (own_refusal(st))
    c.out << cpf << "\trefused\t" << utf8(st.message()) << "\n";
  else
    c.out << cpf << "\tfailed\t" << failure_line(headline, st) << "\n";
}

// `delete --cpf CPF… [--rural-only]`: each taxpayer deleted whole or its rural annex only.
int run_delete(BatchContext& c) {
  auto cpfs = cpf_list(c, "delete");
  if (!cpfs) return BATCH_CANNOT_RUN;
  const bool rural = c.options.extra.count("rural-only") > 0;
  int failed = 0;
  for (const std::string& cpf : *cpfs) {
    Status st = check::delete_declaration(c.session, cpf, rural ? check::DeletionKind::RURAL : check::DeletionKind::WHOLE);
    if (st) c.out << cpf << "\tdeleted" << (rural ? "\trural annex" : "") << "\n";
    else ++failed, not_done(c, cpf, st, "A declaração não foi excluída."_cp);
  }
  store::close_all_but_mark(c.session);
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

// `recover --cpf CPF…`: the last deletion of each taxpayer undone.
int run_recover(BatchContext& c) {
  auto cpfs = cpf_list(c, "recover");
  if (!cpfs) return BATCH_CANNOT_RUN;
  int failed = 0;
  for (const std::string& cpf : *cpfs) {
    Status st = check::recover_declaration(c.session, cpf);
    if (st) c.out << cpf << "\trecovered\n";
    else ++failed, not_done(c, cpf, st, "A declaração não foi recuperada."_cp);
  }
  store::close_all_but_mark(c.session);
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

// Running the command is its confirmation: the deletions a pack makes final are named and go.
check::ConfirmLoss yes_to_loss(BatchContext& c) {
  return [&c](const std::string& folder, const std::vector<check::Deletion>& recoverable) {
    c.out << "? " << folder << ": " << recoverable.size() << " exclusões recuperáveis deixam de ser (";
    for (size_t i = 0; i < recoverable.size(); ++i) c.out << (i ? " " : "") << recoverable[i].cpf;
    c.out << ") -> S\n";
    return true;
  };
}

void folder_line(BatchContext& c, const std::string& folder, const Status& st) {
  if (st) c.out << folder << "\treorganised\n";
  else if (own_refusal(st)) c.out << folder << "\trefused\t" << utf8(st.message()) << "\n";
  else c.out << folder << "\tfailed\t" << failure_line("A pasta não foi reorganizada."_cp, st) << "\n";
}

// `reorganise`: the current declaration folder's tables packed and re-indexed.
int run_reorganise(BatchContext& c) {
  const std::string folder = store::without_slash(c.session.folders.LOCARQ);
  Status st = check::REORG(c.session, folder, yes_to_loss(c));
  folder_line(c, folder, st);
  store::close_all_but_mark(c.session);
  return st ? BATCH_OK : BATCH_SOME_FAILED;
}

// `reindex`: this terminal's work copies removed and every listed folder reorganised.
int run_reindex(BatchContext& c) {
  check::ReindexReport r = check::REINDEXA(c.session, yes_to_loss(c));
  for (const std::string& f : r.done) folder_line(c, f, {});
  for (const auto& [f, st] : r.failures) folder_line(c, f, st);
  c.out << store::without_slash(c.session.folders.ARQDEF) << "\tdata tables packed\t" << r.data_tables_packed << "\n";
  // Every data table not re-indexed is named; one left makes the run incomplete.
  for (const std::string& left : r.data_tables_left) c.out << left.substr(0, left.find(':')) << "\tleft\t" << utf8(left.substr(left.find(':') + 2)) << "\n";
  store::close_all_but_mark(c.session);
  return r.failures.empty() && r.data_tables_left.empty() ? BATCH_OK : BATCH_SOME_FAILED;
}

// `change-cpf --cpf OLD --to NEW`: the taxpayer's CPF changed in every table of the folder.
int run_change_cpf(BatchContext& c) {
  auto from = cpf_option(c, "change-cpf");
  auto to = cpf_option(c, "change-cpf", "to");
  if (!from || !to) return BATCH_CANNOT_RUN;
  if (from->empty() || to->empty()) {
    c.err << "kardo --batch change-cpf: --cpf OLD --to NEW are needed\n";
    return BATCH_CANNOT_RUN;
  }
  Status st = check::MUDA_CPF(c.session, *from, *to);
  if (st) c.out << *from << "\tchanged\t" << *to << "\n";
  else not_done(c, *from, st, "O CPF não foi trocado."_cp);
  store::close_all_but_mark(c.session);
  return st ? BATCH_OK : BATCH_SOME_FAILED;
}

}  // namespace

std::vector<BatchCommand> check_commands() {
  return {
      {"check", "--data DIR [--cpf CPF]", run_check},
      {"delete", "--data DIR --cpf CPF [--cpf CPF]… [--rural-only]", run_delete},
      {"recover", "--data DIR --cpf CPF [--cpf CPF]…", run_recover},
      {"reorganise", "--data DIR [--folder DIR]", run_reorganise},
      {"reindex", "--data DIR", run_reindex},
      {"change-cpf", "--data DIR --cpf OLD --to NEW", run_change_cpf},
  };
}

}  // namespace kardo::shell
