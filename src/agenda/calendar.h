// The calendar of the agenda (FOLHINHA), as pure functions: the day moved by the calendar's
// keys, the 42 cells of a month page and the line telling the days from today.
#pragma once

#include <array>
#include <string>

#include "base/date.h"

namespace kardo::agenda {

// A month's length: 31, 30 for April, June, September and November, February 28 or 29 in a
// Gregorian leap year.
int days_in_month(int year, unsigned month);

enum class CalendarMove { RIGHT, LEFT, DOWN, UP, PAGE_DOWN, PAGE_UP };

// Right and Left one day, Down and Up one week (across months and years), PgDn and PgUp one
// month with the day kept but cut to the new month's length.
base::Date move_day(base::Date day, CalendarMove move);

// The month page: 42 cells, Sunday first; day d of the month in cell d + w − 1 (w the weekday
// of the 1st, 1 = Sunday), 0 in the empty cells.
std::array<int, 42> month_page(int year, unsigned month);

// "diferença de NNNN dia(s)": the days from `today` to `day` in four places ("@z 9999"), "dia"
// for exactly one day after today, "dias" otherwise; empty when `day` is today.
std::string difference_line(base::Date today, base::Date day);

// The birthday of someone born on `born` in month `month` of `year`: the same day, and 28
// February for a 29 February in a year without one.
base::Date birthday_in(base::Date born, int year);

}  // namespace kardo::agenda
