// Deleting one record of a shared table under its record lock, as the grids that edit a
// table row by row do: the session's current slot set, the record positioned and locked
// (REC_LOCK, 5 seconds), deleted and unlocked.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "store/session.h"
#include "xbase/table.h"

namespace kardo::store {

base::Status delete_locked_record(Session& s, xbase::Table& t, int slot, uint32_t recno);

}  // namespace kardo::store
