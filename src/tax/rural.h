// The rural-activity annex of the open declaration: the result of the location loaded
// (properties, monthly receipts and expenses, the cash book spread by share, result I, loss
// compensation, the 20 % option, taxable and non-taxable results, herd movement, rural debts)
// and the figures combined across both locations that the annual computation and the wealth
// balance read (I13_07, I3_11, PREJRUR, AMORUR, EMPRUR).
//
// The declaration holds one location at a time in its rural rows (IMP15 … IMP19); the other
// location's results live in the register variables TRIB_x, NTRIB_x, PREJU_x, DIVAD_x and
// DIVPG_x (x = BR or EX), which CALC_PREJU keeps current for the location loaded. The debts of a
// location are kept as their change in the year: DIVAD_x the increase (new borrowing), DIVPG_x the
// decrease (amortisation), so the sum over both locations of previous-year debts less base-year
// debts is Σ (DIVPG_x − DIVAD_x).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/decimal.h"
#include "base/operator.h"
#include "decl/declaration.h"

namespace kardo::tax {

// Herd rows (stock movements) and species, in the order of the herd form.
enum HerdRow : int { HERD_INITIAL, HERD_PURCHASES, HERD_BIRTHS, HERD_CONSUMPTION, HERD_SALES };
enum HerdSpecies : int { HERD_B, HERD_S, HERD_C, HERD_A, HERD_V1 };

// Figures computed from the grids, not stored.
struct RuralFigures {
  base::Decimal NTOTUS, NTOT20US, NTOT20RS;        // abroad properties: result and 20 % option
  base::Decimal NTOTANT, NTOTBASE, TOT_AD, TOT_PG;  // rural debts grid
  std::array<long long, 5> I7_T{};                 // final stock per species (B, S, C, A, V1)
};

// The lines of the result computation, as PREJ_RUR gives them without touching the declaration.
struct RuralResult {
  base::Decimal I4R_03, I4R_05, I4R_06, I4R_07, I5_08, I6_10;
};

class Rural {
 public:
  // `NVALDOLAR` is the dollar rate of the office settings (abroad properties).
  Rural(decl::Declaration& d, base::Operator& op, base::Decimal NVALDOLAR);

  // The loaded location: 'N' abroad, 'S' Brazil (a blank location is Brazil).
  bool abroad() const;
  // The totals record of the loaded location, added when the declaration has none.
  store::imp15::Record& totals();

  // The computed columns of an abroad property row of IMP16: RESUS, OPC20US, OPC20RS (0 for a
  // zero exchange rate VALUSE), and the grid totals.
  void PROPERTY(size_t row);
  // Form 12's "% Part" and computed-column checks: empty when the value may be kept,
  // otherwise the error text.
  static std::optional<std::string> check_share(base::Decimal percent);

  // SOMA_RUR: sums the cash book into monthly receipts and expenses, each entry weighted by
  // its property's share, and the land tax into each property's VALITR. Mode 2 also rewrites the
  // twelve months of the totals record.
  void SOMA_RUR(int mode);
  // SOMA_DIV: the sums over the rural debts grid.
  void SOMA_DIV();
  // The months January … November whose expenses exceed their receipts (form 13's marks).
  std::array<bool, 12> marks();

  // CALC2(13): the gross receipts and expenses from the twelve months.
  void CALC13();
  // CALC2(14): result I, compensation, 20 % limit, taxable and non-taxable results, then
  // CALC_PREJU. Marks the computation done.
  void CALC14();
  // OPTOU20: the option field of the loaded location. "S" warns and recomputes, "N" recomputes;
  // another answer asks the question and returns the answer given ("S" or "N").
  std::string OPTOU20(const std::string& answer);
  // CALC_PREJU: the loaded location's results into its register totals, then the combined
  // figures I13_07, PREJRUR, I3_11, AMORUR and EMPRUR.
  void CALC_PREJU();
  // PREJ_RUR: the result lines with no loss offered for compensation, computed on a copy; the
  // typed I4R_04 and every stored figure stay as they are.
  RuralResult PREJ_RUR();

  // ERRO: sets herd count (row, species) to `count` unless the species' final stock would be
  // negative; then it shows "Atenção! Estoque Final negativo", stores nothing and returns false.
  bool HERD(HerdRow row, HerdSpecies species, long long count);
  // The herd field named by its code on form 15: "1B" … "5V1" (movement row digit, species).
  static std::optional<std::pair<HerdRow, HerdSpecies>> herd_field(std::string_view code);
  long long herd(HerdRow row, HerdSpecies species);

  // The whole annex of the loaded location, as loading a declaration or a batch runs it: abroad
  // properties, cash book (unless only totals are typed), debts, receipts, result. A declaration
  // without a rural annex gets the rural figures cleared.
  void recompute();

  const RuralFigures& figures() const { return f_; }

 private:
  RuralResult result(const store::imp15::Record& r) const;
  void finals();
  char option() ;

  decl::Declaration& d_;
  base::Operator& op_;
  base::Decimal dollar_;
  RuralFigures f_;
};

}  // namespace kardo::tax
