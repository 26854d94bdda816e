// DBF header and records: the input is a table file, opened read-only as another program left
// it; every record is walked and every field read, memo fields included.
#include <cstdint>
#include <string>

#include "support.h"
#include "xbase/table.h"

namespace {

using namespace kardo;

void read_fields(xbase::Table& t) {
  for (size_t i = 0; i < t.fields().size(); ++i) {
    int f = int(i);
    (void)t.raw(f);
    (void)t.text(f);
    switch (t.fields()[i].type) {
      case 'N': (void)t.number(f); break;
      case 'D': (void)t.date(f); break;
      case 'L': (void)t.logical(f); break;
      case 'M': (void)t.memo(f); break;
      default: break;
    }
  }
}

// A memo file beside the input, so a table with memo fields opens and its memos are read
// (blocks 1 to 4 hold text); with KARDO_FUZZ_SEEDS the table that made it is a seed.
bool make_memo_file() {
  const std::string path = fuzz::scratch() + "/M.DBF";
  auto t = xbase::Table::create(xbase::Env::posix(), path,
                                {{"NOME", 'C', 8, 0}, {"VALOR", 'N', 9, 2}, {"DIA", 'D', 8, 0}, {"OK", 'L', 1, 0},
                                 {"TEXTO", 'M', 10, 0}});
  if (!t) throw std::runtime_error(t.status().message());
  xbase::Table& table = **t;
  for (int i = 0; i < 3; ++i) {
    table.append_blank();
    table.set_text(0, "N" + std::to_string(i));
    table.set_number(1, base::Decimal(i * 1000 - 1));
    table.set_date(2, base::Date(2018, 12, 31 - i));
    table.set_logical(3, i % 2);
    table.set_memo(4, std::string(size_t(300 * i + 5), char('a' + i)));
    table.commit();
  }
  table.close();
  fuzz::write_seed("memos.dbf", fuzz::read_file(path));
  std::filesystem::rename(fuzz::scratch() + "/M.DBT", fuzz::scratch() + "/T.DBT");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool memo_file = make_memo_file();
  (void)memo_file;
  const std::string path = fuzz::scratch() + "/T.DBF";
  fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::SHARED, true);
  if (!t) return 0;
  xbase::Table& table = **t;
  (void)table.health();
  (void)table.last_update();
  table.set_show_deleted(true);
  int walked = 0;
  for (base::Status st = table.go_top(); st && !table.eof() && walked < 5000; st = table.skip(), ++walked) {
    (void)table.deleted();
    read_fields(table);
  }
  // Backwards from the end, and straight to a few record numbers, as browsing does.
  walked = 0;
  for (base::Status st = table.go_bottom(); st && !table.bof() && walked < 50; st = table.skip(-1), ++walked)
    read_fields(table);
  for (uint32_t r : {1u, 2u, table.record_count(), table.record_count() + 1})
    if (table.go_to(r) && !table.eof()) read_fields(table);
  return 0;
}
