// Carnê-leão lists (<CPF>Leao.txt), each list that reads applied to a declaration in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "decl/declaration.h"
#include "import/plain_files.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kardo;
  import::LeaoList list = import::LE_LEAO(std::string_view(reinterpret_cast<const char*>(data), size));
  if (list.refusal.empty()) {
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    std::vector<std::string> repeated;
    import::apply_leao(list, d, &repeated);
    import::apply_leao(list, d, &repeated);  // the second time every line is a repeat
  }
  return 0;
}
