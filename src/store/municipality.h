// The one municipality look-up of the system: forms, the asset details window, the postcode
// fill, imports and the export all find a municipality here, by name and state.
//
// The list is TABMUNI (slot 64) and, for names it lacks, TAB_MUNI (slot 94). A name is matched
// without regard to accents, letter case, punctuation or repeated blanks, so "SAO PAULO" typed,
// or stored by an official file, finds "São Paulo". Matching needs the whole list in memory:
// load it once per screen action or per job, never per taxpayer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::store {

struct Municipality {
  std::string name;  // as listed (code page 850), trailing blanks cut
  std::string uf;    // state
  std::string code;  // NROMUNI
  int slot = 0;      // 64 or 94
  uint32_t recno = 0;
};

// A name as the look-up compares it: code page 850 letters without their accents, upper case,
// anything but letters and digits read as a blank, blanks squeezed and trimmed.
std::string municipality_key(std::string_view name);

class Municipalities {
 public:
  // Reads TABMUNI and TAB_MUNI of the session's data folder (a list that is missing or cannot be
  // read adds nothing; the failure of TABMUNI is returned).
  static base::Result<Municipalities> load(Session& s);
  // Built from rows, for the callers that already hold them.
  explicit Municipalities(std::vector<Municipality> rows = {});

  // The municipality of `name` in state `uf` (TABMUNI first); nullopt when neither list has it
  // or the name is blank.
  std::optional<Municipality> find(std::string_view name, std::string_view uf) const;
  // Where a pick list should open for `name` in `uf`: the state's TABMUNI row whose name comes
  // first at or after it in the compared order (the state's last row when none does, the
  // state's first for a blank name); nullopt when the state has no row.
  std::optional<Municipality> nearest(std::string_view name, std::string_view uf) const;
  size_t size() const { return rows_.size(); }

 private:
  struct Row {
    std::string key;  // municipality_key(name) + '|' + UF
    Municipality m;
  };
  std::vector<Row> rows_;  // sorted by key, TABMUNI before TAB_MUNI within equal keys
};

}  // namespace kardo::store
