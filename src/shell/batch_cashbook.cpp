// kardo --batch cashbook list --cpf CPF
//   one line per entry: CODE, value, months (M1-M2, empty when none), number, dependant's CPF,
//   "posted" or "open".
// kardo --batch cashbook add --cpf CPF --account CODE --value V [--name T] [--number N]
//   [--months M1[-M2]] [--dependant CPF] [--description T]
//   "added", or the message refusing it (exit 1).
// kardo --batch cashbook post --cpf CPF
//   one line per entry handled: CODE<TAB>posted or CODE<TAB>not-posted<TAB>reason, then the
//   closing box's lines; exit 1 when some stayed unposted.
#include "shell/batch_cashbook.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "cashbook/entries.h"
#include "cashbook/posting.h"
#include "ids/ids.h"

namespace kardo::shell {
namespace {

using base::Decimal;
using base::Status;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

std::string months_of(const cashbook::Entry& e) {
  if (e.MESINI.is_zero() && e.MESFIM.is_zero()) return "";
  return base::STRZERO(e.MESINI, 2) + "-" + base::STRZERO(e.MESFIM, 2);
}

// "3", "3-5": the first and last month; false when malformed.
bool parse_months(const std::string& text, int& first, int& last) {
  const size_t dash = text.find('-');
  const std::string a = text.substr(0, dash), b = dash == std::string::npos ? a : text.substr(dash + 1);
  if (!base::all_digits(a) || !base::all_digits(b) || a.size() > 2 || b.size() > 2) return false;
  first = std::stoi(a);
  last = std::stoi(b);
  return true;
}

int run_cashbook(BatchContext& c) {
  const BatchOptions& o = c.options;
  store::Session& s = c.session;
  auto usage = [&](const std::string& why) {
    c.err << "kardo --batch cashbook: " << why << "\n";
    return BATCH_CANNOT_RUN;
  };
  auto option = [&](const char* name) -> std::optional<std::string> {
    auto it = o.extra.find(name);
    if (it == o.extra.end()) return std::nullopt;
    return it->second;
  };
  auto given = option("cpf");
  std::optional<ids::Cpf> cpf = given ? ids::Cpf::parse(*given) : std::nullopt;
  if (!cpf) return usage("--cpf CPF (a valid CPF) is needed");

  if (o.subcommand == "list") {
    auto entries = cashbook::read_entries(s, cpf->digits());
    if (!entries) {
      c.err << "kardo --batch cashbook: " << failure_line("", entries.status()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    for (const cashbook::Entry& e : *entries)
      c.out << base::ALLTRIM(e.CDCONTA) << "\t" << e.VALODESP.text(2) << "\t" << months_of(e) << "\t"
            << utf8(base::ALLTRIM(e.NROCGCCPF)) << "\t" << base::ALLTRIM(e.CPFDEPEN) << "\t"
            << (e.LANCADO ? "posted" : "open") << "\n";
    return BATCH_OK;
  }

  if (o.subcommand == "add") {
    cashbook::Entry e;
    e.CPF = cpf->digits();
    auto account = option("account");
    auto value = option("value");
    if (!account || !value) return usage("add: --account CODE and --value V are needed");
    auto amount = Decimal::parse(*value);
    if (!amount) return usage("add: --value is an amount with a decimal point (1234.56)");
    e.CDCONTA = *account;
    e.VALODESP = *amount;
    e.DESCONTA = base::utf8_to_cp850(option("name").value_or(""));
    e.NROCGCCPF = option("number").value_or("");
    e.CPFDEPEN = option("dependant").value_or("");
    e.DESCRI = base::utf8_to_cp850(option("description").value_or(""));
    if (auto m = option("months")) {
      int first = 0, last = 0;
      if (!parse_months(*m, first, last)) return usage("add: --months M1 or M1-M2 (two digits each)");
      e.MESINI = Decimal(first);
      e.MESFIM = Decimal(last);
    }
    if (e.DESCONTA.size() > 60 || e.DESCRI.size() > 50 || e.NROCGCCPF.size() > 18)
      return usage("add: --name holds 60 characters, --description 50, --number 18");
    auto chart = cashbook::read_chart(s);
    if (!chart) {
      c.err << "kardo --batch cashbook: " << failure_line("", chart.status()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    if (std::string refused = cashbook::check_entry(c.op, *chart, e); !refused.empty()) {
      c.out << utf8(refused) << "\n";
      return BATCH_SOME_FAILED;
    }
    if (Status st = cashbook::add_entry(s, e); !st) {
      c.out << failure_line("", st) << "\n";
      return BATCH_SOME_FAILED;
    }
    c.out << "added\n";
    return BATCH_OK;
  }

  if (o.subcommand == "post") {
    auto report = cashbook::Transferir(s, cpf->digits());
    if (!report) {
      c.out << failure_line("", report.status()) << "\n";
      return BATCH_SOME_FAILED;
    }
    for (const cashbook::EntryOutcome& e : report->entries) {
      if (e.posted) c.out << e.code << "\tposted\n";
      else c.out << e.code << "\tnot-posted\t" << utf8(e.reason) << "\n";
    }
    for (const std::string& line : cashbook::closing_box(*report)) c.out << utf8(line) << "\n";
    return report->not_posted ? BATCH_SOME_FAILED : BATCH_OK;
  }
  return usage("list, add or post is needed");
}

}  // namespace

BatchCommand cashbook_command() {
  return {"cashbook",
          "list|add|post --cpf CPF [--account CODE --value V [--name T] [--number N] [--months M1-M2] "
          "[--dependant CPF] [--description T]]",
          run_cashbook};
}

}  // namespace kardo::shell
