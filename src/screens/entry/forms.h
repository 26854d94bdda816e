// The declaration's forms: the screen loop GIRO and the forms it shows.
//
// GIRO runs from the form (TELA) and option (OPCIR_1) the top bar chose until the operator
// leaves the forms: each form is drawn (MTELA), read (GTELA), and the key that ended it chooses
// the next form (next_form). A top-bar choice made inside a form (TECLAMUDA) goes to the form
// chosen. Form-changing keys act the same whether a form's fields or a grid has the cursor.
#pragma once

#include "screens/decl/screens.h"

namespace kardo::entry {

// The next form and option after form `tela` (option `opcao`) was left with `key`; tela 0
// leaves the loop. `first_change` is PVEZ: the first change of a taxpayer registered now;
// `rural` is TEMRURAL = "S"; `rural_abroad` skips rural form 13.
struct Next {
  int tela = 0;
  int opcao = 0;
  friend bool operator==(const Next&, const Next&) = default;
};
Next next_form(int tela, int opcao, int key, bool first_change, bool rural, bool rural_abroad);

// A form of the loop: draws form o.TELA (option o.OPCIR_1) and, when `read`, reads it until a
// key leaves it and returns that key (0 when only drawn). A form registers itself with one line
// {number, runner} in the table of gtela.cpp; see README.md.
using FormRunner = int (*)(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read);

// The screen loop: plug it in as ScreenContext::giro.
void GIRO(decl::ScreenContext& c, decl::OpenDeclaration& o);

// Draws form o.TELA (option o.OPCIR_1) without reading it.
void MTELA(decl::ScreenContext& c, decl::OpenDeclaration& o);
// Reads form o.TELA; the key that ended it.
int GTELA(decl::ScreenContext& c, decl::OpenDeclaration& o);

}  // namespace kardo::entry
