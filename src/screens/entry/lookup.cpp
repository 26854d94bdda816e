// Look-ups in the reference tables of the data folder and their pick lists.
#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "browse/lists.h"
#include "store/abertura.h"
#include "xbase/keyexpr.h"

namespace kardo::entry {

using namespace base::literals;

namespace {

// Opens the slot's table with ABERTURA while keeping the caller's current table, seeks key in the
// given order, and returns each requested field trimmed, or "" for a field the table lacks.
// Failing to open, set the order or find the key gives nullopt.
template <class Key>
std::optional<std::map<std::string, std::string>> find_row(store::Session& s, int slot, int order, const Key& key,
                                                           const std::vector<std::string>& fields) {
  const int was = s.current;
  if (!store::ABERTURA(s, slot)) return std::nullopt;
  s.current = was;
  xbase::Table* t = s.table(slot);
  if (!t) return std::nullopt;
  // The municipality index is not opened with its table: it is built the first time it is used.
  if (order > t->index_count()) {
    (void)store::use_on_demand_index(s, slot);
    // Restored again because building the index may change the current table.
    s.current = was;
  }
  if (!t->set_order(order)) return std::nullopt;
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
  // Upper-cased as the index keys are (ASCII letters only), so "São Paulo" meets its key.
  const std::string k(xbase::key_upper(base::RTRIM(key)));
  // A blank key returns nullopt without opening the table.
  if (k.empty()) return std::nullopt;
  if (auto row = find_row(s, slot, order, k, fields)) return row;
  // Typed in capitals ("SÃO PAULO"): the accented letters as the table keeps them, small.
  std::string small = k;
  for (char& ch : small)
    if (static_cast<unsigned char>(ch) >= 0x80) ch = static_cast<char>(base::cp850_lower(static_cast<unsigned char>(ch)));
  // Without bytes of 0x80 or above the second search would repeat the first, so it is skipped.
  if (small == k) return std::nullopt;
  return find_row(s, slot, order, small, fields);
}

// Numeric keys are sought as given, with no case folding.
std::optional<std::map<std::string, std::string>> lookup_row(store::Session& s, int slot, int order, base::Decimal key,
                                                             const std::vector<std::string>& fields) {
  return find_row(s, slot, order, key, fields);
}

std::optional<std::map<std::string, std::string>> pick(decl::ScreenContext& c, std::string_view asking,
                                                       std::string_view editing) {
  return browse::GERAL(c.ui, c.s, c.lookup, asking, editing);
}

// The code is trimmed and upper-cased before the test; "EX" passes only when abroad_too is set.
bool valid_state(std::string_view uf, bool abroad_too) {
  static const char* states[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                 "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  const std::string u(base::UPPER(base::ALLTRIM(uf)));
  if (abroad_too && u == "EX") return true;
  return std::find(std::begin(states), std::end(states), u) != std::end(states);
}

// A blank field passes and a known name is kept as typed; otherwise the pick list opens and the
// choice is written back padded to the field's width. Closing the list without a NOMELOGRA value
// refuses the field.
bool street_type_lookup(decl::ScreenContext& c, ui::Field& f) {
  if (base::ALLTRIM(f.text).empty()) return true;
  if (lookup_row(c.s, 65, 1, f.text, {"NOMELOGRA"})) return true;
  auto chosen = pick(c, "M->TIPOEND");
  if (!chosen || !chosen->count("NOMELOGRA")) return false;
  f.text = base::PADR((*chosen)["NOMELOGRA"], size_t(f.width));
  return true;
}

bool code_lookup(decl::ScreenContext& c, ui::Field& f, int slot, int order, const char* code_field,
                 const char* name_field, std::string_view asking, std::string* name) {
  const std::string code(base::ALLTRIM(f.text));
  if (code.empty()) return true;
  // The code is left-padded with zeros to the field's width to meet the stored key, so "7" in a
  // 3-wide field seeks "007".
  auto row = lookup_row(c.s, slot, order, base::PADL(code, size_t(f.width), '0'), {code_field, name_field});
  if (!row) {
    auto chosen = pick(c, asking);
    if (!chosen || !chosen->count(code_field)) return false;
    row = chosen;
  }
  f.text = base::PADR((*row)[code_field], size_t(f.width));
  // The name goes back only when the caller passes somewhere to hold it.
  if (name) *name = (*row)[name_field];
  return true;
}

}  // namespace kardo::entry
