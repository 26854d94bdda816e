// The DARF menu and the DARF-shaped window of one declaration: the operator chooses a kind
// of slip and its periods, sees the slip filled with its fine and interest, corrects the
// dates (the figures follow) or, for the free slip, every box, and confirms it for printing.
// Kind 10 edits the quota due dates and the dollar rate of the data folder.
#pragma once

#include <array>
#include <vector>

#include "darf/slip.h"
#include "screens/decl/screens.h"

namespace kardo::entry {

// The choices of one run of the menu.
struct DarfRun {
  base::Date paid;                         // DF_PGTO
  std::array<base::Date, 8> quota_due{};   // DAT_VENC, edited quota due dates included
  bool future_interest = false;            // CDARFUTU
};

// The run's starting values: payment date today, the quota due dates of DEFINE.
DarfRun start_darf_run(decl::ScreenContext& c);

// DARF: the menu "Impressão de Darfes" for declaration `d` until "Sair" or Esc.
void DARF(decl::ScreenContext& c, const decl::Declaration& d);

// FAZ_O_DARF: one choice of the menu, kind 1–10 (`several`: more than one quota or month).
// False when the operator left the menu from it (no other DARF wanted).
bool FAZ_O_DARF(decl::ScreenContext& c, const decl::Declaration& d, DarfRun& run, int kind, bool several);

// VALI_DATA: the payment date typed for a slip due on `due`: a weekend day moves to the Monday
// (the operator is told and the date read again); a date after the due date but before the
// first business day after it (`first_late_day`; empty: PROX_DIA(due)) is refused. The date to
// keep (empty when refused) and whether it is accepted as typed.
struct PaymentDate {
  base::Date date;
  bool accepted = false;
};
PaymentDate VALI_DATA(ui::Ui& ui, base::Date due, base::Date typed, base::Date first_late_day = {});

// "Informe deslocamento vertical: ": the lines (0–99) the values of pre-printed forms are
// shifted down.
int ask_vertical_offset(ui::Ui& ui);

// The free slip's charges: fine truncated to cents, interest rounded to cents.
darf::Charges free_slip_charges(base::Decimal principal, base::Decimal fine_percent, base::Decimal interest_percent);

}  // namespace kardo::entry
