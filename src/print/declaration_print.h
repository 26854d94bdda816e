// The declaration printout (FOLHA, pages 1–5 and 17) in its two layouts: 1 the tax
// authority's order and wording ("IRenda modo Receita"), 2 the office's own ("IRenda modo
// TREL"). It reads the loaded declaration and the figures the tax engines computed for it
// (summary lines, exempt and exclusive lines, the cash-flow check); it computes no tax of its
// own.
//
// Pages: 1 identification, dependants, income from companies and carnê-leão; 2 exempt and
// exclusive income with their sources, suspended and accumulated income, payments; 3 assets
// and debts, spouse and estate; 4 the summary with the balance or the short wealth block;
// 5 the cash-flow check ("malha fina"); 17 income from individuals and cash-book expenses.
//
// Options of the run (FAZIMP's questions): `payments` "N1-N2" (page choice "Pagamentos/
// Isentos": only the payments of those codes; "all": the exempt and exclusive income too),
// `assets` "N1-N2" (page choice "Bens e Dívidas": only assets of those codes),
// `pj-without-value` S (layout 2: sources from companies printed even without values), `pf`
// 1 income, 2 cash-book expenses, 3 both (page 17).
#pragma once

#include "print/run.h"

namespace kardo::print {

// The printout of kind DECL_RECEITA (layout 1) or DECL_TREL (layout 2).
KindPrinter declaration_kind(int queimp);

// CABEC_PAG(0): the page header of the declaration printout (name, CPF, the kind of return,
// the years) on rows 0–4 of the page; QLIN is then 5. Other printouts start their pages with it.
void declaration_page_header(Report& r, const decl::Vars& v);

}  // namespace kardo::print
