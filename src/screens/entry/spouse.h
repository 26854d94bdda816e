// The spouse's figures brought from the spouse's own declaration (BUSCA_CONJU) and the
// warning before they are typed by hand (PRENC_MANU).
#pragma once

#include <string>

#include "screens/decl/screens.h"

namespace kardo::entry {

struct SpouseSearch {
  enum Outcome {
    FOUND,      // the figures were copied into the spouse values
    NO_MODEL,   // found, but that declaration has no model yet: the values are 0
    NOT_FOUND,  // in no folder searched
    MARK_KEPT,  // the other declaration keeps the search mark: this one's is cleared
  };
  Outcome outcome = NOT_FOUND;
  std::string folder;  // where the spouse was found
};

// Looks the spouse (CPFCONJU) up in this taxpayer's folder, then in the folder remembered in
// DIRCONJU, then in a folder the operator chooses from the folder list; copies base (I13_20), tax paid (I13_35), exempt (I13_44), exclusive (I13_45),
// suspended (EXGSUSP) into I13_1C … I13_5C and remembers the folder. When the spouse's record
// is marked to search too, the operator chooses which mark stays; clearing the other one
// writes its register under a record lock, and a declaration open on another terminal is
// left as it is, with a warning.
SpouseSearch BUSCA_CONJU(decl::ScreenContext& c, decl::OpenDeclaration& o);

// The spouse's result I9_2: base + exempt + exclusive + suspended − tax paid.
void SOMA_CONJ(decl::Vars& v);

// The warning shown when the spouse's figures are to be typed by hand.
void PRENC_MANU(ui::Ui& ui);

}  // namespace kardo::entry
