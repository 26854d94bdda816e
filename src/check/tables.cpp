/*
 * Helpers shared by the housekeeping operations. HeldTables opens slots 1 … 20 of the current
 * folder all or none and closes them again on release or destruction; folder_in_use turns a lock
 * into a message naming the running terminals; taxpayer_recnos gathers one taxpayer's record
 * numbers through order 1; write_text_file replaces a file whole through a synced temporary copy
 * and a rename.
 */
#include "check/tables.h"

#include <algorithm>

#include "base/codepage.h"
#include "check/maintenance.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::check {

using namespace base::literals;
using namespace std::literals;
using base::Code;
using base::Status;

// The refusal of a folder held elsewhere, naming the terminals running.
Status folder_in_use(store::Session& s, const std::string& folder) {
  std::string names;
  // Terminal numbers joined with ", ", e.g. "03, 07".
  for (const std::string& t : running_terminals(s)) names += (names.empty() ? "" : ", ") + t;
  return Status(Code::LOCKED, "Pasta "s + folder + " em uso" +
                                  (names.empty() ? std::string() : " nos terminais "s + names) +
                                  ": feche a declaração ou o programa nos demais terminais"_cps);
}

Status HeldTables::take(bool exclusive_register) {
  // Anything held from an earlier take is closed first.
  release();
  for (int n = 1; n <= 20; ++n) {
    // Slot 9 is opened exclusively only when asked; the other nineteen always are.
    Status st = store::ABERTURA(s_, n, n != 9 || exclusive_register);
    if (!st) {
      // Slots 1 … n are closed, the failed one included, so nothing stays half held; held_ stays
      // false, so the destructor does nothing.
      for (int m = 1; m <= n; ++m) s_.close_slot(m);
      if (st.code() == Code::LOCKED) return Status(Code::LOCKED, "Arquivos para exclusão em uso no Momento"_cps);
      return st;
    }
  }
  held_ = true;
  return {};
}

void HeldTables::release() {
  if (!held_) return;
  for (int n = 1; n <= 20; ++n) s_.close_slot(n);
  held_ = false;
}

base::Result<std::vector<uint32_t>> taxpayer_recnos(xbase::Table& t, const std::string& cpf) {
  const int f = t.field_index("CPF");
  if (f < 0) return Status(Code::DAMAGED, t.path() + ": no CPF field");
  std::vector<uint32_t> out;
  if (Status st = t.set_order(1); !st) return st;
  if (Status st = t.seek(cpf); !st) return st;
  // Walks on from the seek while the stored CPF matches and stops at the first row of another
  // taxpayer.
  while (!t.eof() && t.raw(f) == cpf) {
    out.push_back(t.recno());
    if (Status st = t.skip(1); !st) return st;
  }
  // Sorted so callers visit the rows in record order.
  std::sort(out.begin(), out.end());
  return out;
}

base::Result<std::string> read_text_file(xbase::Env& env, const std::string& path) {
  return store::read_whole_file(env, path);
}

Status write_text_file(xbase::Env& env, const std::string& path, const std::string& text) {
  // Written and synced under ".NEW" before the rename, so the old file is never seen half written.
  const std::string tmp = path + ".NEW";
  {
    auto f = env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
    if (!f) return f.status();
    if (Status st = (*f)->write_at(0, text.data(), text.size()); !st) return st;
    if (Status st = (*f)->sync(); !st) return st;
  }
  // The file handle is closed at the end of the block above, before the rename.
  if (Status st = env.rename(tmp, path); !st) return st;
  // The folder holding the file is synced so the rename itself lasts; a path with no slash syncs
  // ".".
  const size_t slash = path.rfind('/');
  return env.sync_folder(slash == std::string::npos ? "." : path.substr(0, slash));
}

}  // namespace kardo::check
