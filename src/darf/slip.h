// The DARF of one open declaration, headless: which amount is due for which period, under
// which revenue code and until which date, with the fine and interest of the payment date,
// the ten boxes and the five text lines. The DARF window and the batch command fill a
// Request and show or print the slips; nothing here writes to a table.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "darf/late.h"
#include "decl/declaration.h"

namespace kardo::darf {

// QUEDARF, the kinds of slip the menu offers (the free slip, 9, is typed box by box).
enum Kind : int {
  QUOTA = 1,          // 0211 the annual tax, one slip per quota
  CARNE_LEAO = 2,     // 0190 a month's carnê-leão of the holder or of a dependant
  GAIN = 3,           // 4600 (8553 for a movable asset abroad) a capital gain's month
  VARIABLE = 4,       // 6015 variable income of a month
  FUND = 5,           // 6015 investment funds of a month
  LATE_FILING = 6,    // 5320 the fine for filing the return late
  ECA = 7,            // 3351 the donations to children's funds made in the return
  CURRENCY = 8,       // 8960 gains on foreign currency in cash
};

struct Request {
  int kind = QUOTA;
  int first = 0, last = 0;  // quotas (kind 1) or months (2–5); 0: the default; last 0: = first
  int gain = 0;             // BEM_NRO of the gain (kind 3)
  std::string dependant;    // CPF digits of the dependant (kinds 2–5); empty: the holder
  base::Date paid;          // the payment date; a weekend moves to the Monday after it
  // DAT_VENC: the due dates of quotas 1 … 8 (DEFINE VCTO1 … VCTO8).
  std::array<base::Date, 8> quota_due{};
  YearMonth stale_before;   // the month 30 days before today (stale SELIC warning)
};

struct Slip {
  std::string name;          // box 01: first 35 characters of the name, and the phone
  std::string phone;
  base::Date period;         // box 02
  std::string cpf;           // box 03, digits
  std::string code;          // box 04
  std::string reference;     // box 05
  base::Date due;            // box 06
  base::Decimal principal;   // box 07
  Charges charges;           // boxes 08 … 10
  base::Date paid;           // DF_PGTO
  base::Date first_late_day; // DDATAUTIL: PROX_DIA(due)
  std::array<std::string, 5> text;  // DF_OUTR1 … DF_OUTR5, 35 characters each
  int period_number = 0;     // the quota or month the slip is for
  // Supporting amounts of the principal.
  base::Decimal REND_REAL, LCAX_REAL, DEDU_REAL, IMPDEV_REAL, IMPREC_REAL;
};

// FAZ_O_DARF without the window: one slip per quota or month of the request (several for a
// range; kind 7 one per donation). A refusal (no such quota or gain, nothing to pay) is a
// failure whose message is the system's text, lines joined by '\n'.
base::Result<std::vector<Slip>> FAZ_O_DARF(const decl::Declaration& d, const SelicTable& selic, const Request& r);

// Whose records a monthly kind (2–5) finds in the declaration: the holder's and the
// dependants' (CPF digits, in the order met) — carnê-leão matrices, capital gains, or the
// variable-income or fund statements.
struct People {
  bool holder = false;
  std::vector<std::string> dependants;
};
People people_of(const decl::Declaration& d, int kind);

// The person a capital gain belongs to: empty for the holder, else the dependant's CPF digits.
std::string gain_owner(const decl::Declaration& d, const store::imp07::Record& g);

// The default payment date of the DARF window for kinds 2–5: the last business day of the
// current month.
base::Date default_payment_date(base::Date today);

// Month names as the slips write them, without accents ("Marco").
std::string month_name(int month);

}  // namespace kardo::darf
