// Bank slips of the office's fees and the remittance file (CNAB 400, bank 341) that hands
// them to the bank's collection service.
//
// The slips wait in the office's table BOLETO (slot 67) until the remittance file is written;
// the issuer is the office, its settings the BOL_* fields of DEFINE. Nothing here shows a
// message: a refusal is a Status whose text (code page 850) is the system's message, for the
// caller to show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "store/catalog_records.h"
#include "store/session.h"

namespace kardo::comms {

// The largest numbers the slip table and the file hold: NRODOCUM N 5, NOSSONRO N 8.
inline constexpr long kMaxDocument = 99999;
inline constexpr long kMaxReference = 99999999;

struct Slip {
  long document = 0;   // NRODOCUM, the office's own number
  long reference = 0;  // NOSSONRO, the bank's reference
  base::Date due;      // DATADOC
  base::Decimal value;  // VALORDOC
  std::string name;    // NOMESAC, code page 850
  std::string cpf;     // CPFSAC, 11 digits
};

// The payer as the register holds it (code page 850, fields as stored).
struct Payer {
  std::string cpf, name, street_type, street, number, district, postcode, city, state;
  std::string email;   // EMAIL
  base::Decimal fee;  // VALOREC
  std::string folder;  // the folder whose register holds it
};

// The payer with this CPF: the current folder's register first, then the registers of the
// other folders of the terminal's list, each read without making its folder current.
std::optional<Payer> find_payer(store::Session& s, const std::string& cpf);
// The taxpayer's whole register record, found the same way (the letter merge reads it).
std::optional<store::imp09::Record> find_registered(store::Session& s, const std::string& cpf);

// The checks of a new slip, in the order the operator is told: CPF, value, due date (empty or
// before today), document number, bank reference; then numbers too long for their fields are
// refused (never cut).
base::Status check_slip(const Slip& slip, base::Date today);

// Adds a checked slip (record lock of a new row) and stores the next bank reference
// (reference + 1) into BOL_NOSNRO.
base::Status add_slip(store::Session& s, const Slip& slip);

// A slip for every marked taxpayer (IMPRE "S") of the current folder's register whose fee
// VALOREC is above 0: its name, CPF and fee, due today, numbers from `first_document` and
// `first_reference` on. Every number is checked before anything is written. The count made.
base::Result<int> add_slips_for_marked(store::Session& s, long first_document, long first_reference);

// The slips waiting, in table order.
base::Result<std::vector<Slip>> list_slips(store::Session& s);

// What is missing from the issuer's settings for a remittance file (CNPJ or CPF, agency,
// account), as the message the operator reads; OK when nothing is.
base::Status check_issuer(const store::define::Record& d);

// The remittance file's text (header, one detail a slip, trailer; every record 400 bytes and
// CR LF): texts upper-case plain ASCII cut or blank-padded to their widths, numbers
// zero-padded. `payers` gives the address of each slip's CPF (missing: blank address).
std::string remittance_text(const store::define::Record& issuer, const std::vector<Slip>& slips,
                            const std::vector<std::optional<Payer>>& payers, base::Date today);

// The remittance file's name for today and a letter: "C" + yymmdd + letter + ".txt".
std::string remittance_name(base::Date today, char letter);

// Writes the remittance file of every waiting slip into the data folder under the first free
// name of today ("A" … "Z"; none left is refused) and then empties the slip table. The slip
// table is held exclusively throughout, so no slip is added or sent twice meanwhile; the file
// is written under a temporary name, synced and renamed, and the table is emptied only once
// the file stands. The path written.
base::Result<std::string> generate_remittance(store::Session& s);

// The lines that tell the operator about a failure of this file's jobs: a refusal (INVALID,
// EXISTS, LOCKED) is the system's own message alone; anything else is explained as the
// store explains its failures.
std::vector<std::string> failure_lines(const base::Status& st);

// The issuer's settings changed under DEFINE's record lock.
struct IssuerSettings {
  std::string agency, account, name, cnpj, cpf, portfolio;
};
base::Status configure_issuer(store::Session& s, const IssuerSettings& v);

}  // namespace kardo::comms
