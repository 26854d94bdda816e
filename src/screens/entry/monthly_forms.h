// The forms of the monthly and annexed parts of the return: the carnê-leão (form 2, options 21
// and 22), the variable-income statements (form 9), the wealth balance (form 10) and the rural
// annex (forms 12 to 17). Each is drawn (`read` false) or drawn and read; the key that left it
// goes to the form loop.
#pragma once

#include <optional>
#include <string>

#include "screens/decl/screens.h"

namespace kardo::entry {

int form_leao(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);     // 2
int form_renvar(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);   // 9
int form_balance(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);  // 10
int form_rural(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);    // 12 … 17

// The balance form's definition (form 10), for the tests.
struct FormDef;
const FormDef& balance_form();

// The list of the dependants (codes below 98) under `title`: the CPF chosen, nullopt when the
// operator left the list without choosing.
std::optional<std::string> choose_dependant(decl::ScreenContext& c, decl::OpenDeclaration& o, std::string_view title);

}  // namespace kardo::entry
