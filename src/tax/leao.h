// Carnê-leão: the monthly tax on income received from individuals and from abroad, per person
// (the holder and each dependant), kept as a 13 × 7 matrix in IMP12 (one record per person;
// CPFdepen blank for the holder): columns 1 income from individuals, 2 from abroad, 3 cash
// book, 4 deductions, 5 paid, 6 due, 7 corrected for late payment; row 13 the totals.
//
// The holder's matrix is also held in the declaration's variables (I2_101 … I2_713), which the
// save writes back into the holder's record: every recomputation keeps the two equal.
//
// Entry modes (CAL_AUTO): 1 detail lines per payer, 2 monthly totals typed, 3 dated cash-book
// entries, 4 the inverse computation (income found from the tax paid). In modes 1 and 3 the
// matrix comes from the income rows of IMP02 of kinds F (individuals), E (abroad), L (cash
// book), P (social security) and I (paid); in modes 2 and 4 the operator types the columns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/operator.h"
#include "darf/selic.h"
#include "decl/declaration.h"
#include "tax/table.h"

namespace kardo::tax {

enum LeaoColumn : int { LEAO_INCOME = 1, LEAO_ABROAD, LEAO_BOOK, LEAO_DEDUCTIONS, LEAO_PAID, LEAO_DUE, LEAO_CORRECTED };

class CarneLeao {
 public:
  // `selic` holds the monthly interest rates of UFIRM (may be empty: 1 % minimum interest);
  // `payment` is DF_PAGTO, the date the late months would be paid.
  CarneLeao(decl::Declaration& d, base::Operator& op, darf::SelicTable selic, base::Date payment,
            Constants year = kYear);
  // The same with the rates read only when a month is late (most declarations have none).
  CarneLeao(decl::Declaration& d, base::Operator& op, std::function<darf::SelicTable()> read_selic,
            base::Date payment, Constants year = kYear);

  // The person's record (blank CPF: the holder), added when missing.
  store::imp12::Record& record(const std::string& person);
  static base::Decimal cell(const store::imp12::Record& r, int column, int month);
  static void set(store::imp12::Record& r, int column, int month, base::Decimal value);

  // FDE_LEAO: recomputes one person's matrix from the detail lines (modes 1 and 3) or the typed
  // columns (modes 2 and 4), the dependants' deduction counted only in the months whose income
  // reaches it, the due tax of each month, the totals row and the late-payment column; then
  // the summary lines of every stored matrix.
  void FDE_LEAO(const std::string& person);
  // Every person: the holder, each stored matrix and each dependant with detail lines.
  void recompute();

  // VE_LEAO: the due tax of a month of a matrix.
  base::Decimal VE_LEAO(const store::imp12::Record& r, int month) const;
  // Mode 4: the month's income found from the tax paid `paid`; returns the base found. Nothing
  // paid finds no income. The paid cell takes the tax of the base when no bracket matches.
  base::Decimal inverse(store::imp12::Record& r, int month, base::Decimal paid);
  // CORR_DARF: column 7 of the months where the due tax exceeds the paid one, with the fine and
  // SELIC interest of a payment on the payment date; row 13 their sum.
  void CORR_DARF(store::imp12::Record& r);

  // Modes 2 and 4: a value typed into column 1 … 5 of a month (1 … 12). Column 4 is split into
  // dependants and social security (CONF_CARNE / APREVID, asking the operator); column 5 in mode
  // 4 runs the inverse computation. Then the person is recomputed. False when refused.
  bool type(const std::string& person, int column, int month, base::Decimal value);
  // FX_RT: the total of column `column` into row 13.
  static void FX_RT(store::imp12::Record& r, int column);
  // The dependants' part of column 4 in a month: NVALDEPEN for each dependant.
  base::Decimal dependants_part() const;

  // CHECK_LETRA: the type letter of a kind F line (row of IMP02); the boxes it shows. False
  // when the letter is refused (the letter is kept otherwise, even after a warning).
  bool CHECK_LETRA(size_t row);
  // The totals modes' TIPO_PF field: "T", "A" or "O"; "T" for a liberal professional in modes 2
  // and 4 is kept after a warning.
  bool CHECK_TIPO_PF(const std::string& letter);

  // Lines 03, 04, 18, 49 and 50 from every stored matrix, and the type totals.
  void summary_lines();

 private:
  int dependants() const;
  void to_vars(const store::imp12::Record& r);

  decl::Declaration& d_;
  base::Operator& op_;
  const darf::SelicTable& selic();

  std::optional<darf::SelicTable> selic_;
  std::function<darf::SelicTable()> read_selic_;
  base::Date payment_;
  Constants k_;
};

}  // namespace kardo::tax
