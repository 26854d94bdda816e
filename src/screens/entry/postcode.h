// BUSCA_CEP: the address of a postcode when a CEP field is left, through comms/postcode.h: the
// web service of the office's URL_CEP, else the data folder's postcode directory (TABCEP,
// shipped empty, the office fills it); a postcode neither has leaves the address as typed, and
// the operator is told so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comms/postcode.h"
#include "screens/decl/screens.h"
#include "store/municipality.h"

namespace kardo::entry {

using PostcodeAddress = comms::PostcodeAddress;

// The directory's row for postcode `cep` (its eight digits; punctuation ignored). nullopt when
// the CEP is not eight digits, the directory cannot be opened or lacks it.
std::optional<PostcodeAddress> find_postcode(store::Session& s, std::string_view cep);

// BUSCA_CEP: the address of `cep` for the form being filled, with the operator's messages:
// nothing when the look-up is switched off for the run (the session's `LBUSCACEP`) or by the office (VER_ATUAL "N"), or
// the field is empty;
// "CEP incompleto!" for fewer than eight digits; a postcode for a whole town says so and gives
// state and city only; a district found that differs from `district` (when one is typed) is
// taken only if the operator agrees ("N" keeps `district`). The message line says whether the
// web or the table answered; a failed connection to the web is said once a run. A postcode the directory lacks: the message line
// says the address stays as typed (the first time in a run also in a box). An empty directory
// (as shipped) is said once in the run on the message line, never in a box. nullopt: fill
// nothing.
std::optional<PostcodeAddress> BUSCA_CEP(decl::ScreenContext& c, std::string_view cep, std::string_view district);

// A municipality typed in a field with state `uf` (the forms', the asset details window's):
// found by name and state without regard to accents or case, else chosen from the pick list
// `asking` ("M->MUNICIPIO", "MUNICIMO") opened on the nearest name of the state. nullopt on Esc
// (the cursor stays in the field).
std::optional<store::Municipality> town_lookup(decl::ScreenContext& c, std::string_view name, std::string_view uf,
                                               std::string_view asking);

}  // namespace kardo::entry
