// Form 8: the capital gains of the open declaration, one kind and one holder at a time.
//
// The form is the list of the gains of the kind chosen in the top bar (options 81–84 the
// holder's, 85–88 the dependants'); Enter opens the gain under the cursor, Insert starts a
// new one, Del or Ctrl+G deletes one, Esc leaves. A gain is edited field by field; every
// accepted field reruns the gain's computation and repaints the figures on the right. The
// lots of the cost (or the share and currency movements) and the months of an instalment
// sale are edited in their grids when the gain is saved with its last field.
#pragma once

#include <string>
#include <vector>

#include "screens/decl/screens.h"
#include "gains/gains.h"

namespace kardo::entry {

// The form of option o.OPCIR_1 (81–88): the list, and the gains it opens.
int form_gains(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);

// GANHO3: edits a gain of kind `kind` (1, 2, 3 or 5) of the holder (`dependant` false) or of
// a dependant; mode 0 creates one, mode 1 edits the gain numbered `number`. `abroad` picks
// movable goods abroad (kind 2). On return the totals have been carried into the declaration.
void GANHO3(decl::ScreenContext& c, decl::OpenDeclaration& o, int kind, bool dependant, bool abroad, int mode,
            int number = 0);

// The smallest gain number from 1 up that no gain of the declaration uses.
int free_gain_number(const decl::Declaration& d);

// The description of a gain as it is stored: leading and trailing blanks dropped, punctuation
// removed, leading digits dropped, at most fifteen words, padded to 150 characters.
std::string clean_description(std::string_view text);

// A buyer's CPF (11 digits) or CNPJ (14 digits) typed without punctuation, punctuated; any
// other text as typed.
std::string punctuate_buyer(std::string_view text);

// The day of an instalment received in `month` of the base year: 0 (none) or a day the month has.
bool valid_instalment_day(int month, int day);

// The four rows of the deferral panel (net sale; deferred from the year before; received in the
// year; deferred to the next year), each a value and its tax.
struct DeferralRow {
  std::string label;
  base::Decimal value, tax;
};
std::vector<DeferralRow> deferral_panel(const gains::Gain& g);

}  // namespace kardo::entry
