// The tax on income received cumulatively (RRA) under exclusive taxation: the monthly table
// with its bounds and deductions multiplied by the number of months the income refers to,
// applied to the income less the official social security and the alimony paid out of it.
#pragma once

#include "base/decimal.h"
#include "tax/table.h"

namespace kardo::tax {

// IR Devido of an RRA line (I1_20): 0 without months or without a positive base; the product
// base × rate is truncated to cents before the bracket's deduction is subtracted.
base::Decimal IMPOSTO_RRA(base::Decimal income, base::Decimal social_security, base::Decimal alimony,
                          base::Decimal months, const Constants& k = kYear);

}  // namespace kardo::tax
