// Batch commands over the declarations of a folder: demo, recalc and summary.
#include "shell/batch_decl.h"

#include <chrono>
#include <ostream>

#include "backup/backup.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "check/maintenance.h"
#include "decl/deletions.h"
#include "decl/demo.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/monthly.h"
#include "store/records.h"
#include "tax/engines.h"
#include "tax/calc.h"

namespace kardo::shell {
namespace {

using base::Code;
using base::Decimal;
using base::Status;


using namespace base::literals;

constexpr std::string_view kDefineUnread = "As configurações do escritório não puderam ser lidas."_cp;
constexpr std::string_view kNotRead = "A declaração não pôde ser lida."_cp;

std::string model_of(const decl::Vars& v) { return base::rtrimmed(v.USAPADRAO) == "S" ? "simplificado" : "completo"; }

std::string balance_of(const decl::Vars& v) {
  if (v.IMPPGRE > Decimal()) return "a pagar " + v.IMPPGRE.text(2);
  if (v.IMPPGRE < Decimal()) return "a restituir " + (-v.IMPPGRE).text(2);
  return "sem saldo 0.00";
}

int run_recalc(BatchContext& c) {
  store::Session& s = c.session;
  if (Status st = store::load_define(s); !st) {
    c.err << "kardo --batch recalc: " << failure_line(kDefineUnread, st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  std::string only;
  if (auto it = c.options.extra.find("cpf"); it != c.options.extra.end()) {
    auto cpf = ids::Cpf::parse(it->second);
    if (!cpf) {
      c.err << "kardo --batch recalc: " << it->second << " is not a valid CPF\n";
      return BATCH_CANNOT_RUN;
    }
    only = cpf->digits();
  }
  // The folder's tables are opened once for the whole walk.
  decl::FolderJob job(s);
  Status opened = job.open();
  auto rows = opened ? job.taxpayers(only) : base::Result<std::vector<decl::Taxpayer>>(opened);
  if (!rows) {
    c.err << "kardo --batch recalc: " << failure_line("As declarações da pasta não puderam ser abertas."_cp, rows.status()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (!only.empty() && rows->empty()) {
    c.err << "kardo --batch recalc: CPF " << only << " is not in the register of " << s.folders.LOCARQ << "\n";
    return BATCH_SOME_FAILED;
  }
  int failed = 0;
  for (const decl::Taxpayer& r : *rows) {
    if (!r.open_on.empty()) {
      ++failed;
      c.out << r.cpf << " busy open on terminal " << r.open_on << "\n";
      continue;
    }
    if (store::protected_status(s.define, r.status)) {
      c.out << r.cpf << " skipped protected status " << r.status.text(0) << "\n";
      continue;
    }
    tax::DeclarationEngines tax;
    decl::Engines engines = tax.engines();
    decl::Declaration d;
    Status st = job.load(r.cpf, d, engines);
    if (st) st = job.save(d, {.final = true, .batch = true}, engines);
    if (!st) {
      ++failed;
      c.out << r.cpf << " failed " << failure_line("", st) << "\n";
      continue;
    }
    c.out << r.cpf << " ok " << model_of(d.vars) << " " << balance_of(d.vars) << "\n";
  }
  job.close();
  store::close_all_but_mark(s);
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

int run_demo(BatchContext& c) {
  store::Session& s = c.session;
  long count = 0;
  uint64_t seed = 1;
  auto number = [&](const char* name, auto& into) {
    auto it = c.options.extra.find(name);
    if (it == c.options.extra.end()) return true;
    if (!base::all_digits(it->second) || it->second.size() > 9) return false;
    into = std::stol(it->second);
    return true;
  };
  if (!number("taxpayers", count) || !number("seed", seed) || count <= 0) {
    c.err << "kardo --batch demo: --taxpayers N (1 or more) [--seed S] are needed\n";
    return BATCH_CANNOT_RUN;
  }
  tax::DeclarationEngines tax;
  long added = 0;
  Status st = decl::write_demo_declarations(s, seed, count, tax.engines(), &added);
  store::close_all_but_mark(s);
  if (!st) {
    c.err << "kardo --batch demo: " << failure_line("As declarações de demonstração não foram todas gravadas."_cp, st) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << added << " taxpayers added to " << s.folders.LOCARQ << "\n";
  return BATCH_OK;
}

// The taxpayer's stored rows of declaration table n.
template <class R>
Status stored_rows(store::Session& s, int n, const std::string& cpf, std::vector<R>& out) {
  if (Status st = store::ABERTURA(s, n); !st) return st;
  xbase::Table* t = s.table(n);
  if (Status st = t->set_order(1); !st) return st;
  if (Status st = t->seek(cpf); !st) return st;
  const int f = t->field_index("CPF");
  while (!t->eof() && t->text(f) == cpf) {
    R r;
    if (Status st = store::read_record(*t, r); !st) return st;
    out.push_back(std::move(r));
    if (Status st = t->skip(1); !st) return st;
  }
  s.close_slot(n);
  return {};
}

// The carnê-leão months, the rural results of both locations and the variable-income cells, one
// TAB-separated line each, for scripts.
base::Result<std::string> monthly_lines(store::Session& s, const std::string& cpf) {
  std::vector<store::imp12::Record> leao;
  std::vector<store::imp15::Record> rural;
  std::vector<store::imp07::Record> gains;
  if (Status st = stored_rows(s, 12, cpf, leao); !st) return st;
  if (Status st = stored_rows(s, 15, cpf, rural); !st) return st;
  if (Status st = stored_rows(s, 7, cpf, gains); !st) return st;
  std::string out;
  for (const auto& r : leao) {
    for (int m = 1; m <= 13; ++m) {
      out += "LEAO\t" + base::rtrimmed(r.CPFdepen) + "\t" + base::STRZERO(Decimal(m), 2);
      for (int col = 1; col <= 7; ++col) out += "\t" + store::carne_leao_cell(r, col, m).text(2);
      out += "\n";
    }
  }
  for (const auto& r : rural) {
    const std::string where = base::rtrimmed(r.ATV_BRASIL) == "N" ? "N" : "S";
    const std::pair<const char*, Decimal> fields[] = {
        {"I4R_01", r.I4R_01}, {"I4R_02", r.I4R_02}, {"I4R_03", r.I4R_03}, {"I4R_04", r.I4R_04},
        {"I4R_05", r.I4R_05}, {"I4R_06", r.I4R_06}, {"I4R_07", r.I4R_07}, {"I5_08", r.I5_08},
        {"I5_09", r.I5_09},   {"I5_10", r.I5_10},   {"I6_10", r.I6_10}};
    for (const auto& [name, value] : fields) out += "RURAL\t" + where + "\t" + name + "\t" + value.text(2) + "\n";
  }
  for (const auto& r : gains) {
    if (r.TIPO_BEM.whole() != 4 || !r.BEM_NRO.is_zero()) continue;
    store::GainMonths months(r);
    for (int m = 0; m < 12; ++m)
      out += "RV\t" + base::rtrimmed(r.CPF_DEPE) + "\t" + base::rtrimmed(r.DAY_TRADE) + "\t" + r.RVAR_NRO.text(0) + "\t" +
             base::STRZERO(Decimal(m + 1), 2) + "\t" + months.REC_MES[size_t(m)]->text(2) + "\n";
  }
  return out;
}

int run_summary(BatchContext& c) {
  store::Session& s = c.session;
  auto it = c.options.extra.find("cpf");
  std::optional<ids::Cpf> cpf = it == c.options.extra.end() ? std::nullopt : ids::Cpf::parse(it->second);
  if (!cpf) {
    c.err << "kardo --batch summary: --cpf CPF (a valid CPF) is needed\n";
    return BATCH_CANNOT_RUN;
  }
  // The stored return and register, as the export reads them.
  store::imp01::Record ret;
  store::imp09::Record reg;
  for (int n : {1, 9}) {
    if (Status st = store::ABERTURA(s, n); !st) {
      c.err << "kardo --batch summary: " << failure_line(kNotRead, st) << "\n";
      return BATCH_CANNOT_RUN;
    }
    xbase::Table* t = s.table(n);
    t->set_order(1);
    t->seek(cpf->digits());
    if (!t->found()) {
      c.err << "kardo --batch summary: CPF " << cpf->digits() << " has no " << (n == 1 ? "return" : "register record")
            << " in " << s.folders.LOCARQ << "\n";
      return BATCH_SOME_FAILED;
    }
    Status st = n == 1 ? store::read_record(*t, ret) : store::read_record(*t, reg);
    if (!st) {
      c.err << "kardo --batch summary: " << failure_line(kNotRead, st) << "\n";
      return BATCH_CANNOT_RUN;
    }
  }
  ret.visit([&](std::string_view name, auto, const auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
      if (name.starts_with("I13_") && name.size() == 6 && base::all_digits(name.substr(4)))
        c.out << name << " " << member.text(2) << "\n";
  });
  auto monthly = monthly_lines(s, cpf->digits());
  if (!monthly) {
    c.err << "kardo --batch summary: " << failure_line(kNotRead, monthly.status()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  // The better model: the comparison of a computation on the stored declaration, not saved.
  decl::Declaration d;
  tax::DeclarationEngines tax;
  Status st = decl::INIC_VAR(s, d, cpf->digits(), {.mark_open = false}, tax.engines());
  store::close_all_but_mark(s);
  c.out << "MODELO " << (base::rtrimmed(reg.USAPADRAO) == "S" ? "simplificado" : "completo") << "\n";
  if (!st || !tax.calc()) {
    c.out << *monthly;
    c.err << "kardo --batch summary: the better model cannot be computed: " << failure_line("", st) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << "MELHOR " << (tax.calc()->comparison().better == 'S' ? "simplificado" : "completo") << "\n";
  // The capital-gain figures carried into the declaration, then each operation's results.
  const decl::Vars& v = d.vars;
  for (auto [name, value] : {std::pair{"I3_04GCPVC", v.I3_04GCPVC}, {"I3_04UNICC", v.I3_04UNICC},
                             {"I3_04REDUC", v.I3_04REDUC}, {"I4_02", v.I4_02}, {"I4_11", v.I4_11}, {"I4_12", v.I4_12},
                             {"VALFUTUR", v.VALFUTUR}, {"CUSTOANO", v.CUSTOANO}, {"CUSTOANT", v.CUSTOANT},
                             {"ENTRADGP", v.ENTRADGP}, {"ISENTNAO", v.ISENTNAO}})
    c.out << name << " " << value.text(2) << "\n";
  for (const store::imp07::Record& g : d.IMP07) {
    if (g.TIPO_BEM.whole() == 4 || !g.RVAR_NRO.is_zero()) continue;
    for (auto [field, value] : {std::pair{"GAN_TRIV", g.GAN_TRIV}, {"REDUCAO", g.REDUCAO}, {"FATOR1", g.FATOR1},
                                {"FATOR2", g.FATOR2}, {"VAL_IMPOSV", g.VAL_IMPOSV}, {"VAL_NAOTRI", g.VAL_NAOTRI}})
      c.out << "GCAP\t" << g.BEM_NRO.text(0) << "\t" << field << "\t" << value.text(2) << "\n";
  }
  c.out << *monthly;
  return BATCH_OK;
}

}  // namespace

std::vector<BatchCommand> declaration_commands() {
  return {
      {"demo", "--taxpayers N [--seed S] [--folder DIR]", run_demo},
      {"recalc", "[--cpf CPF] [--folder DIR]", run_recalc},
      {"summary", "--cpf CPF [--folder DIR]", run_summary},
  };
}

int recover_before_batch(BatchContext& c) {
  Status st = decl::recover_interrupted_save(c.session);
  // A CPF change a crash interrupted in this folder is completed as well.
  if (st) st = check::complete_cpf_change(c.session);
  // So does a restore into it that had begun to replace its tables.
  if (st) st = backup::complete_restores(c.session, c.session.folders.LOCARQ);
  // So is a deletion or a recovery left half done.
  if (st) st = decl::settle_deletions(c.session);
  store::close_all_but_mark(c.session);
  if (st) return BATCH_OK;
  c.err << "kardo --batch: " << failure_line("Não foi possível completar a gravação interrompida."_cp, st) << "\n";
  return BATCH_CANNOT_RUN;
}

}  // namespace kardo::shell
