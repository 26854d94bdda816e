// The monthly values window (Alt+U on an income, payment or asset line, and on the carnê-leão
// detail lines): twelve months and a total row in the array grid (browse::MBROWSE), with the
// dollar column beside the reais, or for a domestic employee (payment code 50) the e-Social
// column with the employer's share beside it.
#pragma once

#include <array>
#include <optional>

#include "base/decimal.h"
#include "ui/ui.h"

namespace kardo::entry {

struct MonthlyOptions {
  // Payment code 50: " E-Social " typed, " Patronal" = 31.4286 % of it (cut to cents); the
  // total is both columns.
  bool employer = false;
  // The last month that may hold a value (a final declaration: the month of the partition or
  // the deed); a value typed after it is refused.
  int last_month = 12;
  // The line's amount before the window: Alt+B puts into the current month what the other
  // months lack to reach it.
  base::Decimal line_amount;
  // The dollar rate of each month (the year's TAB_DOLAR by default).
  const base::Decimal* dollar_rates = nullptr;
};

// Runs the window over `months` (changed in place as the operator types) and returns the
// total the line takes: the months' sum (code 50: e-Social plus employer columns). The
// dollar column is reais ÷ the month's rate cut to cents; after Alt+L it can be typed and
// gives reais = dollars × rate, rounded to cents.
base::Decimal VALORES_MENSAIS(ui::Ui& ui, std::array<base::Decimal, 12>& months, const MonthlyOptions& options);

// The reais/dollar converter (Alt+U on a sale value): reais, dollars and the month (1 … 12)
// whose rate converts them. Typing reais gives dollars = reais ÷ rate cut to cents, typing
// dollars gives reais = dollars × rate rounded to cents; a new month converts again from
// whichever of the two was typed last. Returns the reais when the operator goes past the last
// field, nothing on Esc.
std::optional<base::Decimal> CONVERSOR(ui::Ui& ui, base::Decimal reais, int month,
                                       const base::Decimal* dollar_rates = nullptr);

}  // namespace kardo::entry
