// The office reports (QUEIMP 9, 11–15): lists and forms about the office's clients, written
// from the register of the folder and the office's tables, never from a loaded declaration.
// Each walks the register itself once per run (print/run.h `FolderWalk`):
//
//   9  special notes (ANOTE_ESP): each taxpayer's notes of IMP11 under a header block;
//   11 values to charge (FAZ_PRECO, TOTALDEC): working time, size and fees per taxpayer, the
//      totals at each page end and the averages over the declarations made;
//   12 the register (IMPR_CAD): address labels (CAD_ETI, sheet 1) or a list (sheet 2: summary
//      CAD_SIMPL or complete CAD_COMPL, header CABEC_CAD, totals), in one of six orders
//      through a temporary index of this terminal in its work folder, with the status and tax
//      filters;
//   13 income statements (FAZ_COMPROV): one page per FOLHAPG statement of the taxpayer;
//   14 disc labels (FAZ_ETI, GERETI), models 1–4 by sheet;
//   15 the usage report from USOLOG (CABEC_RELAT, LIN_RELAT).
//
// The FAZIMP answers come from the run's options (absent ones print the most):
//   `status`  "all" or "N1-N2" (notes, register): the status range kept;
//   `order`   1 CPF, 2 name, 3 status, 4 birth month, 5 tax, 6 fee charged (register; 1);
//   `months`  "M" or "M1-M2" (register order 4): only people born in those months;
//   `tax`     1 any, 2 exempt, 3 refund, 4 tax to pay (register; 1);
//   `register` summary|complete (register list, orders 1–3; complete);
//   `labels`  "M,T,L,P": left margin, top offset, lines per label (≥ 5), lines per page (≥ 5)
//             of labels on the "NAO DOS" printer (register and disc labels 1–2; otherwise
//             0,0 and the model's height on 60 lines); `condensed` S|N: register labels on
//             that printer in condensed pitch (other printers always);
//   `responsible` the person signing the income statements;
//   `user`    the operator whose work the usage report lists (all when absent or "").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "print/run.h"
#include "store/session.h"

namespace kardo::print {

// The options of an office report checked before its run: INVALID naming the option and what
// it takes ("order: a number 1-6").
base::Status check_office_options(const RunSettings& r);

// The kinds, registered in built_kinds().
KindPrinter notes_kind();
KindPrinter fees_kind();
KindPrinter register_kind();
KindPrinter income_statement_kind();
KindPrinter disc_labels_kind();
KindPrinter usage_kind();

// The register's orders and filters as the run's options give them.
enum RegisterOrder : int { BY_CPF = 1, BY_NAME = 2, BY_STATUS = 3, BY_BIRTH_MONTH = 4, BY_TAX = 5, BY_FEE = 6 };
enum TaxFilter : int { ANY_TAX = 1, EXEMPT = 2, REFUND = 3, TAX_DUE = 4 };
// The key of the temporary index of each order.
std::string register_order_key(int order);
// Whether a register entry passes the status range (none: all) and the tax filter.
struct StatusRange {
  int first = 1, last = 99;
};
bool passes_filters(int status, base::Decimal IMPPGRE, std::optional<StatusRange> range, int tax);
// The temporary index of the register in the terminal's work folder: IMPCAD<tt>.CDX.
std::string register_index_path(const store::Session& s);

// Income statements need FOLHAPG in the data folder; the error box when it is missing.
bool income_statements_exist(const store::Session& s);
std::vector<std::string> income_statements_missing_lines();

// "Não houve contribuinte nas condições escolhidas"
std::string nobody_message();

}  // namespace kardo::print
