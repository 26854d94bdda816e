// What the operator reads about a failure. The one place where a table engine's failure (a
// Status with its English cause) becomes a message: screens, boxes and batch runs use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kardo::base {

// Whose tables a failure is about: this year's, which the program writes and re-indexes, or
// last year's (the previous-year conversion), which it only reads.
enum class Tables { THIS_YEAR, LAST_YEAR };

// In the system's Portuguese (code page 850): `headline` (what was not done; may be empty),
// then what happened to which table, index or folder and what helps, and last, between
// brackets, the engine's own detail for support. An OK status gives the headline alone.
// A damaged index is rebuilt by re-indexing; a damaged table is not: it is restored from the
// backup ("Recupera o Backup") or support is called. Last year's tables are said to be last
// year's and read-only, and re-indexing is never offered for them.
std::vector<std::string> explain(std::string_view headline, const Status& st, Tables tables = Tables::THIS_YEAR);

// The table, index or memo file a failure's message names ("IMP0919.DBF"), upper-cased and
// without its folder; "" when it names none (a refusal told in the system's own words).
std::string table_named(const std::string& message);

}  // namespace kardo::base
