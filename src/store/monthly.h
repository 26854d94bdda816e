// The month-by-month fields of the gains table (IMP07: REC_MES01 … VAL_USA12) and of the
// carnê-leão record (IMP12: I2_101 … I2_713), reached by month number instead of by name.
#pragma once

#include <array>

#include "store/catalog_records.h"

namespace kardo::store {

#define KARDO_MONTHS_(r, f) \
  {&r.f##01, &r.f##02, &r.f##03, &r.f##04, &r.f##05, &r.f##06, &r.f##07, &r.f##08, &r.f##09, &r.f##10, &r.f##11, &r.f##12}

// Pointers to one monthly field of a gain, index 0 = January.
template <class R, class T = std::conditional_t<std::is_const_v<R>, const base::Decimal, base::Decimal>>
struct GainMonths {
  std::array<T*, 12> REC_MES, VAL_TRI, DIA_REC, IMP_DEV, IMP_PAG, IMP_LEI, REC_USA, VAL_USA;
  explicit GainMonths(R& r)
      : REC_MES KARDO_MONTHS_(r, REC_MES), VAL_TRI KARDO_MONTHS_(r, VAL_TRI), DIA_REC KARDO_MONTHS_(r, DIA_REC),
        IMP_DEV KARDO_MONTHS_(r, IMP_DEV), IMP_PAG KARDO_MONTHS_(r, IMP_PAG), IMP_LEI KARDO_MONTHS_(r, IMP_LEI),
        REC_USA KARDO_MONTHS_(r, REC_USA), VAL_USA KARDO_MONTHS_(r, VAL_USA) {}
};
template <class R> GainMonths(R&) -> GainMonths<R>;

// Column c (1 income, 2 abroad, 3 cash book, 4 deductions, 5 paid, 6 due, 7 corrected) of
// month m (1 … 12, 13 the totals row) of a carnê-leão record.
inline base::Decimal carne_leao_cell(const imp12::Record& r, int c, int m) {
#define KARDO_C_(n) {&r.I2_##n##01, &r.I2_##n##02, &r.I2_##n##03, &r.I2_##n##04, &r.I2_##n##05, &r.I2_##n##06, \
                     &r.I2_##n##07, &r.I2_##n##08, &r.I2_##n##09, &r.I2_##n##10, &r.I2_##n##11, &r.I2_##n##12,  \
                     &r.I2_##n##13}
  const std::array<const base::Decimal*, 13> cols[7] = {KARDO_C_(1), KARDO_C_(2), KARDO_C_(3), KARDO_C_(4),
                                                        KARDO_C_(5), KARDO_C_(6), KARDO_C_(7)};
#undef KARDO_C_
  if (c < 1 || c > 7 || m < 1 || m > 13) return {};
  return *cols[c - 1][size_t(m - 1)];
}

#undef KARDO_MONTHS_

}  // namespace kardo::store
