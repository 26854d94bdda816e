// The taxpayer's cash-book entries IMP13: reading them, checking an entry as typed, and adding
// it to the table as soon as it is confirmed.
#pragma once

#include <string>
#include <vector>

#include "base/operator.h"
#include "base/status.h"
#include "cashbook/chart.h"
#include "store/catalog_records.h"
#include "store/session.h"

namespace kardo::cashbook {

using Entry = store::imp13::Record;

constexpr int kEntries = 13;

// Opens IMP13 in its slot, shared or exclusively, waiting while another terminal holds it
// (a batch up to its wait limit; the operator is asked whether to wait again).
base::Status open_entries(store::Session& s, bool exclusive);

// The taxpayer's entries in record order. `exclusive`: read with the table held whole, so no
// other terminal is between its open-mark check and its append (posting).
base::Result<std::vector<Entry>> read_entries(store::Session& s, const std::string& cpf, bool exclusive = false);

// VEDAT: whether a first (`last` false) or last month is accepted for an account of `page`:
// 1 … 12, or 0 above page 5; a last month of 0 under the same rule, any other from the first
// month to 12.
bool VEDAT(int page, int month, bool last, int first);

// The checks of a confirmed entry, in the entry screen's order: the account (VE_CONTA), the
// CPF/CNPJ by the account's flags (told through `op` by the identifier checks), the months, the
// dependant's CPF, then the five missing-field checks. Also shapes the entry as the account
// says: the account's name when it asks for no source name, the description blanked when it
// asks for none, the months 0 when it is not monthly, the number punctuated. Returns the
// message refusing it (code page 850), empty when it may be saved.
std::string check_entry(base::Operator& op, const Chart& chart, Entry& e);

// Adds a checked entry to IMP13 at once, whole, not posted. Refused (LOCKED, naming the
// terminal) while the taxpayer is open on another terminal, whose posting or leaving would
// not know of it.
base::Status add_entry(store::Session& s, Entry e);

}  // namespace kardo::cashbook
