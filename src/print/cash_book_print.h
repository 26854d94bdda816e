// The printed cash books (kinds 10 "Livro caixa Normal" and 4 "Livro caixa Rural"): one line
// per dated entry in date order with the month totals, the month and accumulated balances, an
// optional page per month struck through below its last line, and, when the whole year is
// printed, the opening and closing terms. The rural book may be followed by a summary page of
// all months.
//
// Run options (`--option`, checked before the run by `check_cash_book_options`):
//   months   "all" (default), "M" (one month: always a page per month) or "M1-M2"
//   page     "yes": a new page for each month (default "no")
//   balance  "yes": the balance brought forward when the first month is after January
//   summary  "yes": the rural summary page after each rural book
#pragma once

#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "print/report.h"
#include "print/run.h"

namespace kardo::print {

struct CashBookOptions {
  int QUEMES = 1;                     // 1 all months, 2 one month, 3 a range
  int MES_INIC = 1, MES_FINAL = 12;
  bool AVANCA_PAG = false;            // a new page for each month
  bool CALC_SALD = false;             // the balance brought forward
  bool IMPR_RESU = false;             // the rural summary page
};
// The options of a run, with the rules of the month choice applied (one month: a page per
// month; from January: no balance brought forward). INVALID names the option that is wrong.
base::Result<CashBookOptions> cash_book_options(const RunSettings& r);
base::Status check_cash_book_options(const RunSettings& r);

// One line of a book. `text` is code page 850; `amount` is positive.
struct CashEntry {
  base::Date date;
  std::string text;
  base::Decimal amount;
  bool expense = false;
};

// The normal book's entries: the income lines "F" and "L" of the holder and the dependants, in
// the stored order (the book sorts them); nothing unless the carnê-leão is kept by dated entries.
std::vector<CashEntry> normal_book_entries(const decl::Declaration& d);
// The rural book's entries of location `atv` ("S" Brazil, "N" abroad), each amount times the
// participation of its property; nothing when the location's record holds only month totals.
std::vector<CashEntry> rural_book_entries(const decl::Declaration& d, const std::string& atv);

// LIVRO_CX: the book of `entries` (undated ones skipped) for the taxpayer whose register
// variables `who` holds. Nothing is printed when `entries` is empty.
void LIVRO_CX(Report& r, const decl::Vars& who, std::vector<CashEntry> entries, const CashBookOptions& o,
              bool rural);

// LIVRO_CAIXA(report): the book of kind 10 or 4 for the taxpayer of `j`; the rural book for
// Brazil and then abroad, each followed by its summary page when asked.
base::Status LIVRO_CAIXA(PageJob& j, int report);

KindPrinter cash_book_kind(int report);

}  // namespace kardo::print
