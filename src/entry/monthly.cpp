#include "entry/monthly.h"

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "tax/dollar.h"

namespace kardo::entry {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

constexpr const char* kMonthMask = "@Ez 9999,999.99";
constexpr Decimal kEmployerShare = tax::dec(314286, 6);  // 31.4286 %

std::string shown(const Decimal& v) { return base::Mask::parse(kMonthMask).format(v, 12, 2); }

}  // namespace

Decimal VALORES_MENSAIS(ui::Ui& ui, std::array<Decimal, 12>& months, const MonthlyOptions& o) {
  const Decimal* rates = o.dollar_rates ? o.dollar_rates : tax::TAB_DOLAR;
  auto second = [&](size_t m) {
    if (o.employer) return (months[m] * kEmployerShare).truncated(2);
    return rates[m].is_zero() ? Decimal() : (months[m] / rates[m]).truncated(2);
  };
  browse::ArrayGrid g;
  g.titles = o.employer ? std::vector<std::string>{" Mês "_cps, "  E-Social  ", " Patronal"}
                        : std::vector<std::string>{" Mês "_cps, "  REAL  ", "  DOLAR  "};
  g.widths = {5, 15, 15};
  g.editable_cols = {false, true, false};
  if (o.employer) g.refusals = {"", "", "Digite o valor na coluna E-Social"};
  auto refresh = [&]() {
    g.cells.assign(13, std::vector<std::string>(3));
    Decimal t1, t2;
    for (size_t m = 0; m < 12; ++m) {
      const Decimal s = second(m);
      g.cells[m] = {" " + base::STRZERO(Decimal(int(m) + 1), 2), shown(months[m]), shown(s)};
      t1 = t1 + months[m];
      t2 = t2 + s;
    }
    g.cells[12] = {"Total", shown(t1), shown(t2)};
  };
  refresh();
  g.value = [&](size_t row, size_t col) { return row >= 12 ? Decimal() : col == 2 ? second(row) : months[row]; };
  g.changed = [&](size_t row, size_t col, const Decimal& v) {
    if (row >= 12 || col == 0 || (col == 2 && o.employer)) return false;
    if (int(row) + 1 > o.last_month && !v.is_zero()) {
      ui.AVISOSN({"Em declaração Final o limite de recebimento"_cps,
                  "ou pagamentos é o mês "_cps + std::to_string(o.last_month)},
                 base::BOX_ERROR);
      return false;
    }
    months[row] = col == 2 ? (v * rates[row]).rounded(2) : v;
    refresh();
    return true;
  };
  g.on_key = [&](int key, browse::GridCursor& c) {
    if (key == (k::ALT | 'L')) {
      // Frees the dollar column for typing (not the employer's share, which is computed).
      if (o.employer) {
        ui.refuse();
      } else {
        g.editable_cols[2] = !g.editable_cols[2];
        c.col = g.editable_cols[2] ? 2 : 1;
      }
      return true;
    }
    if (key == (k::ALT | 'B')) {
      // The month takes what the other months lack to reach the line's amount.
      if (c.row >= 12) return true;
      Decimal others;
      for (size_t m = 0; m < 12; ++m)
        if (m != c.row) others = others + months[m];
      const Decimal rest = o.line_amount - others;
      if (rest.is_negative() || (int(c.row) + 1 > o.last_month && !rest.is_zero())) {
        ui.refuse();
        return true;
      }
      months[c.row] = rest;
      refresh();
      return true;
    }
    return false;
  };
  browse::GridOptions opt;
  opt.rect = {4, 4, 20, 75};
  opt.caption = "Valores Mensais - Alt B busca valor - Alt L Libera a Coluna Dolar";
  opt.start = {0, 1};
  opt.page_leaves = false;
  browse::MBROWSE(ui, g, opt);
  Decimal total;
  for (size_t m = 0; m < 12; ++m) total = total + months[m] + (o.employer ? second(m) : Decimal());
  return total;
}

}  // namespace kardo::entry
