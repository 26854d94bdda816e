// The official program's files: the input read as a declaration (.DEC), a receipt (.REC) and a
// carnê-leão export, and each file that reads converted in memory as every import option does.
#include <cstdint>
#include <string>

#include "decl/declaration.h"
#include "import/convert.h"
#include "import/official_file.h"
#include "support.h"

namespace {

using namespace kardo;

// Each call starts from a fresh declaration, so no option sees another's results; the static
// BatchAnswers is shared across calls and inputs.
void convert(const import::OfficialFile& file, int option, const import::OfficialFile* receipt) {
  static fuzz::BatchAnswers op;
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = "12345678909";
  import::ConvertInput in;
  in.option = option;
  in.year_class = import::year_class_of(file.header, option);
  // Every occupation lookup returns a fixed text and every nature lookup returns an empty one.
  in.occupation = [](const std::string&) { return std::string("OCUPACAO"); };
  in.nature = [](const std::string&) { return std::string(); };
  in.dollar_rate = base::Decimal(4);
  in.receipt_file = receipt;
  import::ConvertResult r = import::FAZCONV(file, d, in, op);
  // A successful conversion is checked with value_that_does_not_fit; a failed one has its reason
  // read.
  if (r.ok()) (void)import::value_that_does_not_fit(d);
  else (void)r.why();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes are parsed three ways; a receipt that fails to parse only has its message read.
  auto receipt = import::parse_official_file(bytes, "F.REC", import::FileKind::RECEIPT);
  if (!receipt) (void)receipt.status().message();
  if (auto dec = import::parse_official_file(bytes, "F.DEC", import::FileKind::DECLARATION)) {
    for (int option : {import::FULL, import::GAINS_ONLY, import::RURAL_ONLY, import::DRAFT, import::INDIVIDUALS})
      convert(*dec, option, nullptr);
    // The RECEIPTS option gets the parsed receipt, or nullptr when it did not parse.
    convert(*dec, import::RECEIPTS, receipt ? &*receipt : nullptr);
  }
  if (auto leao = import::parse_official_file(bytes, "F.TXT", import::FileKind::CARNE_LEAO))
    convert(*leao, import::CARNE_LEAO, nullptr);
  return 0;
}
