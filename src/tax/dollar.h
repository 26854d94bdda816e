// The dollar rate of each month of the base year (TAB_DOLAR), used to show and convert
// amounts in dollars: reais ÷ rate is the dollar value, dollars × rate the value in reais.
#pragma once

#include "tax/table.h"

namespace kardo::tax {

inline constexpr base::Decimal TAB_DOLAR[12] = {
    dec(3'3182, 4), dec(3'1963, 4), dec(3'2208, 4), dec(3'2859, 4), dec(3'4105, 4), dec(3'6753, 4),
    dec(3'7738, 4), dec(3'8745, 4), dec(3'9134, 4), dec(4'1879, 4), dec(3'7332, 4), dec(3'7924, 4)};

}  // namespace kardo::tax
