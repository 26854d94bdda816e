// Variable income: the monthly statements of stock-exchange operations (common and day trade,
// 28 lines) and of real-estate funds (10 lines) of the holder and each dependant, stored as
// rows of IMP07 (TIPO_BEM 4, BEM_NRO 0, RVAR_NRO the line, DAY_TRADE the statement: "1"
// common, "2" day trade, "3" funds, CPF_DEPE the person, REC_MES01 … REC_MES12 the months),
// and the declaration fields summed from every stored statement.
//
// The lines above 17 of the operations statements are shared: the common statement shows the
// day-trade tax (line 19) and the day-trade statement the common tax (line 18), so line 20 and
// what follows are the person's whole month.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "decl/declaration.h"

namespace kardo::tax {

// One statement as form 9 shows it: cell[line][month], lines 1 … 28 (10 for funds), months
// 1 … 12; index 0 is unused. Every cell holds two decimals, as its text shows it.
struct RvStatement {
  char kind = '1';     // DAY_TRADE: '1' common, '2' day trade, '3' funds
  std::string person;  // CPF_DEPE: blank for the holder
  base::Decimal cell[29][13];

  int lines() const { return kind == '3' ? 10 : 28; }
  bool funds() const { return kind == '3'; }
};

// The line labels, exactly as the statement shows them (code page 850).
std::string_view RV_LABEL(char kind, int line);

// ZER_RENVAR: an empty statement of `kind`.
RvStatement ZER_RENVAR(char kind, const std::string& person = "");
// PRENCHE_MAT: the statement of `kind` of `person` loaded from the stored rows, recomputed.
RvStatement PRENCHE_MAT(const decl::Declaration& d, char kind, const std::string& person);
// SOMA_RENVAR: the computed lines of every month: monthly result, losses carried month to
// month, tax base, tax at 15 % (common) or 20 % (day trade and funds), withholding carried
// forward, tax to pay.
void SOMA_RENVAR(RvStatement& s);
// Whether a cell may be typed: empty when it may, otherwise the refusal's text; `stay` (line
// 19) is a cell the cursor does not enter, refused silently.
std::optional<std::string> RV_ENTERABLE(const RvStatement& s, int line, int month, bool* stay = nullptr);
// Types a value into a cell (when enterable) and recomputes; false when refused.
bool RV_TYPE(RvStatement& s, int line, int month, base::Decimal value);
// GRAVA_RV: stores the statement into the declaration's IMP07 rows of its person and kind.
void GRAVA_RV(decl::Declaration& d, const RvStatement& s);
// Every stored statement loaded, recomputed and stored again, as leaving form 9 would store it:
// statements kept as typed lines only (an import, an older version) get their computed lines.
void RECALC_RV(decl::Declaration& d);
// CALC_GRV: I4_03, I3_20, I13_47, PREJRVA and LUCRRVA from every stored statement. The tax
// withheld under Law 11.033 (line 24) is not added to I13_47: the capital-gains totals carry it
// in I13_48, and the cash-flow check counts lines 46, 47 and 48 once each.
void CALC_GRV(decl::Declaration& d);

}  // namespace kardo::tax
