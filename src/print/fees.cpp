/*
 * Computes the office fee: minutes times VAL_SEG plus thousands of bytes times VAL_BYTE, each cut
 * by DESPREZA, raised to VAL_MIN only when seconds are positive.
 */
#include "print/fees.h"

namespace kardo::print {

using base::Decimal;

OfficeFee office_fee(long long seconds, long long bytes, const store::define::Record& office) {
  OfficeFee f;
  f.made = seconds > 0;
  f.time_fee = base::DESPREZA(Decimal(seconds) / Decimal(60) * office.VAL_SEG, 14);
  f.size_fee = base::DESPREZA(Decimal(bytes) / Decimal(1000) * office.VAL_BYTE, 14);
  if (f.made) f.computed = base::max(f.time_fee + f.size_fee, office.VAL_MIN);
  return f;
}

}  // namespace kardo::print
