#include "store/municipality.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"

namespace kardo::store {

namespace {

constexpr int kTabmuni = 64, kTabMuni2 = 94;

std::string state_of(std::string_view uf) { return base::UPPER(base::ALLTRIM(uf)); }

std::string row_key(std::string_view name, std::string_view uf) { return municipality_key(name) + '|' + state_of(uf); }

// The rows of one list, read in record order; a table without the fields adds nothing.
base::Status read_list(Session& s, int slot, std::vector<Municipality>& out) {
  const int was = s.current;
  base::Status st = ABERTURA(s, slot);
  s.current = was;
  if (!st) return st;
  xbase::Table& t = *s.table(slot);
  const int fn = t.field_index("NOMEMUNI"), fu = t.field_index("UNIFED"), fc = t.field_index("NROMUNI");
  if (fn < 0 || fu < 0 || fc < 0) return {};
  const int order = t.order();
  const uint32_t at = t.recno();
  for (uint32_t r = 1; r <= t.record_count(); ++r) {
    if (!t.go_to(r) || t.deleted()) continue;
    Municipality m;
    m.name = std::string(base::RTRIM(t.raw(fn)));
    m.uf = state_of(t.raw(fu));
    // The code has four digits, leading zeros kept, whether the list stores it as text or number.
    m.code = t.fields()[size_t(fc)].type == 'N' ? base::STRZERO(t.number(fc), 4) : std::string(base::ALLTRIM(t.raw(fc)));
    m.slot = slot;
    m.recno = r;
    if (!m.name.empty()) out.push_back(std::move(m));
  }
  // The table is left in the order and on the row it was, for a list the caller shows next.
  t.set_order(order);
  t.go_to(at);
  return {};
}

}  // namespace

std::string municipality_key(std::string_view name) {
  const std::string plain = base::cp850_to_ascii(name);
  std::string out;
  bool blank = false;
  for (char c : plain) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

Municipalities::Municipalities(std::vector<Municipality> rows) {
  rows_.reserve(rows.size());
  for (Municipality& m : rows) rows_.push_back({row_key(m.name, m.uf), std::move(m)});
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
    return a.key != b.key ? a.key < b.key : a.m.slot < b.m.slot;
  });
}

base::Result<Municipalities> Municipalities::load(Session& s) {
  std::vector<Municipality> rows;
  if (base::Status st = read_list(s, kTabmuni, rows); !st) return st;
  read_list(s, kTabMuni2, rows);  // the second list is optional
  return Municipalities(std::move(rows));
}

std::optional<Municipality> Municipalities::find(std::string_view name, std::string_view uf) const {
  if (municipality_key(name).empty()) return std::nullopt;
  const std::string key = row_key(name, uf);
  auto it = std::lower_bound(rows_.begin(), rows_.end(), key, [](const Row& r, const std::string& k) { return r.key < k; });
  if (it == rows_.end() || it->key != key) return std::nullopt;
  return it->m;
}

std::optional<Municipality> Municipalities::nearest(std::string_view name, std::string_view uf) const {
  const std::string state = state_of(uf), wanted = municipality_key(name);
  const Row* best = nullptr;
  const Row* last = nullptr;
  for (const Row& r : rows_) {
    if (r.m.uf != state || r.m.slot != kTabmuni) continue;
    last = &r;
    if (!best && municipality_key(r.m.name) >= wanted) best = &r;
  }
  if (best) return best->m;
  if (last) return last->m;
  return std::nullopt;
}

}  // namespace kardo::store
