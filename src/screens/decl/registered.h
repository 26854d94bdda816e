// The taxpayer of a command that acts on one registered declaration (61, sending it).
#pragma once

#include <optional>

#include "screens/decl/screens.h"

namespace kardo::decl {

// The selection window's CPF entry (a name, the register lists) as for opening a declaration;
// a CPF in no listed folder is said ("O contribuinte não foi localizado…") and nothing is
// chosen, never another taxpayer. The folder that holds the taxpayer becomes the current one.
std::optional<Found> choose_registered(ScreenContext& c);

}  // namespace kardo::decl
