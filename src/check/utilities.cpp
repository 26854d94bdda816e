/*
 * Headless table fixes of the utilities menu. Each routine opens one table through ABERTURA, walks
 * it with go_top and skip, changes rows under a record lock or appends under the append lock, and
 * returns the count its message shows. walk_folder_table is the loop shared by the two field
 * resets. The first status that is not OK ends a routine and is returned, and rows already changed
 * stay changed.
 */
#include "check/utilities.h"

#include <algorithm>
#include <functional>

#include "base/xtext.h"
#include "store/abertura.h"
#include "store/catalog.h"
#include "store/municipality.h"

namespace kardo::check {

namespace {

// Every row of table `n` changed by `change` under its record lock; the rows it changed.
base::Result<int> walk_folder_table(store::Session& s, int n, const std::function<base::Result<bool>(xbase::Table&)>& change) {
  if (base::Status o = store::ABERTURA(s, n); !o) return o;
  // The lock is taken on the session's current slot, so slot n is made current before the walk.
  s.current = n;
  xbase::Table& t = *s.table(n);
  int count = 0;
  for (base::Status st = t.go_top(); !t.eof(); st = t.skip()) {
    if (!st) return st;
    if (base::Status l = store::REC_LOCK(s, 5); !l) return l;
    base::Result<bool> changed = change(t);
    // The row is unlocked before either result is checked, so a failed change never leaves it
    // held. A failure of `change` is reported ahead of an unlock failure.
    base::Status u = t.unlock();
    if (!changed) return changed.status();
    if (!u) return u;
    if (*changed) ++count;
  }
  return count;
}

}  // namespace

base::Result<int> remove_one_cent_amounts(store::Session& s) {
  const base::Decimal cent = base::Decimal::of(1, 2);
  static const store::imp02::Field fields[] = {store::imp02::I1_4, store::imp02::I1_15, store::imp02::I1_16,
                                               store::imp02::I1_17, store::imp02::I1_18, store::imp02::I1_32,
                                               store::imp02::I1_33, store::imp02::I1_37, store::imp02::I1_38};
  return walk_folder_table(s, 2, [&](xbase::Table& t) -> base::Result<bool> {
    bool changed = false;
    for (store::imp02::Field f : fields) {
      // A field this table lacks has index -1 and is passed over. A row with several one-cent
      // fields is still counted once.
      int i = t.field_index(store::imp02::kFields[f].name);
      if (i >= 0 && t.number(i) == cent) {
        if (base::Status w = t.set_number(i, 0); !w) return w;
        changed = true;
      }
    }
    return changed;
  });
}

base::Result<int> mark_phone_sending(store::Session& s, bool send) {
  return walk_folder_table(s, 1, [&](xbase::Table& t) -> base::Result<bool> {
    int i = t.field_index("NOVREG");
    // Without a NOVREG field no row is written and the result is 0. Otherwise every row counts,
    // even one whose switch already had that value.
    if (i < 0) return false;
    if (base::Status w = t.set_logical(i, send); !w) return w;
    return true;
  });
}

base::Result<int> remove_repeated_cnpjs(store::Session& s) {
  if (base::Status o = store::ABERTURA(s, 77, true); !o) return o;
  xbase::Table& t = *s.table(77);
  // The first pack drops rows already marked deleted. I7_5 is then used as a done-mark and cleared
  // on every row in record order.
  if (base::Status p = t.pack(); !p) return p;
  const int fc = t.field_index("CNPJ"), fm = t.field_index("I7_5");
  if (base::Status o = t.set_order(0); !o) return o;
  for (base::Status st = t.go_top(); !t.eof(); st = t.skip()) {
    if (!st) return st;
    if (base::Status w = t.set_number(fm, 0); !w) return w;
    if (base::Status c = t.commit(); !c) return c;
  }
  int removed = 0;
  // Each pass takes the first row whose mark is still 0, marks it 1 and deletes every later row
  // with exactly the same stored CNPJ text. The earliest row of each CNPJ is kept: with CNPJs A,
  // B, A, A, rows 1 and 2 remain. The loop ends when no unmarked row is found.
  for (;;) {
    uint32_t first = 0;
    for (base::Status st = t.go_top(); st && !t.eof(); st = t.skip())
      if (t.number(fm).is_zero()) { first = t.recno(); break; }
    if (first == 0) break;
    if (base::Status g = t.go_to(first); !g) return g;
    const std::string cnpj = t.text(fc);
    if (base::Status w = t.set_number(fm, 1); !w) return w;
    if (base::Status c = t.commit(); !c) return c;
    for (base::Status st = t.skip(); st && !t.eof(); st = t.skip())
      if (t.text(fc) == cnpj) {
        if (base::Status d = t.delete_record(); !d) return d;
        ++removed;
      }
  }
  // The second pack removes the deleted rows from the file before the slot is closed.
  if (base::Status p = t.pack(); !p) return p;
  s.close_slot(77);
  return removed;
}

namespace {

std::string digits_of(std::string_view s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

std::string punctuated_cnpj(const std::string& d) {
  if (d.size() != 14) return d;
  // For example, 12345678000195 becomes 12.345.678/0001-95, which is 18 characters. Any other
  // length comes back unchanged.
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}

// Appends a row to the table in `slot` with these texts, under the append lock.
base::Status append_texts(store::Session& s, int slot, const std::vector<std::pair<std::string, std::string>>& values) {
  s.current = slot;
  xbase::Table& t = *s.table(slot);
  if (base::Status a = store::ADD_REC(s, 5); !a) return a;
  base::Status st;
  for (const auto& [field, value] : values)
    if (st) st = t.set_text(t.field_index(field), value);
  base::Status u = t.unlock();
  return st ? u : st;
}

}  // namespace

base::Result<int> banks_from_auxfon(store::Session& s) {
  if (base::Status o = store::ABERTURA(s, 77); !o) return o;
  if (base::Status o = store::ABERTURA(s, 74); !o) return o;
  xbase::Table& banks = *s.table(77);
  xbase::Table& fon = *s.table(74);
  banks.set_order(1);
  int added = 0;
  // AUXFON is read whole before anything is appended. Rows whose CGCCPF does not have 14 digits
  // are left out, and names are cut to 30 characters.
  std::vector<std::pair<std::string, std::string>> found;
  const int fn = fon.field_index("NOME"), fc = fon.field_index("CGCCPF");
  for (base::Status st = fon.go_top(); st && !fon.eof(); st = fon.skip()) {
    std::string d = digits_of(fon.text(fc));
    if (d.size() == 14) found.emplace_back(std::string(base::RTRIM(fon.text(fn))).substr(0, 30), d);
  }
  for (const auto& [name, cnpj] : found) {
    const int cf = banks.field_index("CNPJ");
    bool there = false;
    // The comparison is by digits alone, so a punctuated CNPJ matches a bare one. Rows appended
    // for earlier entries are in the scanned table.
    for (base::Status st = banks.go_top(); st && !banks.eof() && !there; st = banks.skip())
      there = digits_of(banks.text(cf)) == cnpj;
    if (there) continue;
    if (base::Status a = append_texts(s, 77, {{"NOME", name}, {"CNPJ", cnpj}}); !a) return a;
    ++added;
  }
  return added;
}

base::Result<int> banks_to_auxfon(store::Session& s) {
  if (base::Status o = store::ABERTURA(s, 77); !o) return o;
  if (base::Status o = store::ABERTURA(s, 74); !o) return o;
  xbase::Table& banks = *s.table(77);
  xbase::Table& fon = *s.table(74);
  std::vector<std::pair<std::string, std::string>> list;
  const int bn = banks.field_index("NOME"), bc = banks.field_index("CNPJ");
  for (base::Status st = banks.go_top(); st && !banks.eof(); st = banks.skip())
    list.emplace_back(std::string(base::RTRIM(banks.text(bn))), punctuated_cnpj(digits_of(banks.text(bc))));
  int added = 0;
  const int fc = fon.field_index("CGCCPF");
  for (const auto& [name, cnpj] : list) {
    // Only a 14-digit CNPJ punctuates to 18 characters. The match below is against AUXFON's
    // trimmed text, so a row there holding the same CNPJ unpunctuated does not match.
    if (cnpj.size() != 18) continue;
    bool there = false;
    for (base::Status st = fon.go_top(); st && !fon.eof() && !there; st = fon.skip())
      there = base::RTRIM(fon.text(fc)) == cnpj;
    if (there) continue;
    if (base::Status a = append_texts(s, 74, {{"NOME", name}, {"CGCCPF", cnpj}}); !a) return a;
    ++added;
  }
  return added;
}

base::Result<CityFill> fill_city_codes(store::Session& s) {
  if (base::Status o = store::ABERTURA(s, 4); !o) return o;
  auto towns = store::Municipalities::load(s);
  if (!towns) return towns.status();
  xbase::Table& assets = *s.table(4);
  const int fm = assets.field_index("MUNICIMO"), fu = assets.field_index("UFIMO"), fcod = assets.field_index("CODMIMO"),
            fcpf = assets.field_index("CPF");
  CityFill fill;
  std::vector<std::string> cpfs;
  for (base::Status st = assets.go_top(); !assets.eof(); st = assets.skip()) {
    if (!st) return st;
    std::string town(base::RTRIM(assets.text(fm))), state(base::RTRIM(assets.text(fu)));
    // Rows lacking a municipality or a state get no lookup. A town that is not found leaves its
    // row unchanged and uncounted.
    if (town.empty() || state.empty()) continue;
    auto found = towns->find(town, state);
    if (!found) continue;
    // Set again for each row because the lock acts on the current slot.
    s.current = 4;
    if (base::Status l = store::REC_LOCK(s, 5); !l) return l;
    base::Status w = assets.set_text(fcod, found->code);
    base::Status u = assets.unlock();
    if (!w) return w;
    if (!u) return u;
    ++fill.items;
    std::string cpf = assets.text(fcpf);
    // Taxpayers are counted once each by their stored CPF text, even when their rows are not
    // adjacent.
    if (std::find(cpfs.begin(), cpfs.end(), cpf) == cpfs.end()) cpfs.push_back(cpf);
  }
  fill.taxpayers = int(cpfs.size());
  return fill;
}

}  // namespace kardo::check
