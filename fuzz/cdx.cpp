// CDX pages and key expressions: a fixed small table (made in code, the same in every process)
// and the input as its index file; the index is attached, walked both ways and searched.
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"
#include "xbase/table.h"

namespace {

using namespace kardo;

const std::vector<xbase::FieldDef>& fields() {
  static const std::vector<xbase::FieldDef> f = {
      {"CPF", 'C', 11, 0}, {"ITEM", 'N', 4, 0}, {"VALOR", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"NOME", 'C', 20, 0}};
  return f;
}

// The table T.DBF with 40 records (every 7th deleted); with KARDO_FUZZ_SEEDS, an index file of
// each kind of key is written as a seed.
std::string make_table() {
  const std::string path = fuzz::scratch() + "/T.DBF";
  auto t = xbase::Table::create(xbase::Env::posix(), path, fields());
  if (!t) throw std::runtime_error(t.status().message());
  xbase::Table& table = **t;
  for (int i = 0; i < 40; ++i) {
    table.append_blank();
    table.set_text(0, std::to_string(10000000000LL + (i * 7919) % 40 * 1000003));
    table.set_number(1, base::Decimal(i % 5));
    table.set_number(2, base::Decimal::parse(std::to_string((i * 37) % 23 - 11) + "." + std::to_string(i % 4 * 25)).value());
    table.set_date(3, i % 9 ? base::Date(2018, 1 + i % 12, 1 + i % 28) : base::Date());
    table.set_text(4, std::string(size_t(1 + i % 3), char(i % 2 ? 'a' + i % 26 : 'A' + i % 26)) + "\x80z");
    table.commit();
    if (i % 7 == 6) table.delete_record();
  }
  if (fuzz::seed_folder()) {
    const char* keys[] = {"CPF", "UPPER(NOME)", "VALOR", "DATA", "CPF+STR(ITEM,4)", "CPF+DTOS(DATA)",
                          "SUBSTR(NOME,2,3)+LEFT(CPF,4)", "STRZERO(ITEM,3)+RIGHT(CPF,2)", "YEAR(DATA)"};
    int n = 0;
    for (const char* key : keys) {
      const std::string cdx = fuzz::scratch() + "/S" + std::to_string(n) + ".CDX";
      if (!table.create_index(cdx, key, "S" + std::to_string(n))) throw std::runtime_error(key);
      table.flush();
      fuzz::write_seed("index" + std::to_string(n++) + ".cdx", fuzz::read_file(cdx));
    }
  }
  table.close();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table_path = make_table();
  const std::string cdx = fuzz::scratch() + "/X.CDX";
  fuzz::write_file(cdx, std::string_view(reinterpret_cast<const char*>(data), size));
  // Exclusive (still read-only): a shared open reads an index that looks damaged again for
  // half a second, in case another process is half-way through writing it.
  auto t = xbase::Table::open(xbase::Env::posix(), table_path, xbase::Share::EXCLUSIVE, true);
  if (!t) throw std::runtime_error("the fixed table does not open: " + t.status().message());
  xbase::Table& table = **t;
  if (!table.attach_index(cdx)) return 0;
  (void)table.index_expression(1);
  if (!table.set_order(1)) return 0;
  int walked = 0;
  for (base::Status st = table.go_top(); st && !table.eof() && walked < 200; st = table.skip(), ++walked)
    (void)table.current_key(1);
  walked = 0;
  for (base::Status st = table.go_bottom(); st && !table.bof() && walked < 200; st = table.skip(-1), ++walked) {
  }
  table.set_show_deleted(true);
  for (const char* key : {"", "1", "10000000000", "A", "zz", "\xff"}) (void)table.seek(std::string_view(key), true);
  (void)table.seek(base::Decimal(0), false);
  (void)table.seek(base::Decimal(-3), true);
  (void)table.seek(base::Date(2018, 6, 1), true);
  return 0;
}
