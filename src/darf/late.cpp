#include "darf/late.h"

#include <algorithm>

namespace kardo::darf {

using base::Date;
using base::Decimal;

bool business_day(Date d) {
  if (d.empty()) return false;
  const int dow = d.DOW();
  if (dow == 1 || dow == 7) return false;
  if ((d.month() == 12 && d.day() == 31) || (d.month() == 1 && d.day() == 1)) return false;
  return true;
}

Date PROX_DIA(Date d) {
  if (d.empty()) return d;
  Date r = d.plus_days(1);
  while (!business_day(r)) r = r.plus_days(1);
  return r;
}

Date last_business_day(int month, int year) {
  Date r = Date(year, unsigned(month), 1).month_end();
  while (!business_day(r)) r = r.plus_days(-1);
  return r;
}

Date ULTIMO_DIA(int month, int year) {
  if (month >= 12) return last_business_day(month - 11, year + 1);
  return last_business_day(month + 1, year);
}

Date MES_ANTER(int month, int year) { return last_business_day(month, year); }

Date payment_day(Date d) {
  if (d.empty()) return d;
  if (d.DOW() == 7) return d.plus_days(2);
  if (d.DOW() == 1) return d.plus_days(1);
  return d;
}

Decimal fine_percent(Date due, Date paid) { return fine_percent(due, paid, due.empty() ? due : PROX_DIA(due)); }

Decimal fine_percent(Date due, Date paid, Date first_late_day) {
  if (due.empty() || paid.empty() || paid <= due) return Decimal();
  const long days = days_between(first_late_day, paid) + 1;
  if (days <= 0) return Decimal();
  return base::min(Decimal::of(33, 2) * Decimal(static_cast<long long>(days)), Decimal(20));
}

Charges CALCJU(const SelicTable& selic, Decimal principal, Date due, Date paid, InterestFrom from,
               YearMonth stale_before, bool fine) {
  Charges c;
  const bool late = !due.empty() && !paid.empty() && paid > due;
  if (from != InterestFrom::None) {
    if (fine) c.fine_percent = fine_percent(due, paid);
    const YearMonth end{paid.empty() ? 0 : paid.year(), paid.empty() ? 0 : int(paid.month())};
    if (from == InterestFrom::April && !due.empty() && !paid.empty())
      c.interest_percent = ACHAJURO(selic, {due.year(), 4}, end, stale_before, &c.selic_outdated);
    else if (from == InterestFrom::DueMonth && late)
      c.interest_percent =
          ACHAJURO(selic, {due.year(), int(due.month())}, end, stale_before, &c.selic_outdated);
  }
  c.fine = base::DESPREZA(c.fine_percent * principal / Decimal(100));
  c.interest = base::DESPREZA(c.interest_percent * principal / Decimal(100));
  c.total = principal + c.fine + c.interest;
  return c;
}

}  // namespace kardo::darf
