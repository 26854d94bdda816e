#include "shell/batch_agenda.h"

#include <ostream>

#include "agenda/calendar.h"
#include "base/xtext.h"

namespace kardo::shell {
namespace {

// month: the 42 cells in six lines of seven (Sunday first), TAB-separated, an empty cell empty.
int run_agenda(BatchContext& c) {
  auto opt = [&](const char* name) {
    auto it = c.options.extra.find(name);
    return it == c.options.extra.end() ? std::string() : it->second;
  };
  const std::string month = opt("month"), year = opt("year");
  const bool numbers = base::all_digits(month) && base::all_digits(year) && month.size() <= 2 && year.size() == 4;
  const int m = numbers ? std::stoi(month) : 0, y = numbers ? std::stoi(year) : 0;
  if (c.options.subcommand != "month" || m < 1 || m > 12 || y < 1900) {
    c.err << "kardo --batch agenda: month --month MM --year YYYY (the other agenda commands are not in this build)\n";
    return BATCH_CANNOT_RUN;
  }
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

}  // namespace

BatchCommand agenda_command() { return {"agenda", "month --month MM --year YYYY", run_agenda}; }

}  // namespace kardo::shell
