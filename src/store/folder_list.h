// The terminal's folder list (DIRET<tt>, slot 50, held open as the terminal's mark): the
// declaration folders a job over "every folder" walks.
#pragma once

#include <string>
#include <vector>

#include "store/session.h"

namespace kardo::store {

// The current declaration folder first, then every other folder of the list that exists,
// each once, without the final separator.
std::vector<std::string> listed_folders(Session& s);

}  // namespace kardo::store
