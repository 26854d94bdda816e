// Moving or copying declarations between folders (TRANOME, FAZAPP) and copying one part of a
// declaration to another taxpayer of the same folder (TRANF_PARTE, FAZ_BENS for an estate's
// assets shared among its heirs).
//
// Both write as a save does, all or nothing per taxpayer (per part copy): a marker in the data
// folder (TRANSF<yy><tt>.TXT, flushed) first records how to take the copy back — the record
// count of every destination table before it, the rows it marks deleted and the register
// records it overwrites — then the destination's rows are written, its register last; the
// marker then turns to "copied" and, when moving, the origin's rows go. A marker left by a crash
// is settled by `complete_transfers`: a copy not finished is taken back, a move whose copy was
// finished has its origin rows removed. Every table of the folders written is held exclusively
// while it runs ("Para usar a transferência é preciso estar só").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::check {

enum class TransferParts { ALL, IR, RURAL };                // "Tudo", "Só IR", "Só AAR"
enum class OnExisting { ADD = 1, REPLACE = 2, SKIP = 3 };  // a CPF already in the destination

struct TransferOptions {
  std::string origin, destination;  // declaration folders
  bool move = false;                // "Mover": the origin's rows go once copied
  TransferParts parts = TransferParts::ALL;
  OnExisting existing = OnExisting::SKIP;
};

// One taxpayer's outcome: OK transferred; EXISTS skipped (option 3, already in the
// destination); LOCKED open on a terminal (the message names it); other codes failed, with
// nothing of that taxpayer changed.
struct TransferLine {
  std::string cpf;
  base::Status status;
  std::string open_on;  // the terminal the declaration is open on, when that refused it
};

// TRANOME over the folders of `o`: both folders' tables held exclusively while it runs.
class FolderTransfer {
 public:
  FolderTransfer(store::Session& s, TransferOptions o);
  ~FolderTransfer();
  FolderTransfer(const FolderTransfer&) = delete;
  FolderTransfer& operator=(const FolderTransfer&) = delete;

  // Takes both folders. INVALID when they are the same, NOT_FOUND when one does not exist,
  // LOCKED naming the running terminals when a table is held elsewhere.
  base::Status open();
  // The origin's taxpayers in CPF order ("Só AAR": only those with a rural annex).
  base::Result<std::vector<std::string>> taxpayers();
  // What to do with a CPF the destination already has (asked after the taxpayers are counted).
  void set_existing(OnExisting e);
  // FAZAPP of every table of the parts, then the register record; when moving, the origin's
  // rows and (moving everything) its register record go, or (moving only the rural annex) its
  // TEMRURAL becomes "N".
  TransferLine transfer(const std::string& cpf);
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The kinds of TRANF_PARTE, 1 … 14.
enum PartKind : int {
  PART_WHOLE = 1, PART_ASSETS, PART_DEBTS, PART_CASH_BOOK, PART_INCOME, PART_PAYMENTS, PART_GAINS,
  PART_VARIABLE_INCOME, PART_ESTATE, PART_RURAL, PART_RURAL_ASSETS, PART_RURAL_DEBTS, PART_RURAL_CASH_BOOK,
  PART_RURAL_PROPERTIES
};

// The window title suffix and the confirmation text of a kind (code page 850).
std::string part_title(int kind);
std::string part_confirmation(int kind, bool with_rural);

struct Heir {
  std::string cpf;       // digits
  std::string document;  // CPFHERDE as typed
  std::string name;
};

struct PartCopy {
  int kind = PART_ASSETS;
  std::string origin;       // CPF digits
  std::string destination;  // CPF digits (not used by PART_ESTATE: the heirs are)
  bool add = true;          // "Sim": added to the destination's rows; "Não": replaces them
  // Kind 13 when the origin has no rural cash book: copy the monthly totals instead?
  std::function<bool()> copy_monthly_totals;
  // Kind 9: an heir registered nowhere; true registers him with only the inherited assets.
  std::function<bool(const Heir&)> create_heir;
};

// TRANF_PARTE in the current declaration folder. NOT_FOUND with the system's text when the
// origin, the destination or the rows to copy are missing ("Sem Bens para copiar!" …);
// INVALID for an estate that is not a final declaration; LOCKED when a table is held elsewhere
// or a declaration involved is open. `notes` receives what was skipped (heirs).
base::Status TRANF_PARTE(store::Session& s, const PartCopy& p, std::vector<std::string>* notes = nullptr);

// Settles the transfer markers a crash left: this terminal's, and those of terminals not running
// whose copy wrote into the current declaration folder. OK when there are none.
base::Status complete_transfers(store::Session& s);

}  // namespace kardo::check
