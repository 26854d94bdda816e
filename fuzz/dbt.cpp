// DBT memos: a fixed table with a memo field (made in code, the same in every process) and the
// input as its memo file; every record's memo is read.
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"
#include "xbase/table.h"

namespace {

using namespace kardo;

// T.DBF with memos of several lengths (some empty, some spanning blocks, one with CR LF); its
// memo file as written is the seed under KARDO_FUZZ_SEEDS.
std::string make_table() {
  const std::string path = fuzz::scratch() + "/T.DBF";
  auto t = xbase::Table::create(xbase::Env::posix(), path, {{"NOME", 'C', 10, 0}, {"TEXTO", 'M', 10, 0}});
  if (!t) throw std::runtime_error(t.status().message());
  xbase::Table& table = **t;
  const size_t lengths[] = {5, 0, 511, 512, 1500, 1, 0, 40};
  int i = 0;
  for (size_t n : lengths) {
    table.append_blank();
    table.set_text(0, "R" + std::to_string(i++));
    std::string text(n, 'x');
    if (n > 4) text.replace(2, 2, "\r\n");
    if (n) table.set_memo(1, text);
    table.commit();
  }
  table.close();
  fuzz::write_seed("memos.dbt", fuzz::read_file(fuzz::scratch() + "/T.DBT"));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table_path = make_table();
  fuzz::write_file(fuzz::scratch() + "/T.DBT", std::string_view(reinterpret_cast<const char*>(data), size));
  auto t = xbase::Table::open(xbase::Env::posix(), table_path, xbase::Share::SHARED, true);
  if (!t) return 0;
  xbase::Table& table = **t;
  for (base::Status st = table.go_top(); st && !table.eof(); st = table.skip()) (void)table.memo(1);
  return 0;
}
