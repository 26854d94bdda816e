// The payment codes' rules, one table for every place that needs them: the punctuation of
// the beneficiary's number (POEPONTO), the payment grid's checks and the consistency check.
#pragma once

namespace kardo::ids {

struct PaymentCode {
  int code = 0;
  enum Id { NONE, CPF, CNPJ, NIT } id = NONE;  // what the beneficiary's number is
  bool abroad = false;  // an expense abroad: no CPF or CNPJ (02, 15 … 20, 22)
  int alimony = 0;      // 1 alimony in Brazil (30, 33), 2 abroad (31, 34), 3 either (32)
  bool person = true;   // takes a person number ("Nr"); codes above 38 do not
};

// The rules of a payment code (a code outside the table: no id, a person number).
PaymentCode payment_code(int code);

}  // namespace kardo::ids
