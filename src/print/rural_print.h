// The rural activity printout (kind 3, "Atividade Rural"): for each location with a rural
// record, page 1 (FAZ_RURAL1: properties, receipts and expenses, the result computation and
// the information for the next year) and page 2 (FAZ_RURAL2: herd movement, assets and debts
// of the activity). The figures are the ones the rural engine (tax/rural.h) stored in the
// location's rows; the printout only lays them out, except the herd's final stock.
//
// Pitch: the wide tables are condensed; a pitch switch is written as the first byte of the
// line that follows it (a divider, or column 0 of a title printed at column 1).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "print/report.h"
#include "print/run.h"

namespace kardo::print {

// One location's rows, as FAZ_RURAL1 and FAZ_RURAL2 print them.
struct RuralLocation {
  bool abroad = false;                               // ATV_BRASIL "N"
  const store::imp15::Record* totals = nullptr;      // none: the location prints nothing
  std::vector<const store::imp16::Record*> properties;
  std::vector<const store::imp17::Record*> assets;
  std::vector<const store::imp18::Record*> debts;
};
// The rows of location `atv` ("S" Brazil, "N" abroad) held by `d`.
RuralLocation rural_location(const decl::Declaration& d, const std::string& atv);

struct RuralHeader {
  std::string name;  // NOMECONTR (code page 850)
  std::string cpf;   // digits
  std::function<std::string(std::string_view)> country;  // NOMPAIS of a country code
};

// The page header CABECPAG(kind): kind 0 where the position is (a new page already begun),
// kinds 1–4 after a blank row on a new page, with the heading of the table they continue
// (1 properties, 2 receipts abroad, 3 assets, 4 debts).
void CABECPAG(Report& r, const RuralHeader& h, const RuralLocation& loc, int kind);

// IMPRECDEC: the month table of receipts and expenses with their totals, as the rural
// printout and the cash books print it.
void IMPRECDEC(Report& r, const std::array<base::Decimal, 12>& receipts,
               const std::array<base::Decimal, 12>& expenses, base::Decimal total_receipts,
               base::Decimal total_expenses);

// Page 1 and page 2 of a location, each from a new page; nothing for a location without its
// rural record.
void FAZ_RURAL1(Report& r, const RuralHeader& h, const RuralLocation& loc);
void FAZ_RURAL2(Report& r, const RuralHeader& h, const RuralLocation& loc);

// The rural pages of the taxpayer of `j`, location by location (Brazil, then abroad): page 1
// and/or page 2 of each. The location the declaration does not hold is read from the stored
// tables. A taxpayer without rural activity prints nothing and says so in `j.nothing`
// ("Contribuinte sem atividade rural").
base::Status print_rural(PageJob& j, bool page1, bool page2);

// The rural kind of the print run (QUEIMP 3): "Todas páginas" prints pages 1 and 2 of Brazil
// and then of abroad (with page 14 of the run), "só a página 1" page 1 of each, "só a página 2"
// page 2 of each.
KindPrinter rural_kind();

}  // namespace kardo::print
