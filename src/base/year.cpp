#include "base/year.h"

namespace kardo::base {

// The build passes the project's version (CMake), so "Sobre", `--version` and the version
// check all name the same one.
const std::string_view VERSAO = KARDO_VERSION;

}  // namespace kardo::base
