/*
 * Carries out the slips batch command. The subcommand is checked first and the office settings are
 * loaded. Issuer, list and generate then run at once, while add-marked and add also need --doc and
 * --ref as whole numbers. Results go to c.out and errors to c.err, with CP850 text turned into
 * UTF-8 on the way out. A wrong subcommand or option gives BATCH_CANNOT_RUN; a failure that comms/
 * reports after the run has started gives BATCH_SOME_FAILED through fail().
 */
#include "shell/batch_slips.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "comms/slips.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::shell {
namespace {

using base::Status;
using namespace base::literals;

constexpr const char* kUsage =
    "kardo --batch slips: add --cpf CPF --value V --doc N --ref N [--due dd/mm/yyyy] | add-marked --doc N --ref N | "
    "generate | list | issuer --agency N --account N --name TEXT (--cnpj N | --cpf N) --portfolio N\n";

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// A whole number of the command line; -1 when it is not one (the checks then name the field).
long number(const std::string& text) {
  // An option left out counts as 0, so --doc or --ref may be omitted. Only digits, at most 12 of
  // them, are accepted: "0042" gives 42, while "4a" or "-3" gives -1.
  if (text.empty()) return 0;
  if (!base::all_digits(text) || text.size() > 12) return -1;
  return std::stol(text);
}

// "1234.56", "1234,56" or "1.234,56": the value typed as the operator types it.
std::optional<base::Decimal> value_of(std::string text) {
  // When a comma is present, every dot is taken as a thousands mark, so "1.234,56" becomes
  // "1234.56". Without a comma the text is parsed as it stands, so "1.234" keeps its dot as the
  // decimal point.
  if (text.find(',') != std::string::npos) {
    std::string t;
    for (char ch : text)
      if (ch != '.') t += ch == ',' ? '.' : ch;
    text = t;
  }
  return base::Decimal::parse(text);
}

void print_slip(std::ostream& out, const comms::Slip& k) {
  out << k.document << "\t" << k.reference << "\t" << k.due.DTOC() << "\t" << k.value.text(2) << "\t" << k.cpf << "\t"
      << utf8(k.name) << "\n";
}

int fail(BatchContext& c, const Status& st) {
  std::string line;
  // The failure lines are joined into one line, with blank ones dropped and each one trimmed, so a
  // batch caller reads a single error line per run.
  for (const std::string& l : comms::failure_lines(st))
    if (!base::is_blank(l)) line += (line.empty() ? "" : " ") + std::string(base::ALLTRIM(l));
  c.err << utf8(line) << "\n";
  return BATCH_SOME_FAILED;
}

int run_slips(BatchContext& c) {
  const std::string& sub = c.options.subcommand;
  if (sub != "add" && sub != "add-marked" && sub != "generate" && sub != "list" && sub != "issuer") {
    c.err << kUsage;
    return BATCH_CANNOT_RUN;
  }
  // The settings are loaded before any subcommand, so a failure here ends the run before any
  // subcommand has done anything.
  if (Status d = store::load_define(c.session); !d) {
    c.err << failure_line("", d) << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (sub == "issuer") {
    // The name is turned into CP850 before it is stored. Every other field must be all digits when
    // it is given.
    comms::IssuerSettings v{c.options.option("agency"), c.options.option("account"), base::utf8_to_cp850(c.options.option("name")),
                            c.options.option("cnpj"), c.options.option("cpf"), c.options.option("portfolio")};
    for (const std::string* digits : {&v.agency, &v.account, &v.cnpj, &v.cpf, &v.portfolio})
      if (!digits->empty() && !base::all_digits(*digits)) {
        c.err << "kardo --batch slips issuer: " << *digits << " is not a number\n" << kUsage;
        return BATCH_CANNOT_RUN;
      }
    // Empty fields pass this check. CNPJ and CPF must have their exact length when typed, while
    // the other fields only have a maximum.
    if (v.agency.size() > 4 || v.account.size() > 6 || (!v.cnpj.empty() && v.cnpj.size() != 14) ||
        (!v.cpf.empty() && v.cpf.size() != 11) || v.portfolio.size() > 3) {
      c.err << "kardo --batch slips issuer: agency up to 4 digits, account up to 6, CNPJ 14, CPF 11, portfolio up to 3\n";
      return BATCH_CANNOT_RUN;
    }
    if (Status u = comms::configure_issuer(c.session, v); !u) return fail(c, u);
    // Whatever check_issuer reports is printed on c.out, and the run still ends with BATCH_OK
    // because the settings were already stored.
    if (Status i = comms::check_issuer(c.session.define); !i) c.out << utf8(i.message()) << "\n";
    return BATCH_OK;
  }
  if (sub == "list") {
    auto slips = comms::list_slips(c.session);
    if (!slips) return fail(c, slips.status());
    for (const comms::Slip& k : *slips) print_slip(c.out, k);
    return BATCH_OK;
  }
  if (sub == "generate") {
    auto path = comms::generate_remittance(c.session);
    if (!path) return fail(c, path.status());
    c.out << *path << "\n";
    return BATCH_OK;
  }
  const long doc = number(c.options.option("doc")), ref = number(c.options.option("ref"));
  if (doc < 0 || ref < 0) {
    c.err << "kardo --batch slips: --doc and --ref take whole numbers\n" << kUsage;
    return BATCH_CANNOT_RUN;
  }
  if (sub == "add-marked") {
    auto made = comms::add_slips_for_marked(c.session, doc, ref);
    if (!made) return fail(c, made.status());
    c.out << utf8(base::STR(*made, 3) + " boletos gerados") << "\n";
    return BATCH_OK;
  }
  // Only the plain add reaches this point; every other subcommand has returned above.
  comms::Slip k;
  k.document = doc, k.reference = ref;
  k.cpf = c.options.option("cpf");
  const std::string value = c.options.option("value");
  // Without --value, the slip keeps the value that a new Slip starts with.
  if (!value.empty()) {
    auto v = value_of(value);
    if (!v) {
      c.err << "kardo --batch slips: --value " << value << " is not an amount\n" << kUsage;
      return BATCH_CANNOT_RUN;
    }
    k.value = *v;
  }
  const std::string due = c.options.option("due");
  // Without --due, the slip falls due on the clock's today. A typed date must both parse and be
  // ten characters long, so a day or month typed with one digit is refused.
  if (due.empty()) k.due = c.clock.today();
  else if (auto d = base::Date::parse(due); d && due.size() == 10) k.due = *d;
  else {
    c.err << "kardo --batch slips: --due " << due << " is not a date dd/mm/yyyy\n" << kUsage;
    return BATCH_CANNOT_RUN;
  }
  // Without --cpf the slip is added with no name. With one, the payer must be found in a
  // registered folder, and only the first 30 characters of the name are kept.
  if (!k.cpf.empty()) {
    auto payer = comms::find_payer(c.session, k.cpf);
    if (!payer) {
      c.err << utf8("O contribuinte não foi localizado em nenhum das pastas registradas. Confira o CPF ou as pastas digitadas."_cp)
            << "\n";
      return BATCH_SOME_FAILED;
    }
    k.name = base::SUBSTR(payer->name, 0, 30);
  }
  if (Status a = comms::add_slip(c.session, k); !a) return fail(c, a);
  // The slip is echoed after "added" in the same TAB-separated columns that list prints.
  c.out << "added\t";
  print_slip(c.out, k);
  return BATCH_OK;
}

}  // namespace

BatchCommand slips_command() {
  return {"slips",
          "add --cpf CPF --value V --doc N --ref N [--due dd/mm/yyyy] | add-marked --doc N --ref N | generate | list | "
          "issuer --agency N --account N --name TEXT (--cnpj N | --cpf N) --portfolio N",
          run_slips};
}

}  // namespace kardo::shell
