/*
 * Edits twelve monthly amounts in a thirteen-row grid (months plus a totals row) with a second,
 * derived column: the dollar value at each month's rate, or for employer lines the employer's
 * share. VALORES_MENSAIS writes into the caller's months array while the grid runs and returns the
 * grand total. CONVERSOR opens a dialog that converts between reais and dollars for one month and
 * returns the reais, or nullopt on Esc. Both use the caller's rate table when given, otherwise
 * tax::TAB_DOLAR.
 */
#include "screens/entry/monthly.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "ui/field.h"
#include "tax/dollar.h"

namespace kardo::entry {

using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

constexpr const char* kMonthMask = "@Ez 9999,999.99";
// With 1000.00 in a month the share is 314.286, truncated to 314.28.
constexpr Decimal kEmployerShare = tax::dec(314286, 6);  // 31.4286 %

std::string shown(const Decimal& v) { return base::Mask::parse(kMonthMask).format(v, 12, 2); }

}  // namespace

Decimal VALORES_MENSAIS(ui::Ui& ui, std::array<Decimal, 12>& months, const MonthlyOptions& o) {
  // The table is read by month - 1, so it must hold twelve rates.
  const Decimal* rates = o.dollar_rates ? o.dollar_rates : tax::TAB_DOLAR;
  auto second = [&](size_t m) {
    if (o.employer) return (months[m] * kEmployerShare).truncated(2);
    // A zero rate gives zero rather than dividing; dollars are truncated, so 1000.00 at 5.1234
    // gives 195.18.
    return rates[m].is_zero() ? Decimal() : (months[m] / rates[m]).truncated(2);
  };
  browse::ArrayGrid g;
  g.titles = o.employer ? std::vector<std::string>{" Mês "_cps, "  E-Social  ", " Patronal"}
                        : std::vector<std::string>{" Mês "_cps, "  REAL  ", "  DOLAR  "};
  g.widths = {5, 15, 15};
  g.editable_cols = {false, true, false};
  if (o.employer) g.refusals = {"", "", "Digite o valor na coluna E-Social"};
  auto refresh = [&]() {
    // Every change rebuilds all thirteen rows; the second total adds the already truncated monthly
    // values.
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
  // The totals row reads as zero, so no edit starts from it.
  g.value = [&](size_t row, size_t col) { return row >= 12 ? Decimal() : col == 2 ? second(row) : months[row]; };
  g.changed = [&](size_t row, size_t col, const Decimal& v) {
    if (row >= 12 || col == 0 || (col == 2 && o.employer)) return false;
    // Months after last_month may only hold zero; anything else is refused with a message.
    if (int(row) + 1 > o.last_month && !v.is_zero()) {
      ui.AVISOSN({"Em declaração Final o limite de recebimento"_cps,
                  "ou pagamentos é o mês "_cps + std::to_string(o.last_month)},
                 base::BOX_ERROR);
      return false;
    }
    // Typed dollars are stored as reais at that month's rate, rounded: 100.00 at 5.1234 gives
    // 512.34.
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
        // Toggles the dollar column and moves the cursor to whichever column can now be typed.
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
      // With a line amount of 1200.00 and the other months summing 900.00, this month gets 300.00;
      // a negative rest is refused, and after last_month only a zero rest is taken.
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
  // For employer lines the result includes each month's share, so it is the sum of both columns;
  // otherwise only the reais.
  for (size_t m = 0; m < 12; ++m) total = total + months[m] + (o.employer ? second(m) : Decimal());
  return total;
}

std::optional<Decimal> CONVERSOR(ui::Ui& ui, Decimal reais, int month, const Decimal* dollar_rates) {
  const Decimal* rates = dollar_rates ? dollar_rates : tax::TAB_DOLAR;
  // Out-of-range months are pulled in, so 0 becomes 1 and 15 becomes 12.
  month = std::clamp(month, 1, 12);
  auto rate = [&](int m) { return rates[m - 1]; };
  auto to_dollars = [&](const Decimal& r, int m) { return rate(m).is_zero() ? Decimal() : (r / rate(m)).truncated(2); };
  auto to_reais = [&](const Decimal& d, int m) { return (d * rate(m)).rounded(2); };

  ui::Dialog box(ui, {8, 20, 15, 59}, "Conversor Real x Dólar"_cps);
  const unsigned char text = static_cast<unsigned char>(ui.colours().COR_TEL1);
  ui.screen().write(10, 23, "Valor em Reais", text);
  ui.screen().write(11, 23, "Valor em Dólares"_cps, text);
  ui.screen().write(12, 23, "Mês (1 a 12)"_cps, text);
  auto show_rate = [&](int m) {
    const std::string shown = base::Mask::parse("@E 9.9999").format(rate(m), 6, 4);
    ui.screen().write(13, 23, base::PADR("Dólar do mês "_cps + shown, 34), text);
  };
  show_rate(month);
  std::vector<ui::Field> f;
  f.push_back(ui::Field::Number(10, 42, reais, 14, 2, "@E 999,999,999.99"));
  f.push_back(ui::Field::Number(11, 42, to_dollars(reais, month), 14, 2, "@E 999,999,999.99"));
  f.push_back(ui::Field::Number(12, 42, Decimal(month), 2, 0, "@Z 99"));
  // A value passed over unchanged converts nothing (dollars cut to cents would not give the
  // same reais back).
  bool from_dollars = false;  // the dollars were typed last
  // Last values shown; each valid() compares against them so passing a field unchanged converts
  // nothing.
  Decimal shown_reais = f[0].number, shown_dollars = f[1].number;
  ui::Reader* reader = nullptr;
  auto settle = [&] {
    shown_reais = f[0].number;
    shown_dollars = f[1].number;
    // The reader exists only once run starts; until then settle skips repainting.
    if (reader) reader->show_others();
  };
  f[0].valid = [&](ui::Field& v) {
    if (v.number == shown_reais) return true;
    from_dollars = false;
    f[1].number = to_dollars(v.number, month);
    f[0].number = v.number;
    settle();
    return true;
  };
  f[1].valid = [&](ui::Field& v) {
    if (v.number == shown_dollars) return true;
    from_dollars = true;
    f[0].number = to_reais(v.number, month);
    f[1].number = v.number;
    settle();
    return true;
  };
  f[2].valid = [&](ui::Field& v) {
    const int m = int(v.number.whole());
    if (m < 1 || m > 12) {
      ui.AVISOSN({"Informe um mês de 1 a 12."_cps}, base::BOX_ERROR);
      return false;
    }
    month = m;
    // A new month reconverts from the field typed last, keeping that value and recomputing the
    // other.
    if (from_dollars)
      f[0].number = to_reais(f[1].number, month);
    else
      f[1].number = to_dollars(f[0].number, month);
    show_rate(month);
    settle();
    return true;
  };
  ui::Reader::Options options;
  options.confirm = true;
  ui::Reader r(ui, f, std::move(options));
  reader = &r;
  const int key = r.run();
  if (key == k::ESC) return std::nullopt;
  // Returns the reais field, which may itself have come from typed dollars.
  return f[0].number;
}

}  // namespace kardo::entry
