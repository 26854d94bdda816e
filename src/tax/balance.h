// The wealth balance of form 10: the receipts and expenses of the cash-flow check as the form
// pairs them with their labels, the balance and its alert, the nine detail lists behind
// Alt+F1 … Alt+F9, the office's fee estimate and the answers of the check choice CCONFERE.
// The figures come from a Calc that has run the whole summary (CALC(7)); nothing here
// recomputes the tax.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/status.h"
#include "store/session.h"
#include "tax/calc.h"

namespace kardo::tax {

struct BalanceLine {
  std::string label;  // code page 850, as the form shows it
  base::Decimal value;
};

struct BalanceForm {
  std::vector<BalanceLine> receipts;  // ending with "Total das RECEITAS....."
  std::vector<BalanceLine> expenses;  // ending with "Total das DESPESAS....."
  base::Decimal RECEITA, DESPESA, SALDO, INDGAS;
  base::Decimal monthly_income;   // "Renda média mensal": RECEITA ÷ 12
  base::Decimal monthly_balance;  // "Saldo mensal médio": SALDO ÷ 12
  std::string balance_label;      // "   Saldo de " or "Déficit de  "
  bool alert = false;             // the balance is shown in the alert colour
};

// The form's figures from the last whole summary of `calc`.
BalanceForm BALANCE_FORM(const Calc& calc, const decl::Declaration& d);

// One row of a detail list (a row of DETALH<tt>).
struct DetailRow {
  std::string DESCRICAO;
  base::Decimal VALORDOC;
  base::Decimal PERCRECE;  // VALORDOC as a percentage of RECEITA
};

// Detail list `n` (1 … 9, Alt+F1 … Alt+F9); empty when there is nothing to show ("Nada
// declarado").
std::vector<DetailRow> DETAIL_LIST(const Calc& calc, const decl::Declaration& d, int n);
// Writes a list into the terminal's detail table (slot 68), emptied first.
base::Status write_detail_list(store::Session& s, const std::vector<DetailRow>& rows);

// The fee estimate: size ÷ 1000 × VAL_BYTE + seconds ÷ 60 × VAL_SEG, at least VAL_MIN.
base::Decimal FEE_ESTIMATE(long long bytes, long long seconds, const store::define::Record& office);

// The check choice CCONFERE: what the form does with the answer typed.
struct CheckChoice {
  bool run_check = false;                 // "S", and "A" each time the form is shown
  std::vector<std::string> notice;        // the box shown, if any
  bool accepted = true;                   // false: the field keeps the cursor
};
CheckChoice CCONFERE(const std::string& answer);

}  // namespace kardo::tax
