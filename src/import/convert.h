// FAZCONV: the records of one official declaration file applied to a declaration in memory.
//
// The caller loads the taxpayer (or starts a new one from LIMPVAR), calls FAZCONV and, when
// it succeeds, saves the declaration whole; a file whose fields do not read changes nothing,
// since nothing is written until FAZCONV has gone through every record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/operator.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "import/official_file.h"

namespace kardo::import {

// Import options of the menu "Buscar de programas da Receita".
enum Option : int {
  FULL = 1,          // the declaration
  GAINS_ONLY = 2,    // capital gains only
  RECEIPTS = 3,      // receipt numbers only
  RURAL_ONLY = 4,    // rural activity only
  DRAFT = 5,         // a draft of this year's declaration
  INDIVIDUALS = 8,   // income from individuals only
  CARNE_LEAO = 10,   // the carnê-leão program's export
};

// Year class of a file: the filing year of last year's declaration or of this year's.
enum YearClass : int { OTHER_YEAR = 0, LAST_YEAR = 1, THIS_YEAR = 2 };

// The header's year class (columns 9–12, 11–14 in the carnê-leão program's export; a draft is
// always this year's).
YearClass year_class_of(const Record& header, int option);

// Receipt number of ten digits completed with its two modulo-11 check digits; blank for an
// empty or all-zero field.
std::string receipt_with_check_digits(std::string_view ten);

struct ConvertInput {
  int option = FULL;
  YearClass year_class = THIS_YEAR;
  bool new_taxpayer = true;  // the register had no record of the taxpayer
  // Names of the occupation (OCUPACAO by CDPRO) and of its nature (CODNATUR by CODAT); blank
  // when unknown.
  std::function<std::string(const std::string&)> occupation, nature;
  // The dollar rate of the office (NVALDOLAR), for the rural results abroad.
  base::Decimal dollar_rate;
  // Option 3: the receipt file (.REC) of a this-year declaration, when there is one.
  const OfficialFile* receipt_file = nullptr;
};

struct ConvertResult {
  FieldErrors errors;               // any: the file is refused, the declaration not to be saved
  std::string refusal;              // a refusal of the whole file (the system's message)
  bool nothing_to_import = false;   // the refusal says the file has nothing for the option
  std::vector<std::string> notes;   // added to IMP11 as well; listed for the operator
  bool ok() const { return !errors.any() && refusal.empty(); }
  std::string why() const { return refusal.empty() ? errors.describe() : refusal; }
};

// Applies the file to `d` (the taxpayer's CPF is the file's). Questions (the dependant's age)
// go to `op`. Nothing outside `d` is touched.
ConvertResult FAZCONV(const OfficialFile& f, decl::Declaration& d, const ConvertInput& in, base::Operator& op);

// VE_IDADE: the age check of a dependant brought into this year's declaration by its code and
// birth date. False when the dependant is left out: told to the operator, or, for a child or
// stepchild past 22, answered so.
bool VE_IDADE(base::Operator& op, const std::string& name, int code, base::Date birth);

// A field of a row whose value does not fit its column (width and decimals of the layout):
// "IMP04 I7_4: 12345678901.00 does not fit N 12.2"; empty when everything fits.
std::string value_that_does_not_fit(const decl::Declaration& d);

}  // namespace kardo::import
