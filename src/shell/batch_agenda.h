// `kardo --batch agenda`: an operator's entries listed, added and purged before a day, the
// month's birthdays of the listed folders added, and the calendar's month page; through
// agenda/agenda.h and agenda/calendar.h.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand agenda_command();

}  // namespace kardo::shell
