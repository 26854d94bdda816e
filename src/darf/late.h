// Due dates of federal taxes and the charges of a late payment: the business days, the due
// date of a month's tax, the fine of 0.33 % a day (20 % at most) and the SELIC interest.
// The payment slips and the carnê-leão late-payment column both use these, so the two
// always agree.
//
// Business days are Monday to Friday, except 31 December and 1 January (the banks do not
// collect on either); no other holiday is kept.
#pragma once

#include "base/date.h"
#include "base/decimal.h"
#include "base/year.h"
#include "darf/selic.h"

namespace kardo::darf {

bool business_day(base::Date d);

// PROX_DIA: the first business day after `d` (31/12/2018 → 02/01/2019).
base::Date PROX_DIA(base::Date d);

// The last business day of a month (month 1–12).
base::Date last_business_day(int month, int year);

// ULTIMO_DIA: the due date of a monthly tax of `month` of `year` (carnê-leão, capital
// gains, variable income): the last business day of the following month; December's
// falls in January of the next year. Month 0 stands for December of the year before, so
// its due date is the last business day of January of `year`.
base::Date ULTIMO_DIA(int month, int year);

// MES_ANTER: the date a monthly tax names as its period: the last business day of the
// month itself.
base::Date MES_ANTER(int month, int year = base::NANOANTER);

// A payment date on a Saturday or Sunday moves to the Monday after it.
base::Date payment_day(base::Date d);

// The fine percentage of a payment on `paid` of a tax due on `due`: 0.33 % for each day
// from the first business day after the due date to the payment date, both counted, at
// most 20 %; 0 when paid on or before the due date.
base::Decimal fine_percent(base::Date due, base::Date paid);
// The same counted from `first_late_day` instead of PROX_DIA(due): the operator's correction
// for a bank holiday the calendar does not know.
base::Decimal fine_percent(base::Date due, base::Date paid, base::Date first_late_day);

// Where the SELIC interest counts from.
enum class InterestFrom {
  DueMonth,   // the month of the due date, and only when paid late
  April,      // April of the due date's year, late or not: the quotas after the first
  None,       // no interest (the late-filing fine)
};

// CALCJU: the fine and interest of one slip, as percentages and as amounts (each
// percentage of the principal, truncated to cents); total = principal + fine + interest.
struct Charges {
  base::Decimal fine_percent, fine;
  base::Decimal interest_percent, interest;
  base::Decimal total;
  bool selic_outdated = false;  // the rates stop before the payment month and are stale
};
// `stale_before`: the month 30 days before today (see ACHAJURO). `fine` false leaves the
// fine out, as the late-filing slip and the quotas' interest-only reading need.
Charges CALCJU(const SelicTable& selic, base::Decimal principal, base::Date due, base::Date paid,
               InterestFrom from, YearMonth stale_before = {}, bool fine = true);

}  // namespace kardo::darf
