// Look-ups in the reference tables of the data folder and their pick lists.
#include <algorithm>

#include "base/xtext.h"
#include "entry/internal.h"
#include "browse/lists.h"
#include "store/abertura.h"

namespace kardo::entry {

namespace {

template <class Key>
std::optional<std::map<std::string, std::string>> find_row(store::Session& s, int slot, int order, const Key& key,
                                                           const std::vector<std::string>& fields) {
  const int was = s.current;
  if (!store::ABERTURA(s, slot)) return std::nullopt;
  s.current = was;
  xbase::Table* t = s.table(slot);
  if (!t || !t->set_order(order)) return std::nullopt;
  if (!t->seek(key) || !t->found()) return std::nullopt;
  std::map<std::string, std::string> row;
  for (const std::string& f : fields) {
    const int i = t->field_index(f);
    row[f] = i >= 0 ? std::string(base::ALLTRIM(t->text(i))) : std::string();
  }
  return row;
}

}  // namespace

std::optional<std::map<std::string, std::string>> lookup_row(store::Session& s, int slot, int order, std::string_view key,
                                                             const std::vector<std::string>& fields) {
  const std::string k(base::UPPER(base::RTRIM(key)));
  if (k.empty()) return std::nullopt;
  return find_row(s, slot, order, k, fields);
}

std::optional<std::map<std::string, std::string>> lookup_row(store::Session& s, int slot, int order, base::Decimal key,
                                                             const std::vector<std::string>& fields) {
  return find_row(s, slot, order, key, fields);
}

std::optional<std::map<std::string, std::string>> pick(decl::ScreenContext& c, std::string_view asking,
                                                       std::string_view editing) {
  return browse::GERAL(c.ui, c.s, c.lookup, asking, editing);
}

bool valid_state(std::string_view uf, bool abroad_too) {
  static const char* states[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                 "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  const std::string u(base::UPPER(base::ALLTRIM(uf)));
  if (abroad_too && u == "EX") return true;
  return std::find(std::begin(states), std::end(states), u) != std::end(states);
}

}  // namespace kardo::entry
