/*
 * Date arithmetic for the agenda's calendar. days_in_month supplies the month length that move_day
 * and birthday_in cut a day to, and that month_page uses to fill its 42-cell grid.
 */
#include "agenda/calendar.h"

#include <cstdlib>

#include "base/codepage.h"

namespace kardo::agenda {

using base::Date;
using namespace base::literals;

int days_in_month(int year, unsigned month) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    // 1900 gives 28; 2000 and 2024 give 29.
    case 2: return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    default: return 31;
  }
}

Date move_day(Date day, CalendarMove move) {
  if (day.empty()) return day;
  switch (move) {
    case CalendarMove::RIGHT: return day.plus_days(1);
    case CalendarMove::LEFT: return day.plus_days(-1);
    case CalendarMove::DOWN: return day.plus_days(7);
    case CalendarMove::UP: return day.plus_days(-7);
    case CalendarMove::PAGE_DOWN:
    case CalendarMove::PAGE_UP: {
      int y = day.year();
      int m = int(day.month()) + (move == CalendarMove::PAGE_DOWN ? 1 : -1);
      if (m == 13) m = 1, ++y;
      if (m == 0) m = 12, --y;
      // 31 January 2019 with PAGE_DOWN gives 28 February 2019; December with PAGE_DOWN wraps to
      // January of the next year.
      const int d = std::min(int(day.day()), days_in_month(y, unsigned(m)));
      return Date(y, unsigned(m), unsigned(d));
    }
  }
  return day;
}

std::array<int, 42> month_page(int year, unsigned month) {
  std::array<int, 42> cells{};
  const int w = Date(year, month, 1).DOW();
  // Day d goes to index d + w − 2: with the 1st on a Saturday (w = 7) the 31st lands at index 36,
  // inside the 42 cells.
  for (int d = 1; d <= days_in_month(year, month); ++d) cells[size_t(d + w - 2)] = d;
  return cells;
}

std::string difference_line(Date today, Date day) {
  const long n = days_between(today, day);
  if (n == 0) return "";
  // Only the last four digits of the absolute count are kept, padded left with blanks. A negative
  // count always reads "dias".
  std::string number = std::to_string(std::labs(n) % 10000);
  number = std::string(4 - number.size(), ' ') + number;
  return "diferença de "_cps + number + " dia" + (n == 1 ? " " : "s");
}

Date birthday_in(Date born, int year) {
  if (born.empty()) return born;
  if (born.month() == 2 && born.day() == 29 && days_in_month(year, 2) == 28) return Date(year, 2, 28);
  return Date(year, born.month(), born.day());
}

}  // namespace kardo::agenda
