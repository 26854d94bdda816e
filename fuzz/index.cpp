// The export index shared with the official program (iddeclaracoes.xml), parsed as every
// export and the rebuild read it.
#include <cstdint>
#include <string>

#include "export/index.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kardo;
  auto parsed = exporter::parse_index(std::string(reinterpret_cast<const char*>(data), size));
  if (parsed)
    for (const exporter::IndexItem& item : parsed->items) (void)item.cpf();
  else
    (void)parsed.status().message();
  return 0;
}
