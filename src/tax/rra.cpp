#include "tax/rra.h"

namespace kardo::tax {

using base::Decimal;

Decimal IMPOSTO_RRA(Decimal income, Decimal social_security, Decimal alimony, Decimal months, const Constants& k) {
  const Decimal base = income - social_security - alimony;
  if (!(months > Decimal()) || !(base > Decimal())) return Decimal();
  Table t = Table::monthly(k);
  for (int i = 0; i < 4; ++i) {
    t.bound[i] = t.bound[i] * months;
    t.deduction[i] = t.deduction[i] * months;
  }
  t.truncate_product = true;
  return t.tax(base);
}

}  // namespace kardo::tax
