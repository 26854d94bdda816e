/*
 * Handles dates as the xBase layer reads and writes them: eight-digit DTOS strings for records,
 * dd/mm/yyyy text for screens, and day counts for arithmetic. An empty Date stands for a blank
 * field, and each method here gives a blank or zero for it rather than failing. Parsing goes
 * through read_digits and valid, so a parsed result is always a real calendar day in years 1 to
 * 9999.
 */
#include "base/date.h"

#include <cstdio>

#include "base/xtext.h"

namespace kardo::base {
namespace {
// Digits into `out`; false for anything else or a value past any date part (which would
// overflow the int on a long run of digits).
bool read_digits(std::string_view s, int& out) {
  if (s.empty()) return false;
  out = 0;
  for (char c : s) {
    // The check comes before the multiply, so the largest value reached is 99999999 * 10 + 9,
    // which fits an int.
    if (c < '0' || c > '9' || out > 99999999) return false;
    out = out * 10 + (c - '0');
  }
  return true;
}
}  // namespace

bool Date::valid(int y, unsigned m, unsigned d) {
  if (y < 1 || y > 9999) return false;
  return std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)}.ok();
}

std::optional<Date> Date::from_dtos(std::string_view s) {
  // A blank field is an empty date, not an error.
  if (is_blank(s)) return Date();
  int y, m, d;
  if (s.size() != 8 || !read_digits(s.substr(0, 4), y) || !read_digits(s.substr(4, 2), m) ||
      !read_digits(s.substr(6, 2), d) || !valid(y, unsigned(m), unsigned(d)))
    return std::nullopt;
  return Date(y, unsigned(m), unsigned(d));
}

std::optional<Date> Date::parse(std::string_view s) {
  std::string t(ALLTRIM(s));
  // An untouched "  /  /    " field, or anything made only of blanks and slashes, is an empty
  // date.
  if (t.empty() || t == "/  /" || ALLTRIM(std::string_view(t)).find_first_not_of("/ ") == std::string::npos)
    return Date();
  size_t a = t.find('/'), b = a == std::string::npos ? a : t.find('/', a + 1);
  if (b == std::string::npos) return std::nullopt;
  int d, m, y;
  std::string_view ds = ALLTRIM(std::string_view(t).substr(0, a));
  std::string_view ms = ALLTRIM(std::string_view(t).substr(a + 1, b - a - 1));
  std::string_view ys = ALLTRIM(std::string_view(t).substr(b + 1));
  if (!read_digits(ds, d) || !read_digits(ms, m) || !read_digits(ys, y)) return std::nullopt;
  // Two or fewer year digits are a 1900s year, so "05/03/87" is 5 March 1987; a three-digit year
  // is rejected.
  if (ys.size() <= 2) y += 1900;
  else if (ys.size() != 4) return std::nullopt;
  if (!valid(y, unsigned(m), unsigned(d))) return std::nullopt;
  return Date(y, unsigned(m), unsigned(d));
}

int Date::DOW() const {
  if (empty()) return 0;
  // c_encoding counts Sunday as 0, so this returns 1 for Sunday through 7 for Saturday.
  return int(std::chrono::weekday(days_).c_encoding()) + 1;
}

std::string Date::DTOS() const {
  if (empty()) return std::string(8, ' ');
  std::chrono::year_month_day d = ymd();
  int y = int(d.year());
  unsigned m = unsigned(d.month()), dd = unsigned(d.day());
  if (y < 0 || y > 9999) {  // out of the four-digit range: as printf writes it
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", y, m, dd);
    return buf;
  }
  // Every date written to a record comes here: digits by hand, no format parsing.
  std::string out(8, '0');
  // Writes the year right to left into four places with leading zeros, so 987 becomes "0987".
  for (int i = 3; i >= 0; --i, y /= 10) out[size_t(i)] = char('0' + y % 10);
  out[4] = char('0' + m / 10);
  out[5] = char('0' + m % 10);
  out[6] = char('0' + dd / 10);
  out[7] = char('0' + dd % 10);
  return out;
}

std::string Date::DTOC() const {
  if (empty()) return "  /  /    ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", day(), month(), year());
  return buf;
}

long days_between(Date a, Date b) {
  if (a.empty() || b.empty()) return 0;
  // Positive when b is later than a.
  return (b.days_ - a.days_).count();
}

Date Date::month_end() const {
  if (empty()) return *this;
  auto ymd = this->ymd();
  return Date(std::chrono::year_month_day(ymd.year() / ymd.month() / std::chrono::last));
}

int Date::age_at(Date at) const {
  if (empty() || at.empty()) return 0;
  int age = at.year() - year();
  // One less until the birthday is reached: born 10 May 2000, at 9 May 2020 the age is 19.
  if (at.month() < month() || (at.month() == month() && at.day() < day())) --age;
  return age;
}

}  // namespace kardo::base
