// The office's fee for the work on a declaration, from the working time and the size the
// register keeps (TEM_USO seconds, TAM_USO bytes) and the office's rates in DEFINE. The values
// to charge and the letters' merge fields print these figures.
#pragma once

#include "base/decimal.h"
#include "store/catalog_records.h"

namespace kardo::print {

struct OfficeFee {
  base::Decimal time_fee;  // seconds / 60 × VAL_SEG, truncated to cents (DESPREZA)
  base::Decimal size_fee;  // bytes / 1000 × VAL_BYTE, truncated to cents
  // time fee + size fee, raised to VAL_MIN when below it; 0 when no working time is recorded
  // (the declaration was not made).
  base::Decimal computed;
  bool made = false;  // working time recorded
};

OfficeFee office_fee(long long seconds, long long bytes, const store::define::Record& office);

}  // namespace kardo::print
