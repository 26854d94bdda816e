// Rules over the item rows of an open declaration that the grids, the consistency check and
// the imports share, without a screen: the completeness mark of an asset's details (JA_FEZ),
// the line numbering of assets and debts, the age check of a dependant, the payment codes,
// and the deletion of a family member with everything that hangs on it.
#pragma once

#include <string>
#include <vector>

#include "base/date.h"
#include "decl/declaration.h"

namespace kardo::decl {

// --- assets ---

// JA_FEZ: the "OK" mark of an asset after its details window, by asset code and the kind
// of the code in CODBENS (`tipo`; real estate is codes 1 … 19 whatever the kind). The
// previous mark is kept where the rule says "unchanged".
std::string JA_FEZ(const store::imp04::Record& a, int tipo);

// Ins after a line of a numbered list (assets I7_0, debts I8_0): the new line takes the
// current number + 1 and every following line the previous number + 10 (10, 20, 30, 40, 50
// with a line after 30 gives 31, 41, 51). `numbers` are the lines' numbers in table order;
// returns the numbers after the insertion, the new line at position `after` + 1.
std::vector<int> numbers_after_insert(const std::vector<int>& numbers, size_t after);

// Alt+R: renumbers the lines after position `from` by adding 1 (item numbers) or 10 (line
// numbers) to the previous one.
std::vector<int> renumbered_after(const std::vector<int>& numbers, size_t from, int step);

// The reference numbers of step 1 of the details window: when asset `index` has none, every
// asset without one gets the next number after the largest in use, in table order. Returns
// the asset's reference.
int give_reference(std::vector<store::imp04::Record>& assets, size_t index);

// The heirs' shares of asset `index` in a final declaration: without heirs that have a CPF/CNPJ
// false (nothing changes); otherwise one IMP20 row per heir when the asset has none yet, and
// every share row of the asset receives the asset's value at the end of the year, description,
// code, place, property and registration data, with DATA_IMO the partition date (court
// decision DATAPARTI, otherwise the deed DATALAVRA). The asset gets its reference number.
bool fill_heir_shares(Declaration& d, size_t index);

// --- expense estimates ---

// The cost of keeping the assets over the year (DESPNAO): twelve times the monthly estimates.
base::Decimal yearly_upkeep(const std::vector<store::imp10::Record>& estimates);

// --- family ---

// The age check of a dependant's birth date by code: the warning lines, empty when none.
std::vector<std::string> dependant_age_warning(int code, base::Date birth, int base_year);

// What hangs on a family member (a dependant's CPF): its income lines of kinds "D" and "A",
// carnê-leão months, capital gains and variable-income operations.
struct MemberItems {
  int income_pj = 0, income_pf = 0, exempt = 0, gains = 0, variable = 0;
  bool any() const { return income_pj || income_pf || exempt || gains || variable; }
  // "Rend. P.Juridica, Rend. P.Fisica, …" as the question lists them.
  std::string list() const;
};
MemberItems member_items(const Declaration& d, size_t family_index);

// Deletes family row `index` with everything that hangs on it: its income lines (kinds "D"
// and "A" with its CPF), its carnê-leão rows, its capital-gain and variable-income operations
// with their detail rows (IMP07, IMP08), its payments (person number), the payments of higher
// numbers renumbered down by one, and the person numbers of the family recounted. All or
// nothing: the rows are changed on a copy and put in place at the end.
void delete_family_member(Declaration& d, size_t index);

// NRODEPEN of the family rows: dependants and alimony recipients numbered 1, 2, … in table
// order (heirs get none).
void number_family(Declaration& d);

}  // namespace kardo::decl
