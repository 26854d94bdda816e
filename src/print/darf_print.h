// DARF printing (FAZ_DARF / IMPRDARF): the slips of one taxpayer, filled by darf/slip.h (or
// edited in the DARF window), written into the print file on one of three papers:
//   1 plain paper: the whole 78-column form drawn with characters, two copies to a page;
//   2 continuous forms: only the values, exactly NRO_VIAS copies;
//   3 pre-printed forms: only the values, shifted down by the operator's offset.
// Every DARF starts on a new page (a form feed), so a pair of plain copies always shares one
// sheet whatever the lines per page.
#pragma once

#include <string>
#include <vector>

#include "base/date.h"
#include "darf/slip.h"
#include "print/report.h"
#include "print/run.h"

namespace kardo::print {

enum DarfPaper : int { PLAIN = 1, CONTINUOUS = 2, PRE_PRINTED = 3 };

struct DarfPrintOptions {
  int paper = PLAIN;      // QUEMOD
  int copies = 1;         // NRO_VIAS
  int offset = 0;         // pre-printed forms: lines the operator shifts the values down
  bool future = false;    // CDARFUTU: interest and total on quota DARFs paid ahead
};

// Copies of each DARF: at least 2 on plain and pre-printed paper, exactly NRO_VIAS on
// continuous forms.
int darf_copies(int paper, int copies);

// FAZ_DARF: prints the slips in order. Slips whose principal is 0 print nothing and are not
// counted. Returns the number of DARFs printed (not copies).
int FAZ_DARF(Report& report, const std::vector<darf::Slip>& slips, const DarfPrintOptions& options);

// The figures one printed DARF shows, after the rules on quota DARFs: whether the interest and
// the total are printed, the validity date and the two note lines (35 characters each).
struct DarfFace {
  bool show_interest = true;
  bool show_total = true;
  base::Date valid_until;
  std::string note1, note2;
  bool small = false;  // total below 10.00: the two "do not pay" notes
};
// `position`: 1 for the first DARF printed in the run, 2 for the second…; `first_paid`: the
// payment date of the first DARF.
DarfFace darf_face(const darf::Slip& slip, int position, base::Date first_paid, bool future);

// The DARF kind of the print run (QUEIMP 5). The FAZIMP answers come from the run's options:
// `darf` the kind of slip 1–5 (1), `quotas` "N1-N2" (1), `months` "M1-M2" (1-12), `future`
// S|N (N), `paid` dd/mm/yyyy (today; kinds 2–5 the last business day of this month), `offset`
// 0–99 lines (0); the paper is the run's QUEMOD and the copies its NRO_VIAS. A taxpayer paying
// the quotas by automatic debit gets no DARF; one with nothing to pay of the kind prints
// nothing.
KindPrinter darf_kind();

}  // namespace kardo::print
