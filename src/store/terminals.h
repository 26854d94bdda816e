// The terminals running on a data folder, told by their marks.
#pragma once

#include <string>

#include "store/session.h"

namespace kardo::store {

// Whether the program of terminal `nn` is running on this data folder: its mark DIRET<nn> is
// held (by another process, or by this session when `nn` is its own number).
bool terminal_running(Session& s, const std::string& nn);

}  // namespace kardo::store
