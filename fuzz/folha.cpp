// folha.txt, the payroll statements received in bulk: parsed whole, and each good statement
// applied to a declaration in memory as the transfer does.
#include <cstdint>
#include <string>

#include "decl/declaration.h"
#include "import/folha.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kardo;
  import::FolhaParse parsed = import::parse_folha(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)import::load_box_lines(parsed);
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  for (const import::Statement& st : parsed.statements) import::GRAVA_VALOR(st, d);
  return 0;
}
