// The calendar's arithmetic: the keys' moves as a table of cases, the month page of March 2019,
// the difference line and the 29 February birthday.
#include "agenda/calendar.h"

#include <gtest/gtest.h>

#include "base/codepage.h"

namespace kardo::agenda {
namespace {

using base::Date;

// UP and DOWN move a week (28 Jan + 7 = 4 Feb). LEFT and RIGHT move a day across a year's end.
// PAGE_UP and PAGE_DOWN move a month, clamping the day to the new month's length (31 Jan 2019 → 28
// Feb, 31 Jan 2020 → 29 Feb) and crossing years.
TEST(Calendar, KeysMoveTheDay) {
  struct Case {
    Date from;
    CalendarMove move;
    Date to;
  } cases[] = {
      {Date(2019, 1, 28), CalendarMove::DOWN, Date(2019, 2, 4)},
      {Date(2019, 3, 3), CalendarMove::UP, Date(2019, 2, 24)},
      {Date(2019, 1, 31), CalendarMove::PAGE_DOWN, Date(2019, 2, 28)},
      {Date(2019, 3, 31), CalendarMove::PAGE_UP, Date(2019, 2, 28)},
      {Date(2020, 1, 31), CalendarMove::PAGE_DOWN, Date(2020, 2, 29)},
      {Date(2018, 12, 31), CalendarMove::RIGHT, Date(2019, 1, 1)},
      {Date(2019, 1, 1), CalendarMove::LEFT, Date(2018, 12, 31)},
      {Date(2019, 12, 15), CalendarMove::PAGE_DOWN, Date(2020, 1, 15)},
      {Date(2019, 1, 15), CalendarMove::PAGE_UP, Date(2018, 12, 15)},
  };
  for (const Case& c : cases) EXPECT_EQ(move_day(c.from, c.move), c.to) << c.from.DTOC() << " " << int(c.move);
}

// The page is 0-based with Sunday in the first column and 0 in blank cells. 1 March 2019, a
// Friday, sits at index 5 and the 31st at 35.
TEST(Calendar, MonthPageAndLengths) {
  auto march = month_page(2019, 3);
  EXPECT_EQ(march[5], 1);   // 1 March 2019 was a Friday: cell 6
  EXPECT_EQ(march[35], 31);  // cell 36
  EXPECT_EQ(march[4], 0);
  EXPECT_EQ(march[36], 0);
  EXPECT_EQ(month_page(2019, 9)[0], 1);  // a Sunday: cell 1
  // 1900 is a century year not divisible by 400, so February has 28 days; 2000 is, so it has 29.
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
  EXPECT_EQ(days_in_month(2019, 11), 30);
}

TEST(Calendar, DifferenceLineAndLeapBirthdays) {
  const Date today(2019, 3, 11);
  // The same day gives an empty line. Otherwise the distance is counted either way and
  // right-aligned in four columns, and the singular "dia " is padded to the plural's width.
  EXPECT_EQ(difference_line(today, today), "");
  EXPECT_EQ(base::cp850_to_utf8(difference_line(today, Date(2019, 3, 12))), "diferença de    1 dia ");
  EXPECT_EQ(base::cp850_to_utf8(difference_line(today, Date(2019, 3, 21))), "diferença de   10 dias");
  EXPECT_EQ(base::cp850_to_utf8(difference_line(today, Date(2019, 3, 10))), "diferença de    1 dias");
  // In a year without 29 February, the birthday falls on the 28th.
  EXPECT_EQ(birthday_in(Date(1980, 2, 29), 2019), Date(2019, 2, 28));
  EXPECT_EQ(birthday_in(Date(1980, 2, 29), 2020), Date(2020, 2, 29));
  EXPECT_EQ(birthday_in(Date(1975, 7, 4), 2019), Date(2019, 7, 4));
}

}  // namespace
}  // namespace kardo::agenda
