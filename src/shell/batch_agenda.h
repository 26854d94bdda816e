// `kardo --batch agenda month --month MM --year YYYY`: the calendar's month page, through
// agenda/calendar.h.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand agenda_command();

}  // namespace kardo::shell
