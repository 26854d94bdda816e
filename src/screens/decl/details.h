// The windows the taxpayer selection opens on a register record: its details (F6), its
// pending errors (F11) and the taxes and refunds corrected by the SELIC rates (F5).
#pragma once

#include <string>

#include "base/date.h"
#include "screens/decl/screens.h"
#include "store/catalog_records.h"

namespace kardo::decl {

// Age counted to 31 December of the base year: years = base year − birth year, months =
// 12 − birth month.
struct Age {
  int years = 0, months = 0;
};
Age age_at_year_end(base::Date birth);
// The birthday notice of a birth date seen on `today`: "Faz Aniversário Hoje  ", "Faz
// Aniversário Amanha", within 2 … 5 days of the same month "Aniversário no Domingo" … ; ""
// otherwise.
std::string birthday_notice(base::Date birth, base::Date today);

// The details window of a register record; any key closes it.
void show_details(ScreenContext& c, const store::imp09::Record& r);
// The details of the record the register (slot 9) is on, or of `cpf` when given.
void show_details(ScreenContext& c, const std::string& cpf = {});

// The taxpayer's rows of IMP11 of the current folder, in error-code order; nothing shown (the
// messages tell) when there are none or IMP11 cannot be opened.
void show_pending_errors(ScreenContext& c, const std::string& cpf);

// F5: fills IMPCORRIG from the register of the current folder and shows it.
void corrected_taxes(ScreenContext& c);

}  // namespace kardo::decl
