#include "shell/version.h"

#include "base/year.h"

namespace kardo::shell {
std::string version_text() { return "Kardo IRPF 2019 (ano-base 2018) " + std::string(base::VERSAO); }
}  // namespace kardo::shell
