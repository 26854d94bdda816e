// The taxes and refunds of the folder's register corrected by the SELIC interest (the taxpayer
// selection's F5): each register row with a tax to pay or a refund (IMPPGRE) gets its quota or
// refund and the corrected figure, written into the work table IMPCORRIG for the list.
#pragma once

#include "base/decimal.h"
#include "base/status.h"
#include "store/session.h"

namespace kardo::darf {

// The corrected figure of one register row: a refund (IMPPGRE < 0) corrected whole, a tax
// per quota; `percent` is the SELIC interest from April of the filing year to this month.
struct Corrected {
  base::Decimal IMPOSTO, RESTITU, CORRIGI;
};
Corrected correct(base::Decimal IMPPGRE, base::Decimal QTD_QUOTA, base::Decimal percent);

// IMPCORRIG (slot 44, opened exclusively by the caller) emptied and filled from the register
// of the current folder in name order, one row per taxpayer with a tax or a refund. The
// register's order is left as it was.
base::Status fill_corrected_taxes(store::Session& s, base::Decimal percent);

}  // namespace kardo::darf
