/*
 * Runs the `agenda` batch command. run_agenda dispatches on the subcommand to list, add, purge,
 * birthdays or month, reading its options from the parsed BatchOptions. Operator names and notes
 * arrive in UTF-8 and are turned into code page 850 before they reach the agenda store, and
 * everything printed is turned back to UTF-8. Usage errors print the usage text and exit 2; store
 * failures print one failure line and exit 1.
 */
#include "shell/batch_agenda.h"

#include <ostream>

#include "agenda/agenda.h"
#include "agenda/calendar.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "store/configura.h"

namespace kardo::shell {
namespace {

using base::Date;
using base::Status;

constexpr const char* kUsage =
    "kardo --batch agenda: list [--operator NAME] [--day dd/mm/yyyy] | add --operator NAME --day dd/mm/yyyy "
    "[--time hhmm] [--remind] --note TEXT | purge --operator NAME --before dd/mm/yyyy | birthdays --operator NAME "
    "--month MM --year YYYY | month --month MM --year YYYY\n";

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// Unlike BatchOptions::option, this tells an absent option from an empty one, and a flag such as
// --remind is present with "yes".
std::optional<std::string> option(const BatchContext& c, const char* name) {
  auto it = c.options.extra.find(name);
  if (it == c.options.extra.end()) return std::nullopt;
  return it->second;
}

int usage(BatchContext& c, const std::string& why) {
  if (!why.empty()) c.err << "kardo --batch agenda " << c.options.subcommand << ": " << why << "\n";
  c.err << kUsage;
  return BATCH_CANNOT_RUN;
}

int fail(BatchContext& c, const Status& st) {
  c.err << failure_line("", st) << "\n";
  return BATCH_SOME_FAILED;
}

// A day of the command line, dd/mm/yyyy; nullopt when it is missing or not a day.
std::optional<Date> day_of(const std::optional<std::string>& text) {
  // Only exactly ten characters are tried, so "1/2/2024" is refused before parsing. A parsed day
  // that is empty is refused too.
  if (!text || text->size() != 10) return std::nullopt;
  auto d = Date::parse(*text);
  if (!d || d->empty()) return std::nullopt;
  return d;
}

// --month MM --year YYYY.
bool month_and_year(const BatchContext& c, int& m, int& y) {
  const std::string month = option(c, "month").value_or(""), year = option(c, "year").value_or("");
  // The month must be one or two digits and the year exactly four, checked before stoi so stoi is
  // never handed text it would throw on. "13" passes the digit check but fails the 1 to 12 range.
  if (!base::all_digits(month) || !base::all_digits(year) || month.empty() || month.size() > 2 || year.size() != 4)
    return false;
  m = std::stoi(month), y = std::stoi(year);
  return m >= 1 && m <= 12 && y >= 1900;
}

// day, time hh:mm (empty without one), "aviso" or "-", operator, note.
void print_entry(std::ostream& out, const agenda::Entry& e) {
  // A four-character time such as "0930" prints as "09:30"; any other length prints as stored.
  const std::string time = e.time.size() == 4 ? e.time.substr(0, 2) + ":" + e.time.substr(2) : e.time;
  out << e.day.DTOC() << "\t" << time << "\t" << (e.remind ? "aviso" : "-") << "\t" << utf8(e.who) << "\t"
      << utf8(e.note) << "\n";
}

// month: the 42 cells in six lines of seven (Sunday first), TAB-separated, an empty cell empty.
int month(BatchContext& c) {
  int m = 0, y = 0;
  if (!month_and_year(c, m, y)) return usage(c, "--month 1 to 12 and --year of four digits");
  // month_page gives 42 cells indexed row*7+col. A zero cell lies outside the month and prints as
  // empty.
  const auto cells = agenda::month_page(y, unsigned(m));
  for (size_t row = 0; row < 6; ++row) {
    for (size_t col = 0; col < 7; ++col) {
      const int d = cells[row * 7 + col];
      c.out << (col ? "\t" : "") << (d ? std::to_string(d) : "");
    }
    c.out << "\n";
  }
  return BATCH_OK;
}

int run_agenda(BatchContext& c) {
  const std::string& sub = c.options.subcommand;
  // month needs neither an operator nor the session, so it is handled before the operator rules.
  if (sub == "month") return month(c);
  if (sub != "list" && sub != "add" && sub != "purge" && sub != "birthdays") return usage(c, "");
  store::Session& s = c.session;
  std::optional<std::string> who = option(c, "operator");
  // The operator name is converted to code page 850 so it compares with the stored names.
  if (who) who = base::utf8_to_cp850(*who);
  if (!who && sub != "list") return usage(c, "--operator NAME is required");
  // Without --operator the list is the terminal's operator's, as the agenda window shows it.
  if (!who) {
    std::optional<store::config::Record> config = store::find_config(s);
    // Without a CONFIG record the list is the one for an empty operator name.
    who = config ? config->NOMEAG : "";
  }

  if (sub == "list") {
    std::optional<Date> day;
    // A --day that is given but cannot be parsed is a usage error. Without --day, day stays
    // nullopt and every day is listed.
    if (option(c, "day") && !(day = day_of(option(c, "day")))) return usage(c, "--day takes dd/mm/yyyy");
    auto list = agenda::entries(s, *who, day, agenda::Order::DAY_THEN_TIME);
    if (!list) return fail(c, list.status());
    for (const agenda::Entry& e : *list) print_entry(c.out, e);
    return BATCH_OK;
  }
  if (sub == "add") {
    const std::optional<Date> day = day_of(option(c, "day"));
    if (!day) return usage(c, "--day dd/mm/yyyy is required");
    const std::optional<std::string> note = option(c, "note");
    if (!note || base::is_blank(*note)) return usage(c, "--note TEXT is required");
    agenda::Entry e;
    // The time is passed on unchecked. An INVALID status from add_entry is reported as a usage
    // error with its own message; any other failure exits 1.
    e.who = *who, e.day = *day, e.time = option(c, "time").value_or("");
    e.note = base::utf8_to_cp850(*note);
    e.remind = option(c, "remind").has_value();
    auto added = agenda::add_entry(s, e);
    if (!added) {
      if (added.status().code() == base::Code::INVALID) return usage(c, utf8(added.status().message()));
      return fail(c, added.status());
    }
    print_entry(c.out, *added);
    return BATCH_OK;
  }
  if (sub == "purge") {
    const std::optional<Date> before = day_of(option(c, "before"));
    if (!before) return usage(c, "--before dd/mm/yyyy is required");
    auto n = agenda::purge_before(s, *who, *before);
    if (!n) return fail(c, n.status());
    c.out << utf8(agenda::purge_message(*n)) << "\n";
    return BATCH_OK;
  }
  // Only "birthdays" reaches here.
  int m = 0, y = 0;
  if (!month_and_year(c, m, y)) return usage(c, "--month 1 to 12 and --year of four digits");
  auto r = agenda::NIVER_MES(s, *who, unsigned(m), y);
  if (!r) return fail(c, r.status());
  // The lines found are printed even when a failure follows. A failure then exits 1, and so does
  // any locked record; otherwise the exit is 0.
  for (const std::string& line : agenda::birthday_lines(*r)) c.out << utf8(base::ALLTRIM(line)) << "\n";
  if (!r->failure) return fail(c, r->failure);
  return r->locked > 0 ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand agenda_command() {
  // This text is what the command list shows; kUsage repeats the same forms for usage errors.
  return {"agenda",
          "list [--operator NAME] [--day dd/mm/yyyy] | add --operator NAME --day dd/mm/yyyy [--time hhmm] [--remind] "
          "--note TEXT | purge --operator NAME --before dd/mm/yyyy | birthdays --operator NAME --month MM --year YYYY | "
          "month --month MM --year YYYY",
          run_agenda};
}

}  // namespace kardo::shell
