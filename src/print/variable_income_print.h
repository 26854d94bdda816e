// The variable-income printout (kind 7, "Renda variável", page 7): the monthly statements of
// stock-exchange operations (common and day trade side by side, one block a month) and of
// real-estate funds (one block a quarter) of the holder and then of each dependant, as the
// variable-income engine (tax/renvar.h) stored them in IMP07 (TIPO_BEM 4). Nothing is
// computed here. Each statement starts on a new page, every page with the declaration's page
// header.
#pragma once

#include <string>
#include <string_view>

#include "decl/declaration.h"
#include "print/report.h"
#include "print/run.h"

namespace kardo::print {

// The printed labels: lines 1–28 of the operations statement, 1–10 of the funds statement.
std::string_view vi_operations_label(int line);
std::string_view vi_funds_label(int line);

// GRV_IMP: every statement of the declaration's holder and dependants (family records with a
// code below 98 and a CPF, in their order). A person without rows of a statement gets no
// printout of it.
void GRV_IMP(Report& r, const decl::Declaration& d);

// The variable-income kind of the print run (QUEIMP 7).
KindPrinter variable_income_kind();

}  // namespace kardo::print
