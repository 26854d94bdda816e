// Last year's tables as the conversion reads them: a valid last-year folder (made in code, the
// same in every process) in which the input replaces one table, chosen by the input's first
// byte; the folder is opened, listed, and every listed taxpayer read.
#include <cstdint>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/xtext.h"
#include "base/year.h"
#include "import/last_year_fixture.h"
#include "import/previous_year.h"
#include "support.h"

namespace {

using namespace kardo;

constexpr int kTables[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 20};

struct Folder {
  std::string path;
  std::vector<std::string> files, bytes;  // of each table of kTables, as written
};

// Two full clients and a plain one; with KARDO_FUZZ_SEEDS each table is written as a seed
// (its choosing byte, then the file).
Folder make_folder() {
  Folder f;
  f.path = fuzz::scratch() + "/last";
  import::testing::LastYearTables t;
  t.full("12345678909", "Maria da Silva");
  t.taxpayer("98765432100", "Joao Souza");
  t.full("11144477735", "Ana Pereira");
  t.write(f.path);
  for (size_t i = 0; i < std::size(kTables); ++i) {
    f.files.push_back(f.path + "/IMP" + base::STRZERO(base::Decimal(kTables[i]), 2) + std::string(base::CANOANTER) +
                      ".DBF");
    f.bytes.push_back(fuzz::read_file(f.files.back()));
    fuzz::write_seed("table" + std::to_string(kTables[i]), std::string(1, char(i)) + f.bytes.back());
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder = make_folder();
  if (size == 0) return 0;
  const size_t chosen = data[0] % std::size(kTables);
  fuzz::write_file(folder.files[chosen], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (auto opened = import::LastYearFolder::open(xbase::Env::posix(), folder.path)) {
    if (auto listed = (*opened)->listing()) {
      int read = 0;
      for (const import::ListedTaxpayer& l : *listed) {
        if (++read > 20) break;
        import::LastYear year;
        (void)(*opened)->read(l.cpf, year);
      }
    }
  }
  fuzz::write_file(folder.files[chosen], folder.bytes[chosen]);
  return 0;
}
