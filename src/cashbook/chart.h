// The chart of accounts CONTAS: where each account's entries go in the declaration and what an
// entry on it asks for.
#pragma once

#include <map>
#include <string>

#include "base/status.h"
#include "store/session.h"

namespace kardo::cashbook {

struct Account {
  std::string code;  // CDCONTA, trimmed
  std::string name;  // NMDESCRICA, trimmed (code page 850)
  bool detail = false;  // CDSTATUS "S"; "N" is a title
  int page = 0;
  int line = 0;
  bool cpf = false;       // TEMCPF
  bool cnpj = false;      // TEMCGC
  bool monthly = false;   // LIVROCX
  bool source = false;    // TEMDESCR: the entry names its paying source or beneficiary
  bool describe = false;  // TEMOBSV: the entry carries a free description
};

// The chart by trimmed code.
using Chart = std::map<std::string, Account, std::less<>>;

// Reads CONTAS (slot 62) whole; the slot is closed again.
base::Result<Chart> read_chart(store::Session& s);

// VE_CONTA: the account an entry may use, or the message refusing the code (code page 850):
// "Código não existente!" or the title account's.
struct AccountCheck {
  const Account* account = nullptr;
  std::string message;
};
AccountCheck VE_CONTA(const Chart& chart, std::string_view code);

}  // namespace kardo::cashbook
