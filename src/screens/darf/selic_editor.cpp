/*
 * Edits one month's SELIC rate. The table is read, month_to_edit picks the month to start from,
 * and a reader over the month, year and rate fields shows the stored rate of the month chosen.
 * Once confirmed, that rate goes to store_selic_rate.
 */
#include "screens/darf/selic_editor.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/selic.h"
#include "store/abertura.h"
#include "ui/field.h"
#include "base/routines.h"
#include "ui/ui.h"

namespace kardo::darf {

namespace k = term::key;
using base::operator""_cps;

void CAD_UFIR(ui::Ui& ui, store::Session& s) {
  auto table = darf::read_selic(s);
  if (!table) {
    ui.AVISOSN({table.status().message()}, base::BOX_ERROR);
    return;
  }
  const darf::YearMonth start = darf::month_to_edit(*table, ui.clock().today().year());
  ui::Dialog dlg(ui, {1, 1, 4, 25}, "Cadastro da Selic Mensal");
  const term::Rect in = dlg.inside();
  const uint8_t colour = uint8_t(ui.colours().COR_TEL1);
  ui.screen().write(in.top, in.left, " Mês "_cps, colour);
  ui.screen().write(in.top + 1, in.left, "Selic        %", colour);

  std::vector<ui::Field> f{ui::Field::Number(in.top, in.left + 6, start.month, 2, 0, "@K 99"),
                           ui::Field::Number(in.top, in.left + 19, start.year, 4, 0, "@K 9999"),
                           ui::Field::Number(in.top + 1, in.left + 6, darf::rate_of(*table, start), 6, 2, "@EKz 999.99")};
  // Writes the month's name beside the month field; it is called at start and after each accepted
  // month.
  auto show_month = [&] {
    ui.screen().write(in.top, in.left + 9, base::TRAZ_MES(int(f[0].number.whole())), colour);
  };
  // Leaving the month or the year for another month shows that month's stored rate, or 1.00
  // for a new month; a rate typed for the month shown stays.
  darf::YearMonth shown = start;
  auto look_up = [&] {
    const darf::YearMonth m{int(f[1].number.whole()), int(f[0].number.whole())};
    // The rate is reloaded only when month or year really changed. Passing the month field again
    // without changing it keeps a rate just typed, e.g. 0.85 typed for month 3 stays 0.85.
    if (m == shown) return;
    shown = m;
    f[2].number = darf::rate_of(*table, m);
  };
  f[0].valid = [&](ui::Field& x) {
    // Month 1 … 12; the year must be 1900 or later, and the rate may be zero but not negative.
    if (x.number < 1 || x.number > 12) return false;
    show_month();
    look_up();
    return true;
  };
  f[1].valid = [&](ui::Field& x) {
    if (x.number < 1900) return false;
    look_up();
    return true;
  };
  f[2].valid = [](ui::Field& x) { return !x.number.is_negative(); };
  show_month();
  for (;;) {
    ui::Reader r(ui, f);
    if (r.run() == k::ESC) return;
    const std::string answer = ui.AVISOSN({"Confirma a alteração?"_cps}, base::BOX_YES_NO_CANCEL);
    // "N" goes back to the fields with their values kept. Any answer other than "S" (cancel or
    // escape) leaves without storing.
    if (answer == "N") continue;
    if (answer != "S") return;
    const darf::YearMonth month{int(f[1].number.whole()), int(f[0].number.whole())};
    base::Status st = darf::store_selic_rate(s, month, f[2].number);
    // Slot 51 is closed after the store whether it succeeded or not.
    s.close_slot(51);
    if (!st) ui.AVISOSN({st.message()}, base::BOX_ERROR);
    return;
  }
}

}  // namespace kardo::darf
