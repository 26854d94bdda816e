// What the operator reads about a failure. The one place where a table engine's failure (a
// Status with its English cause) becomes a message: screens, boxes and batch runs use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kardo::base {

// In the system's Portuguese (code page 850): `headline` (what was not done; may be empty),
// then what happened to which table or index and what to do about it, and last, between
// brackets, the engine's own detail for support. An OK status gives the headline alone.
std::vector<std::string> explain(std::string_view headline, const Status& st);

// The table, index or memo file a failure's message names ("IMP0919.DBF"), upper-cased and
// without its folder; "" when it names none (a refusal told in the system's own words).
std::string table_named(const std::string& message);

}  // namespace kardo::base
