// Asset lists as text (tab-separated, properties only and all assets), each list that reads
// applied to a declaration in memory.
#include <cstdint>
#include <string>

#include "decl/declaration.h"
#include "import/plain_files.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kardo;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int mode : {1, 2}) {
    import::AssetList list = import::LE_TXT(bytes, "12345678909", mode);
    if (!list.refusal.empty()) continue;
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    import::apply_assets(list, d, mode == 1 ? import::PlainKind::ASSETS_TXT_PROPERTIES : import::PlainKind::ASSETS_TXT_ALL);
  }
  return 0;
}
