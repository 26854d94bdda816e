#include "darf/selic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/xtext.h"
#include "store/abertura.h"

namespace kardo::darf {

YearMonth SelicTable::last_rated() const {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (!it->rate.is_zero()) return it->month;
  return {};
}

base::Result<SelicTable> read_selic(store::Session& s) {
  if (base::Status o = store::ABERTURA(s, 51); !o) return o;
  xbase::Table& t = *s.table(51);
  const int fm = t.field_index("ANOMES"), fr = t.field_index("TJM");
  if (fm < 0 || fr < 0) return base::Status(base::Code::DAMAGED, "UFIRM: no ANOMES or TJM field");
  SelicTable table;
  for (base::Status st = t.go_top(); !t.eof(); st = t.skip()) {
    if (!st) return st;
    const std::string ym = t.fields()[size_t(fm)].type == 'N' ? t.number(fm).text(0) : std::string(base::ALLTRIM(t.text(fm)));
    if (ym.size() != 6 || !base::all_digits(ym)) continue;
    YearMonth m{std::atoi(ym.substr(0, 4).c_str()), std::atoi(ym.substr(4).c_str())};
    if (m.month < 1 || m.month > 12) continue;
    table.rows.push_back({m, t.number(fr)});
  }
  std::sort(table.rows.begin(), table.rows.end(), [](const auto& a, const auto& b) { return a.month < b.month; });
  return table;
}

base::Decimal rate_of(const SelicTable& t, YearMonth month) {
  for (const SelicTable::Row& r : t.rows)
    if (r.month == month) return r.rate;
  return base::Decimal(1);
}

YearMonth month_to_edit(const SelicTable& t, int fallback_year) {
  size_t i = t.rows.size();
  while (i > 0 && t.rows[i - 1].rate.is_zero()) --i;
  if (i == 0) return t.rows.empty() ? YearMonth{fallback_year, 1} : t.rows.front().month;
  return i < t.rows.size() ? t.rows[i].month : t.rows[i - 1].month;
}

base::Status store_selic_rate(store::Session& s, YearMonth month, base::Decimal rate) {
  if (month.month < 1 || month.month > 12 || month.year < 1900 || month.year > 9999)
    return base::Status(base::Code::INVALID, "UFIRM: no such month");
  if (base::Status o = store::ABERTURA(s, 51); !o) return o;
  s.current = 51;
  xbase::Table& t = *s.table(51);
  const int fm = t.field_index("ANOMES"), fr = t.field_index("TJM"), fs = t.field_index("SIMB_MOED");
  if (fm < 0 || fr < 0) return base::Status(base::Code::DAMAGED, "UFIRM: no ANOMES or TJM field");
  char key[8];
  std::snprintf(key, sizeof key, "%04d%02d", month.year, month.month);
  if (base::Status st = t.set_order(1); !st) return st;
  if (base::Status st = store::PREP_REG(s, key); !st) return st;
  base::Status st = t.fields()[size_t(fm)].type == 'N' ? t.set_number(fm, base::Decimal(std::atoi(key)))
                                                       : t.set_text(fm, key);
  if (st && fs >= 0) st = t.set_text(fs, "R$  ");
  if (st) st = t.set_number(fr, rate);
  base::Status u = t.unlock();
  return st ? u : st;
}

base::Decimal ACHAJURO(const SelicTable& t, YearMonth start, YearMonth end, YearMonth stale_before, bool* outdated) {
  if (outdated) *outdated = false;
  if (start > end) return base::Decimal();
  base::Decimal percent(1);
  for (const SelicTable::Row& r : t.rows) {
    if (r.month <= start) continue;
    if (r.month >= end) return percent;
    percent += r.rate;
  }
  // The table ended before the month of payment.
  if (outdated && !t.rows.empty() && t.rows.back().month < stale_before) *outdated = true;
  return percent;
}

}  // namespace kardo::darf
