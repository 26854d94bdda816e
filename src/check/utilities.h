// The table fixes of the utilities menu (main menu 37 to 40), headless: each walks one table of
// the current folder or the data folder and returns the count the closing message shows. Rows
// are changed under their record lock, so other terminals may keep working.
#pragma once

#include "base/status.h"
#include "store/session.h"

namespace kardo::check {

// 37: the one-cent amounts of the income lines (IMP02) set to zero; the lines changed.
base::Result<int> remove_one_cent_amounts(store::Session& s);
// 38: the NOVREG switch of every row of IMP01 set on (`send`) or off; the rows written.
base::Result<int> mark_phone_sending(store::Session& s, bool send);
// 39, 2: the bank list packed and each CNPJ kept once; the rows removed.
base::Result<int> remove_repeated_cnpjs(store::Session& s);
// 39, 3: AUXFON's 14-digit CNPJs missing from the bank list added to it; 39, 4: the bank
// list's CNPJs (punctuated) missing from AUXFON added there. The count added.
base::Result<int> banks_from_auxfon(store::Session& s);
base::Result<int> banks_to_auxfon(store::Session& s);
// 40, 2: the municipality code of every asset row with a municipality and a state, from
// TABMUNI and then TAB_MUNI; the rows filled and the taxpayers they belong to.
struct CityFill {
  int items = 0, taxpayers = 0;
};
base::Result<CityFill> fill_city_codes(store::Session& s);

}  // namespace kardo::check
