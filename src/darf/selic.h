// The SELIC interest of late federal payments, from the monthly rates of the data folder's
// table UFIRM (slot 51, one row per month: ANOMES "yyyymm", TJM the month's rate in percent).
#pragma once

#include "base/decimal.h"
#include "base/status.h"
#include "store/session.h"

namespace kardo::darf {

struct YearMonth {
  int year = 0, month = 0;
  friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};

// The monthly rates, oldest first, as UFIRM holds them (rows without a rate included).
struct SelicTable {
  struct Row {
    YearMonth month;
    base::Decimal rate;
  };
  std::vector<Row> rows;
  // The last month that has a rate; {0, 0} when none has.
  YearMonth last_rated() const;
};

// Reads UFIRM (opened through the store, left open).
base::Result<SelicTable> read_selic(store::Session& s);

// The rate stored for a month; 1.00 for a month the table does not hold (what the rate editor
// proposes for a new month).
base::Decimal rate_of(const SelicTable& t, YearMonth month);

// The month the rate editor proposes: the one after the last month with a rate when the table
// holds it already (a row without a rate yet), else the last month with a rate; January of
// `fallback_year` for an empty table.
YearMonth month_to_edit(const SelicTable& t, int fallback_year);

// Stores a month's rate in UFIRM: its row is found or appended, locked, and set to ANOMES
// "yyyymm", SIMB_MOED "R$  " and TJM; the record lock waits as every shared write does.
base::Status store_selic_rate(store::Session& s, YearMonth month, base::Decimal rate);

// ACHAJURO: the interest percentage from month `start` to the month of payment `end`: 1 for
// the month of payment, plus the rate of every month after `start` and before `end` that the
// table holds; 0 when `start` is after `end`. `outdated` tells when the table stops before
// `end` with its last month earlier than `stale_before` (the month 30 days before today).
base::Decimal ACHAJURO(const SelicTable& t, YearMonth start, YearMonth end, YearMonth stale_before = {},
                       bool* outdated = nullptr);

}  // namespace kardo::darf
