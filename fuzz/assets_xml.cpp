// Asset lists as XML, each list that reads applied to a declaration in memory.
#include <cstdint>
#include <string>

#include "decl/declaration.h"
#include "import/plain_files.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kardo;
  import::AssetList list = import::LE_XML(std::string_view(reinterpret_cast<const char*>(data), size), "12345678909");
  if (list.refusal.empty()) {
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    import::apply_assets(list, d, import::PlainKind::ASSETS_XML);
  }
  return 0;
}
