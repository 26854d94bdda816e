// Pieces the forms of this folder share.
#pragma once

#include "screens/entry/form.h"
#include "ui/field.h"

namespace kardo::entry {

// What Alt+U does on the field being edited: the monthly values window (its total into the
// field), the reais/dollar converter (a sale value; the month whose rate converts), or only
// the advice to open the monthly dollar converter with Ctrl+Enter first.
struct AltU {
  enum Kind { MONTHS, CONVERTER, CTRL_ENTER_FIRST } kind = MONTHS;
  int month = 12;  // the converter's month
};

// The keys the open declaration binds on every form: Alt+W saves, Alt+H stops the work clock,
// Alt+S opens the calculator (its result goes into the field being edited when there is one),
// Alt+K the calculator, Alt+U on a number field at least 10 wide opens what `alt_u` says
// (refused elsewhere). True when the key was handled.
bool declaration_key(decl::ScreenContext& c, decl::OpenDeclaration& o, int key, ui::Reader* reader, AltU alt_u = {});

// A key that ended a form read which opens the top bar (Alt + a menu letter), Alt+F or Alt+T:
// the choice goes through MENUCOMUM. True when the form must end: TECLAMUDA (another form was
// chosen) or LSAI (the declaration is left).
bool menu_key(decl::ScreenContext& c, decl::OpenDeclaration& o, int key);

// The options every form reads with: the declaration's keys, and F-keys, PgUp/PgDn,
// Tab/Shift+Tab and Alt combinations end the read.
ui::Reader::Options form_options();

// Reads the fields of a form until a key leaves it; the menu keys are handled here.
int read_fields(FormRun& run, int start = 0);

// Waits for a key on a form without fields (a display-only list, a form not built yet), the
// declaration's keys and the clock handled; the key that leaves.
int wait_form_key(decl::ScreenContext& c, decl::OpenDeclaration& o);

// Moves the rural activity to `location` ("S" Brazil, "N" abroad) through decl::MUDA_ATV: the
// loaded location's rows stored, the new one's loaded and recomputed. A failure is shown and
// leaves ATV_BRASIL as the declaration now holds it; false then.
bool switch_rural_location(decl::ScreenContext& c, decl::OpenDeclaration& o, std::string_view location);

// The forms, each drawn and read.
int form_identification(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);  // 6
int form_computation(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);     // 7
int form_exempt(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);          // 3 (31, 32)
int form_small5(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);          // 5 (56, 57, 58)
int form_office(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);          // 11
// The forms over the monthly engines (monthly_forms.h): 2, 9, 10, 12 … 17.
int form_grid_host(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);       // 1, 4, 5, 22, 23

// The form definitions, for the tests and the benchmarks.
const FormDef& identification_form();
const FormDef& exempt_form();
const FormDef& exclusive_form();
const FormDef& office_form();
const FormDef& computation_form(bool simplified);

}  // namespace kardo::entry

#include <map>
#include <optional>

namespace kardo::entry {

// A row of reference table `slot` found by `key` in `order` (exact match, the key padded and
// upper-cased as the index stores it; accented capitals also tried small; an index built on
// demand is built): the values of `fields`, trimmed. nullopt when the table
// cannot be opened or has no such row.
std::optional<std::map<std::string, std::string>> lookup_row(store::Session& s, int slot, int order, std::string_view key,
                                                             const std::vector<std::string>& fields);
// The pick list of an asking field ("M->BANCO"); the values Enter hands back, nullopt on Esc.
std::optional<std::map<std::string, std::string>> pick(decl::ScreenContext& c, std::string_view asking,
                                                       std::string_view editing = {});
// The same for a numeric key.
std::optional<std::map<std::string, std::string>> lookup_row(store::Session& s, int slot, int order, base::Decimal key,
                                                             const std::vector<std::string>& fields);
// One of the 27 state codes, or "EX" when `abroad_too`.
bool valid_state(std::string_view uf, bool abroad_too);

// A street type ("RUA", "AV"…): blank, or found in the street-type table, or chosen from its
// pick list (Esc keeps the cursor in the field).
bool street_type_lookup(decl::ScreenContext& c, ui::Field& f);

// A code looked up in reference table `slot` (order `order`, the code padded with zeros to the
// field's width); not found: its pick list `asking`. The field takes the code; `name`, when
// given, the row's `name_field`. Blank passes; Esc on the list keeps the cursor in the field.
bool code_lookup(decl::ScreenContext& c, ui::Field& f, int slot, int order, const char* code_field,
                 const char* name_field, std::string_view asking, std::string* name = nullptr);

}  // namespace kardo::entry

namespace kardo::entry {
// The direct ECA donation dialog (option 44); the key that leaves it.
int ECA_DIALOG(decl::ScreenContext& c, decl::OpenDeclaration& o);
// The totals box of form 1.
void paint_income_totals(decl::ScreenContext& c, decl::OpenDeclaration& o);
// The forms of option 56, 57 and 58; what leaving 57 or 58 still lacks (empty: nothing).
const FormDef& spouse_form();
const FormDef& estate_form();
const FormDef& departure_form();
std::vector<std::string> leaving_problem(decl::OpenDeclaration& o, int option);
}  // namespace kardo::entry
