#pragma once
#include <string>

namespace kardo::shell {
// Program name and version as `kardo --version` prints them.
std::string version_text();
}  // namespace kardo::shell
