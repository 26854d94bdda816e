// "Transferir": the taxpayer's unposted cash-book entries written into the declaration, by the
// page and line of each entry's account, and marked posted in the same save.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "cashbook/chart.h"
#include "cashbook/entries.h"
#include "decl/declaration.h"
#include "decl/workset.h"
#include "store/session.h"

namespace kardo::cashbook {

// What happened to one entry that was not yet posted.
struct EntryOutcome {
  size_t index = 0;  // in the entries given
  std::string code;  // the account, trimmed
  bool posted = false;
  std::string reason;  // why it stays unposted (code page 850); empty when posted
};

struct PostingReport {
  std::vector<EntryOutcome> entries;
  int posted = 0;
  int not_posted = 0;
};

// Applies every unposted entry to the declaration in memory and marks the ones posted
// (LANCADO). An entry whose account is gone or a title, whose page or line has no target in the
// declaration, whose dependant is not in it or that has no month where its line needs one stays
// unposted, with the reason. Values are assigned: a later entry on the same field replaces an
// earlier one.
PostingReport post_entries(const Chart& chart, decl::Declaration& d, std::vector<Entry>& entries);

// The closing box: "Feito"/"Feitos" + the count (3) + " lancamento"/"lancamentos", then, when
// some stayed unposted, how many and why (code page 850).
std::vector<std::string> closing_box(const PostingReport& r);

// The whole posting of `cpf`: refused while the declaration is open on another terminal
// (LOCKED, naming it) or while this terminal's work set holds a declaration not saved; then the
// taxpayer loaded (INIC_VAR), the entries read holding IMP13 whole, applied, and one save
// (SALVATUDO) writing the declaration and the entries with their marks together, its work set
// the redo log of the whole. `keep_open`: the entry screen holds the taxpayer open and keeps
// holding it after the save.
base::Result<PostingReport> Transferir(store::Session& s, const std::string& cpf, bool keep_open = false,
                                      const decl::Engines& engines = {});

}  // namespace kardo::cashbook
