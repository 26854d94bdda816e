// kardo --batch darf --cpf CPF --kind K [--quota N | --month MM] [--gain NN] [--paid dd/mm/yyyy]
//                    [--dependant CPF]
// Prints each slip as NAME<TAB>value lines (the boxes, the payment date and the five text
// lines), one slip after another, each opened by "DARF<TAB>n". A refusal is one line saying
// why, with exit 1.
#include "shell/batch_darf.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/slip.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "tax/engines.h"

namespace kardo::shell {
namespace {

using base::Decimal;
using base::Status;
using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

std::optional<int> small_number(const BatchOptions& o, const char* name, int low, int high, bool& bad) {
  auto it = o.extra.find(name);
  if (it == o.extra.end()) return std::nullopt;
  if (!base::all_digits(it->second) || it->second.empty() || it->second.size() > 2) { bad = true; return std::nullopt; }
  const int v = std::stoi(it->second);
  if (v < low || v > high) bad = true;
  return v;
}

void print(std::ostream& out, int n, const darf::Slip& s) {
  auto percent = [](Decimal p) { return p.is_zero() ? std::string() : p.text(2); };
  out << "DARF\t" << n << "\n";
  out << "NOME\t" << utf8(base::RTRIM(s.name)) << "\n";
  out << "TELEFONE\t" << utf8(s.phone) << "\n";
  out << "DF_PERIODO\t" << s.period.DTOC() << "\n";
  out << "CPF\t" << s.cpf << "\n";
  out << "DF_CODIG\t" << s.code << "\n";
  out << "DF_REFER\t" << s.reference << "\n";
  out << "DF_VCTO\t" << s.due.DTOC() << "\n";
  out << "IMPO_REAL\t" << s.principal.text(2) << "\n";
  out << "DF_MULTA\t" << percent(s.charges.fine_percent) << "\n";
  out << "VAL_MULTA\t" << s.charges.fine.text(2) << "\n";
  out << "DF_JURO\t" << percent(s.charges.interest_percent) << "\n";
  out << "VAL_JURO\t" << s.charges.interest.text(2) << "\n";
  out << "VAL_TOTAL\t" << s.charges.total.text(2) << "\n";
  out << "DF_PGTO\t" << s.paid.DTOC() << "\n";
  out << "DDATAUTIL\t" << s.first_late_day.DTOC() << "\n";
  for (size_t i = 0; i < s.text.size(); ++i) out << "DF_OUTR" << i + 1 << "\t" << utf8(base::RTRIM(s.text[i])) << "\n";
}

int run_darf(BatchContext& c) {
  store::Session& s = c.session;
  const BatchOptions& o = c.options;
  auto usage = [&](const std::string& why) {
    c.err << "kardo --batch darf: " << why << "\n";
    return BATCH_CANNOT_RUN;
  };
  auto it = o.extra.find("cpf");
  std::optional<ids::Cpf> cpf = it == o.extra.end() ? std::nullopt : ids::Cpf::parse(it->second);
  if (!cpf) return usage("--cpf CPF (a valid CPF) is needed");
  bool bad = false;
  darf::Request r;
  const std::optional<int> kind = small_number(o, "kind", 1, 8, bad);
  if (!kind || bad) return usage("--kind K (1 to 8) is needed");
  r.kind = *kind;
  if (auto q = small_number(o, "quota", 1, 8, bad)) r.first = *q;
  if (auto m = small_number(o, "month", 1, 12, bad)) r.first = *m;
  if (auto g = small_number(o, "gain", 1, 99, bad)) r.gain = *g;
  if (bad) return usage("--quota N (1 to 8), --month MM (1 to 12) and --gain NN (1 to 99) are numbers");
  if (r.kind == darf::GAIN && !r.gain) return usage("--gain NN is needed for kind 3");
  if (auto d = o.extra.find("dependant"); d != o.extra.end()) {
    auto dep = ids::Cpf::parse(d->second);
    if (!dep) return usage(d->second + " is not a valid CPF");
    r.dependant = dep->digits();
  }
  const base::Date today = c.clock.today();
  r.paid = (r.kind >= darf::CARNE_LEAO && r.kind <= darf::FUND) ? darf::default_payment_date(today) : today;
  if (auto p = o.extra.find("paid"); p != o.extra.end()) {
    auto date = base::Date::parse(p->second);
    if (!date || date->empty()) return usage("--paid " + p->second + " is not a date dd/mm/yyyy");
    r.paid = *date;
  }
  const base::Date month_ago = today.plus_days(-30);
  r.stale_before = {month_ago.year(), int(month_ago.month())};

  if (Status st = store::load_define(s); !st)
    return usage(failure_line("As configurações do escritório não puderam ser lidas."_cp, st));
  const auto& def = s.define;
  r.quota_due = {def.VCTO1, def.VCTO2, def.VCTO3, def.VCTO4, def.VCTO5, def.VCTO6, def.VCTO7, def.VCTO8};
  auto selic = darf::read_selic(s);
  if (!selic) return usage(failure_line("A tabela da Selic não pôde ser lida."_cp, selic.status()));

  // Read from the folder's tables, shared; the terminal's work set is left as it is.
  decl::Declaration d;
  tax::DeclarationEngines tax;
  decl::FolderJob job(s, decl::FolderJob::READING);
  Status st = job.open();
  if (st) st = job.load(cpf->digits(), d, tax.engines());
  job.close();
  store::close_all_but_mark(s);
  if (!st) return usage(failure_line("A declaração não pôde ser lida."_cp, st));

  auto slips = darf::FAZ_O_DARF(d, *selic, r);
  if (!slips) {
    std::string why = slips.status().message();
    for (char& ch : why)
      if (ch == '\n') ch = ' ';
    c.out << utf8(why) << "\n";
    return BATCH_SOME_FAILED;
  }
  int n = 0;
  bool outdated = false;
  for (const darf::Slip& slip : *slips) {
    print(c.out, ++n, slip);
    outdated = outdated || slip.charges.selic_outdated;
  }
  if (outdated) c.err << utf8("Atenção! O cadastro da Selic está desatualizado."_cps) << "\n";
  return BATCH_OK;
}

}  // namespace

std::vector<BatchCommand> darf_commands() {
  return {{"darf", "--cpf CPF --kind K [--quota N | --month MM] [--gain NN] [--paid dd/mm/yyyy] [--dependant CPF] [--folder DIR]",
           run_darf}};
}

}  // namespace kardo::shell
