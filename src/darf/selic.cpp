#include "darf/selic.h"

#include <algorithm>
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
