// The agenda on the screen: command 14's window (AGENDE) with its five options (MARCAEVENTO),
// the agenda grids 48, 49 and 50 and the month calendar (FOLHINHA), over the headless engine
// of agenda/agenda.h and agenda/calendar.h.
#pragma once

#include "base/date.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::agenda {

// The days the agenda keeps for the whole run: DATCALEN the selected day, HOJE the calendar's
// reference day; both today when empty.
struct AgendaDays {
  base::Date DATCALEN;
  base::Date HOJE;
};

// Command 14: the dialog "Agenda - " + operator over the whole screen with its menu, until Esc
// or "Sair". The operator is the terminal's NOMEAG (changed by option 3).
void AGENDE(ui::Ui& ui, store::Session& s, AgendaDays& days);

// Option 1 … 5: "Marca um evento" (grid 48 until Esc), "Agenda com horário" (grid 49 once),
// "Cria ou escolhe usuário", "Lista todos eventos" (grid 50), "Exclui eventos". After each
// (but a No to option 5) today's reminders are rebuilt.
void MARCAEVENTO(ui::Ui& ui, store::Session& s, AgendaDays& days, int option);

// The month calendar on DATCALEN: the keys move the selected day, F2 adds the month's
// birthdays; Enter, Space or Esc close it, the selected day then DATCALEN and HOJE. True when
// it was closed with Enter or Space, false with Esc.
bool FOLHINHA(ui::Ui& ui, store::Session& s, AgendaDays& days);

}  // namespace kardo::agenda
