// The declaration grids: every repeating part of an open declaration (income lines,
// dependants, alimony recipients, heirs, payments, assets, debts, notes, losses, heirs' shares,
// property instalments) edited in a grid of the browse engine (browse/grid.h). A grid is a
// configuration chosen by its number; the rows are the open declaration's rows, each stored
// value written into its record at once, so the declaration's saves (Alt W, automatic,
// closing) carry it.
//
// Grid numbers: 1 holder's income (income kind and holder/dependant flag from the presets
// I1_1 / I1_11 of the open declaration: "J"/"S" grid 1, "J"/"N" grid 2 — EDITA picks 2 or 20
// from the presets too), 2 dependants' income, 20 accumulated income (RRA, "A"), 3 the family
// list (option OPCIR_1 41 dependants, 42 alimony recipients, 45 heirs), 4 payments,
// 5 / 8 / 22 assets (22: assets only, 8: zoom with the description first), 6 / 9 / 23 debts,
// 11 notes, 13 losses to carry, 21 heirs' shares of an asset, 27 property instalments.
#pragma once

#include <functional>

#include "screens/decl/screens.h"
#include "term/screen.h"

namespace kardo::entry {

// EDITA: runs grid `grid` of the open declaration in its window until a key leaves it, and
// returns that key (Esc, Tab, Shift+Tab, F1 … F12, Alt+F2, Alt+F3, Alt+F7, Alt+Z, Alt+X or an
// Alt+letter of the top bar), for the form loop to act on as if pressed on the form. Leaving
// recomputes the declaration's totals. A grid number that does not exist answers
// "Função não disponível nesta versão." and returns Esc.
//
// `in_form`: the grid is hosted by a form that draws the frame and its option's title (forms 1,
// 4, 5, 22, 23); the grid then draws no frame of its own and fills the inside of the form's
// frame (`hosted_window`), so the title shows once. `changed`, when given, runs after every
// value stored and every line inserted, deleted or changed by a key (form 1 repaints its
// totals box).
int EDITA(decl::ScreenContext& c, decl::OpenDeclaration& o, int grid, bool in_form = false,
          const std::function<void()>& changed = {});

// MOSTRA: paints grid `grid` in its window without entering it (a form shows its grid
// before the operator moves into it).
void MOSTRA(decl::ScreenContext& c, decl::OpenDeclaration& o, int grid, bool in_form = false);

// The grid of a form's option code (OPCIR_1): 11 → 1, 12 and 14 → 20, 13 → 2, 41/42/45 → 3,
// 43 → 4, 51 → 5, 52 → 22 (assets only), 53 → 23 (debts only), 54 → 8, 55 → 9, 62 → 11;
// 0 for an option without a grid.
int grid_of_option(int option);

// The window (frame included) each grid is drawn in; a form draws its own texts around it.
term::Rect grid_window(int grid);
// Where a grid hosted by a form is drawn: inside the form's frame (rows from 2, columns 1–78),
// down to the bottom of the grid's own window.
term::Rect hosted_window(int grid);

}  // namespace kardo::entry
