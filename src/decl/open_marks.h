// Who has a declaration open.
//
// NUSUAT of the register names the last terminal to open the declaration. Beside it the
// declaration folder keeps one entry per terminal that has it open (ABERTA<cpf>.TXT, one
// terminal number a line in the order they opened it, written whole under the register
// record's lock), an entry being stale once that terminal's program has stopped (its mark
// DIRET<tt> not held). Opening (INIC_VAR) adds this terminal last; a closing save or leaving
// without saving (clear_open_mark) takes it out, an intermediate save keeps it; NUSUAT is
// cleared only when no live entry remains, and otherwise names the last live one. A folder
// whose list for a declaration was never written (before the list was kept) starts from
// NUSUAT alone.
#pragma once

#include <string>
#include <vector>

#include "store/session.h"

namespace kardo::decl {

// The terminals other than this one that have the declaration of `cpf` open, the last to open
// it last: the live entries, or, in a folder without a list for it, NUSUAT when it names
// another terminal.
std::vector<std::string> open_elsewhere(store::Session& s, const std::string& cpf);

}  // namespace kardo::decl
