// Small helpers the declaration grid files share: the amount mask of their columns and
// footers, whole numbers of codes, blank tests, the yes/no question and column totals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/mask.h"
#include "base/xtext.h"
#include "screens/entry/record_grid.h"
#include "ui/ui.h"

namespace kardo::entry {

inline constexpr const char* kAmount = "@Ez 999,999,999.99";

inline int as_int(const base::Decimal& d) { return int(d.whole()); }
inline bool filled(std::string_view s) { return !base::is_blank(s); }
inline std::string amount(const base::Decimal& v) { return base::Mask::parse(kAmount).format(v, 12, 2); }

// A yes/no box; true for "Sim".
inline bool confirm(ui::Ui& ui, std::vector<std::string> lines, std::string_view caption = {}) {
  return ui.AVISOSN(std::move(lines), base::BOX_YES_NO, caption) == "S";
}

// The sum of a member over the rows a grid shows.
template <class R>
base::Decimal total(RecordGrid<R>& g, base::Decimal R::*member) {
  base::Decimal t;
  for (size_t i = 0; i < g.row_count(); ++i) t = t + g.record(i).*member;
  return t;
}

}  // namespace kardo::entry
