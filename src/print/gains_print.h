// The capital gains statement (IMPGANHO / IMPRGAN, page 6 "Ganho de capital"): for each sale
// of the declaration the asset and the operation, the answers that decide the exemptions, the
// buyers, the cost and the gain step by step, the tax of a cash sale, the gain over the rate
// bands, the instalments received and the consolidation. Every figure is one the gains engine
// (gains/gains.h) stored in the gain and its lots, or one of its own functions (the bands,
// the monthly rate, the deferral panel); the statement stores nothing.
//
// Pages are of 60 lines whatever the run's lines per page (TESTA_QUEBRA): a block that does
// not fit ends the page with a divider, and the next starts with the title (IMP_TITULO) and
// the column header of a table in progress. The lot list breaks after line 57, the instalments
// after line 58.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "decl/declaration.h"
#include "gains/gains.h"
#include "print/report.h"
#include "print/run.h"

namespace kardo::print {

// What IMPRGAN prints a gain with besides the gain itself.
struct GainContext {
  std::string name;                                     // the taxpayer's name (code page 850)
  std::vector<const gains::Lot*> lots;                  // the gain's lots, in their order
  std::function<std::string(std::string_view)> country; // NOMPAIS of a country code
};

// IMPRGAN: one gain's statement, from a new page.
void IMPRGAN(Report& report, const gains::Gain& g, const GainContext& context);

// The gains IMPGANHO prints for a choice (1 real estate, 2 movable goods, 3 shareholdings,
// 4 foreign currency, 5 all kinds) and a gain number (0: every gain of the choice), in number
// order; variable-income rows never.
std::vector<const gains::Gain*> chosen_gains(const decl::Declaration& d, int choice, int number);

// The statements of `gains` of the taxpayer of `j`, each from a new page. `announce`: each
// gain's number on the message line ("Imprimindo o Ganho de Capital nro 01"), as after a whole
// declaration.
void print_gains(PageJob& j, const std::vector<const gains::Gain*>& gains, bool announce = false);

// The gains kind of the print run (QUEIMP 6). Option `gains` "C" or "C,NN": the choice 1–5 and
// the gain number (0 every gain); without it every gain of every kind is printed. Each gain
// starts on a page of its own.
KindPrinter gains_kind();

}  // namespace kardo::print
