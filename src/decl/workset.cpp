#include "decl/workset.h"

#include "decl/workset_steps.h"
#include "decl/open_marks.h"

#include "decl/deletions.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/abertura.h"
#include "store/terminals.h"
#include "store/catalog.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::decl {
namespace {

using namespace base::literals;
using base::Code;
using base::Decimal;
using base::Status;
using xbase::Table;

constexpr int kRegister = 9;
constexpr int kReturn = 1;
constexpr int kNotes = 11;
constexpr int kCashBook = 13;
// The item tables of an open declaration, in the order they are loaded and saved.
constexpr int kItemTables[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20};

bool is_rural(int n) { return n >= 15 && n <= 19; }

std::string two(int n) { return base::STRZERO(Decimal(n), 2); }

// Calls f(rows) with the Declaration's rows of item table n.
template <class F>
void with_rows(Declaration& d, int n, F&& f) {
  switch (n) {
    case 2: f(d.IMP02); break;
    case 3: f(d.IMP03); break;
    case 4: f(d.IMP04); break;
    case 5: f(d.IMP05); break;
    case 6: f(d.IMP06); break;
    case 7: f(d.IMP07); break;
    case 8: f(d.IMP08); break;
    case 10: f(d.IMP10); break;
    case 11: f(d.IMP11); break;
    case 12: f(d.IMP12); break;
    case 13: f(d.IMP13); break;
    case 14: f(d.IMP14); break;
    case 15: f(d.IMP15); break;
    case 16: f(d.IMP16); break;
    case 17: f(d.IMP17); break;
    case 18: f(d.IMP18); break;
    case 19: f(d.IMP19); break;
    case 20: f(d.IMP20); break;
    default: break;
  }
}

// --- the work set's files ---

// The work copies are the terminal's private files: written through the session's Env (so a
// test's faults reach them) but without flushing each to the disk, which would cost more than
// the whole save. The work set's state file says when they are complete; the save marker,
// which is flushed, is written only after that.
class UnflushedEnv final : public xbase::Env {
 public:
  explicit UnflushedEnv(xbase::Env& base) : base_(base) {}
  base::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override {
    auto f = base_.open(path, mode);
    if (!f) return f.status();
    return std::unique_ptr<xbase::File>(new UnflushedFile(std::move(*f)));
  }
  Status rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  Status remove(const std::string& path) override { return base_.remove(path); }
  bool exists(const std::string& path) override { return base_.exists(path); }
  bool exists_exact(const std::string& path) override { return base_.exists_exact(path); }
  std::string resolve_case(const std::string& path) override { return base_.resolve_case(path); }
  Status sync_folder(const std::string&) override { return {}; }
  base::Result<xbase::FileId> id(const std::string& path) override { return base_.id(path); }

 private:
  class UnflushedFile final : public xbase::File {
   public:
    explicit UnflushedFile(std::unique_ptr<xbase::File> f) : f_(std::move(f)) {}
    Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override { return f_->read_at(off, buf, n, got); }
    Status write_at(uint64_t off, const void* buf, size_t n) override { return f_->write_at(off, buf, n); }
    base::Result<uint64_t> size() override { return f_->size(); }
    Status truncate(uint64_t size) override { return f_->truncate(size); }
    Status sync() override { return {}; }
    Status lock(uint64_t off, uint64_t len, bool exclusive) override { return f_->lock(off, len, exclusive); }
    Status unlock(uint64_t off, uint64_t len) override { return f_->unlock(off, len); }
    const std::string& path() const override { return f_->path(); }
    base::Result<xbase::FileId> id() override { return f_->id(); }

   private:
    std::unique_ptr<xbase::File> f_;
  };
  xbase::Env& base_;
};

// Files kept in memory. A folder job builds each work copy here whole (table and index, with
// their temporary names and renames) and then writes every file over the terminal's file of
// that name in place: one write per file, where a temporary file renamed over each would
// make and drop two files a table at every save. The work copies need no atomic replacement:
// the state file says when the set is complete, and the save marker follows it.
class MemoryEnv final : public xbase::Env {
 public:
  base::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override {
    auto it = files_.find(path);
    switch (mode) {
      case xbase::OpenMode::READ:
      case xbase::OpenMode::READ_WRITE:
        if (it == files_.end()) return Status(Code::NOT_FOUND, path + ": file not found");
        break;
      case xbase::OpenMode::CREATE_NEW:
        if (it != files_.end()) return Status(Code::EXISTS, path + ": already exists");
        it = files_.emplace(path, std::make_shared<std::string>()).first;
        break;
      case xbase::OpenMode::CREATE_TRUNC:
        if (it == files_.end()) it = files_.emplace(path, std::make_shared<std::string>()).first;
        it->second->clear();
        break;
    }
    return std::unique_ptr<xbase::File>(new MemoryFile(path, it->second));
  }
  Status rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return Status(Code::NOT_FOUND, from + ": file not found");
    auto bytes = it->second;
    files_.erase(it);
    files_[to] = std::move(bytes);
    return {};
  }
  Status remove(const std::string& path) override {
    return files_.erase(path) ? Status() : Status(Code::NOT_FOUND, path + ": file not found");
  }
  bool exists(const std::string& path) override { return files_.count(path) != 0; }
  std::string resolve_case(const std::string& path) override { return path; }
  Status sync_folder(const std::string&) override { return {}; }

  const std::map<std::string, std::shared_ptr<std::string>>& files() const { return files_; }

 private:
  class MemoryFile final : public xbase::File {
   public:
    MemoryFile(std::string path, std::shared_ptr<std::string> bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
    Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
      *got = off >= bytes_->size() ? 0 : std::min<size_t>(n, bytes_->size() - size_t(off));
      if (*got) std::memcpy(buf, bytes_->data() + off, *got);
      return {};
    }
    Status write_at(uint64_t off, const void* buf, size_t n) override {
      if (bytes_->size() < off + n) bytes_->resize(size_t(off + n), '\0');
      std::memcpy(bytes_->data() + off, buf, n);
      return {};
    }
    base::Result<uint64_t> size() override { return uint64_t(bytes_->size()); }
    Status truncate(uint64_t size) override {
      bytes_->resize(size_t(size), '\0');
      return {};
    }
    Status sync() override { return {}; }
    Status lock(uint64_t, uint64_t, bool) override { return {}; }
    Status unlock(uint64_t, uint64_t) override { return {}; }
    const std::string& path() const override { return path_; }

   private:
    std::string path_;
    std::shared_ptr<std::string> bytes_;
  };
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

// Writes `bytes` as the whole content of the file at `path`, over the old content of the same
// file when there is one (no new file, no rename); `flushed` puts it on the disk. A longer old
// file is cut to the new length, tables and indexes too: another xBase engine counts a table's
// records from its file size and would show the old rows past the end mark. With
// `keep_longer` (the save marker, read by its first line) the old tail stays.
Status write_in_place(xbase::Env& env, const std::string& path, const std::string& bytes, bool flushed = false,
                      bool keep_longer = false) {
  auto f = env.exists_exact(path) ? env.open(path, xbase::OpenMode::READ_WRITE)
                                  : env.open(path, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  if (Status st = (*f)->write_at(0, bytes.data(), bytes.size()); !st) return st;
  if (keep_longer) return flushed ? (*f)->sync() : Status();
  auto size = (*f)->size();
  if (!size) return size.status();
  if (*size > bytes.size())
    if (Status st = (*f)->truncate(bytes.size()); !st) return st;
  return flushed ? (*f)->sync() : Status();
}

// --- small files of the work set: state and save marker ---

std::string state_path(store::Session& s) { return s.folders.LOCTRAB + "TMP_SET" + s.NUSU + ".TXT"; }
std::string marker_path(store::Session& s) { return s.folders.LOCTRAB + "TMP_SAV" + s.NUSU + ".TXT"; }
std::string work_copy_path(store::Session& s, int n) {
  return s.folders.LOCTRAB + "TMP_" + two(n) + s.NUSU;
}

}  // namespace

// Writes a small text file whole: a temporary file renamed over the old one; `flushed` puts it
// on the disk before the call returns.
Status write_small_file(xbase::Env& env, const std::string& path, const std::string& text, bool flushed) {
  std::string tmp = path + ".NEW";
  auto f = env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  if (Status st = (*f)->write_at(0, text.data(), text.size()); !st) return st;
  if (flushed)
    if (Status st = (*f)->sync(); !st) return st;
  f->reset();
  if (Status st = env.rename(tmp, path); !st) return st;
  if (!flushed) return {};
  size_t slash = path.rfind('/');
  return env.sync_folder(slash == std::string::npos ? "." : path.substr(0, slash));
}

namespace {

// The same written over the file's old content (a folder job, which writes these files at
// every save): no new file and no rename, so only the first write touches the folder. The
// readers take the first line of each key, so a longer old content cut off after the write
// never misleads them.
Status write_small_file_in_place(xbase::Env& env, const std::string& path, const std::string& text, bool flushed) {
  bool existed = env.exists_exact(path);
  if (Status st = write_in_place(env, path, text, flushed); !st) return st;
  if (!flushed || existed) return {};
  size_t slash = path.rfind('/');
  return env.sync_folder(slash == std::string::npos ? "." : path.substr(0, slash));
}

}  // namespace

base::Result<std::string> read_small_file(xbase::Env& env, const std::string& path) {
  return store::read_whole_file(env, path);
}

namespace {

// "KEY=value" lines.
std::string value_of(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

Status write_state(store::Session& s, const std::string& cpf, bool complete, bool in_place = false) {
  std::string text = "CPF=" + cpf + "\nFOLDER=" + s.folders.LOCARQ + "\nCOMPLETE=" + (complete ? "S" : "N") + "\n";
  return in_place ? write_small_file_in_place(s.env, state_path(s), text, false)
                  : write_small_file(s.env, state_path(s), text, false);
}

// --- who has a declaration open ---

std::string open_list_path(store::Session& s, const std::string& cpf) {
  return s.folders.LOCARQ + "ABERTA" + cpf + ".TXT";
}

// The entries of the open list, in order; nullopt when the folder has no list for `cpf`.
std::optional<std::vector<std::string>> read_open_list(store::Session& s, const std::string& cpf) {
  const std::string path = open_list_path(s, cpf);
  if (!s.env.exists_exact(path)) return std::nullopt;
  std::vector<std::string> out;
  auto text = read_small_file(s.env, path);
  if (!text) return out;  // unreadable: no live entry is known
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);)
    if (line.size() == 2 && std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
  return out;
}

// The entries of terminals still running (this terminal's own is kept as it is).
std::vector<std::string> live_entries(store::Session& s, const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& nn : entries)
    if (nn == s.NUSU || store::terminal_running(s, nn)) out.push_back(nn);
  return out;
}

// Rewrites the open list of `cpf` with this terminal added last (`opening`) or taken out, the
// stale entries dropped; the NUSUAT the register gets with it: the last live entry, blank when
// none remains. Run under the register record's lock. A folder without a list starts from
// NUSUAT as the register has it (`nusuat`).
base::Result<std::string> update_open_list(store::Session& s, const std::string& cpf, const std::string& nusuat,
                                           bool opening) {
  auto listed = read_open_list(s, cpf);
  std::vector<std::string> entries = listed ? *listed : std::vector<std::string>{};
  if (!listed && !base::is_blank(nusuat)) entries.push_back(std::string(base::RTRIM(nusuat)));
  entries = live_entries(s, entries);
  std::erase(entries, s.NUSU);
  if (opening) entries.push_back(s.NUSU);
  const std::string path = open_list_path(s, cpf);
  if (entries.empty()) {
    if (listed)
      if (Status st = s.env.remove(path); !st) return st;
    return std::string();
  }
  std::string text;
  for (const std::string& nn : entries) text += nn + "\n";
  if (!listed || *listed != entries)
    if (Status st = write_small_file(s.env, path, text, false); !st) return st;
  return entries.back();
}

// --- waiting for tables ---

// Waits half a second before the next attempt at something another terminal holds. False
// when the wait is over: a batch run past its limit, or the operator pressed Esc and chose
// not to wait again.
bool wait_again(store::Session& s, base::Clock::TimePoint started, std::string_view message, bool operator_may_stop) {
  if (s.wait_limit && s.clock().now() - started >= *s.wait_limit) return false;
  s.op.message_line(message);
  if (operator_may_stop && s.op.escape_pressed()) {
    base::Box ask;
    ask.mode = base::BOX_YES_NO;
    ask.lines = {std::string("Outro terminal está usando os arquivos desta pasta."_cp),
                 std::string("Continua aguardando?"_cp)};
    if (s.op.AVISOSN(ask) != "S") return false;
  }
  s.clock().sleep_for(std::chrono::milliseconds(500));
  return true;
}

// Opens declaration table n for copying its rows out: the register shared, the others
// exclusively, waiting for a terminal that holds them.
Status open_for_loading(store::Session& s, int n) {
  auto started = s.clock().now();
  for (;;) {
    Status st = store::ABERTURA(s, n, n != kRegister);
    if (st || st.code() != Code::LOCKED) return st;
    if (n == kReturn) {
      if (!wait_again(s, started, "Aguardando outro Terminal carregar dados..."_cp, false))
        return Status(Code::CANCELLED, "IMP01: held by another terminal");
      continue;
    }
    if (s.wait_limit) {
      if (!wait_again(s, started, "Aguardando outro Terminal carregar dados..."_cp, false))
        return Status(Code::CANCELLED, "IMP" + two(n) + ": held by another terminal");
      continue;
    }
    base::Box ask;
    ask.mode = base::BOX_YES_NO;
    ask.lines = {std::string("Outro terminal esta usando o arquivo IMP"_cp) + two(n) + std::string(base::CANOATUAL) + ".DBF",
                 "                Aguarde ?"};
    if (s.op.AVISOSN(ask) != "S") return Status(Code::CANCELLED, "IMP" + two(n) + ": the operator gave up waiting");
    s.clock().sleep_for(std::chrono::milliseconds(500));
  }
}

// --- rows ---

template <class R>
Status read_taxpayer_rows(Table& t, const std::string& cpf, const std::string& atv, std::vector<R>& out) {
  out.clear();
  int cpf_field = t.field_index("CPF");
  int atv_field = atv.empty() ? -1 : t.field_index("ATV_BRASIL");
  if (cpf_field < 0) return Status(Code::DAMAGED, t.path() + ": no CPF field");
  if (Status st = t.set_order(1); !st) return st;
  if (Status st = t.seek(cpf); !st) return st;
  while (!t.eof() && t.raw(cpf_field) == cpf) {
    if (atv_field < 0 || base::RTRIM(t.raw(atv_field)) == base::RTRIM(atv)) {
      R r;
      if (Status st = store::read_record(t, r); !st) return st;
      out.push_back(std::move(r));
    }
    if (Status st = t.skip(1); !st) return st;
  }
  return {};
}

// Replaces the taxpayer's rows in place: its records overwritten in record order, extra rows
// appended, surplus records cleared of their CPF and marked deleted.
// Deletes the live rows without a CPF: only a save that a crash interrupted between clearing
// a surplus row's CPF and marking it deleted leaves one.
Status purge_rows_without_cpf(Table& t, int cpf_field) {
  const std::string blank(11, ' ');
  for (;;) {
    if (Status st = t.seek(blank); !st) return st;
    if (t.eof() || t.raw(cpf_field) != blank) return {};
    if (Status st = t.delete_record(); !st) return st;
  }
}

// `*written` (when given) says whether the table was written: the taxpayer had rows in it or
// has rows now, or a redo went through it.
template <class R>
Status replace_taxpayer_rows(Table& t, const std::string& cpf, const std::string& atv, const std::vector<R>& rows,
                             bool redo, bool* written = nullptr) {
  int cpf_field = t.field_index("CPF");
  int atv_field = atv.empty() ? -1 : t.field_index("ATV_BRASIL");
  if (cpf_field < 0) return Status(Code::DAMAGED, t.path() + ": no CPF field");
  std::vector<uint32_t> recnos;
  if (Status st = t.set_order(1); !st) return st;
  if (Status st = t.seek(cpf); !st) return st;
  while (!t.eof() && t.raw(cpf_field) == cpf) {
    if (atv_field < 0 || base::RTRIM(t.raw(atv_field)) == base::RTRIM(atv)) recnos.push_back(t.recno());
    if (Status st = t.skip(1); !st) return st;
  }
  std::sort(recnos.begin(), recnos.end());
  if (written) *written = redo || !rows.empty() || !recnos.empty();
  for (size_t i = 0; i < rows.size(); ++i) {
    Status st = i < recnos.size() ? t.go_to(recnos[i]) : t.append_blank();
    if (!st) return st;
    if (st = store::write_record(t, rows[i]); !st) return st;
    if (st = t.commit(); !st) return st;
  }
  for (size_t i = rows.size(); i < recnos.size(); ++i) {
    if (Status st = t.go_to(recnos[i]); !st) return st;
    if (Status st = t.set_text(cpf_field, ""); !st) return st;
    if (Status st = t.commit(); !st) return st;
    if (Status st = t.delete_record(); !st) return st;
  }
  if (redo)
    if (Status st = purge_rows_without_cpf(t, cpf_field); !st) return st;
  return t.flush();
}

// Writes one work copy whole, with its index.
// An empty one is no file at all (reading a missing work copy gives no rows), which spares the
// load and the save most of the tables a typical declaration does not use.
// `in_place`: built in memory and written over the old files (see MemoryEnv), for a folder
// job, which never has a work copy open; otherwise a new table replaces the old one, refused
// while this terminal has it open.
template <class R>
Status write_work_copy(store::Session& s, int n, const std::vector<R>& rows, bool in_place = false) {
  const store::WorkCopySpec* w = store::find_work_copy(n + 20);
  std::string path = work_copy_path(s, n);
  UnflushedEnv env(s.env);
  if (rows.empty()) {
    // The work copies are named by this program only: found by their exact names.
    for (const char* ext : {".DBF", ".CDX"})
      if (s.env.exists_exact(path + ext))
        if (Status st = env.remove(path + ext); !st) return st;
    return {};
  }
  MemoryEnv memory;
  xbase::Env& target = in_place ? static_cast<xbase::Env&>(memory) : env;
  auto t = Table::create(target, path + ".DBF", store::field_defs(R::fields()), xbase::Share::EXCLUSIVE, true);
  if (!t) return t.status();
  for (const R& r : rows) {
    if (Status st = (*t)->append_blank(); !st) return st;
    if (Status st = store::write_record(**t, r); !st) return st;
  }
  if (Status st = (*t)->create_index(path + ".CDX", w->key); !st) return st;
  if (Status st = (*t)->close(); !st) return st;
  if (in_place)
    for (const auto& [name, bytes] : memory.files())
      if (Status st = write_in_place(env, name, *bytes); !st) return st;
  return {};
}

// Reads a work copy back in record order (its index is not trusted after a crash).
template <class R>
Status read_work_copy(store::Session& s, int n, std::vector<R>& rows) {
  rows.clear();
  std::string path = work_copy_path(s, n) + ".DBF";
  if (!s.env.exists(path)) return {};
  auto t = Table::open(s.env, path, xbase::Share::EXCLUSIVE);
  if (!t) return t.status();
  if (Status st = (*t)->go_top(); !st) return st;
  while (!(*t)->eof()) {
    R r;
    if (Status st = store::read_record(**t, r); !st) return st;
    rows.push_back(std::move(r));
    if (Status st = (*t)->skip(1); !st) return st;
  }
  return (*t)->close();
}

// The holder's carnê-leão row: the record whose CPFdepen is blank.
store::imp12::Record* holder_leao(Declaration& d) {
  for (auto& r : d.IMP12)
    if (base::is_blank(r.CPFdepen)) return &r;
  return nullptr;
}

// The holder's carnê-leão row follows the variables; one is added when they hold amounts.
void sync_holder_leao(Declaration& d) {
  store::imp12::Record* leao = holder_leao(d);
  store::imp12::Record fresh;
  store_carne_leao(d.vars, leao ? *leao : fresh);
  (leao ? *leao : fresh).CPFdepen = "";
  if (leao) return;
  bool amounts = false;
  fresh.visit([&](std::string_view, auto, const auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>) amounts = amounts || !member.is_zero();
  });
  if (amounts) d.IMP12.insert(d.IMP12.begin(), fresh);
}

bool uses_rural(const Declaration& d) { return base::RTRIM(d.vars.TEMRURAL) == "S"; }
std::string rural_location(const Declaration& d) { return std::string(base::RTRIM(d.vars.ATV_BRASIL)); }

// --- the save's preparation ---

template <class R, class Key>
void stable_order(std::vector<R>& rows, Key key) {
  std::stable_sort(rows.begin(), rows.end(), [&](const R& a, const R& b) { return key(a) < key(b); });
}

// Items numbered 1, 2, 3 … in their order, then 10, 20, 30 … when the last stays below 9999;
// all or nothing.
template <class R, class Member>
void renumber(std::vector<R>& rows, Member member) {
  stable_order(rows, [&](const R& r) { return r.*member; });
  bool times_ten = Decimal(static_cast<long long>(rows.size()) * 10) < Decimal(9999);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].*member = Decimal(static_cast<long long>(i + 1) * (times_ten ? 10 : 1));
}

// Reads the numeric field `index` of a record (the monthly runs are addressed by offset).
template <class R>
Decimal number_at(const R& rec, int index) {
  Decimal out;
  rec.visit([&](std::string_view, auto i, const auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
      if (int(i) == index) out = member;
  });
  return out;
}

void prepare_rows(Declaration& d, bool keep_order = false, bool every_rural_location = false) {
  if (!keep_order) {
    stable_order(d.IMP02, [](const store::imp02::Record& r) { return r.DT_LC; });
    stable_order(d.IMP19, [](const store::imp19::Record& r) { return r.DT_LC; });
    renumber(d.IMP04, &store::imp04::Record::I7_0);
    renumber(d.IMP05, &store::imp05::Record::I8_0);
    stable_order(d.IMP06, [](const store::imp06::Record& r) { return r.I6_3; });
  }
  for (auto& op : d.IMP07)
    if (op.TIPO_BEM != Decimal(4) && base::is_blank(op.CPFALIEN)) op.CPFALIEN = d.vars.CPF;
  for (int n : kItemTables)
    with_rows(d, n, [&](auto& rows) {
      for (auto& r : rows) {
        r.CPF = d.vars.CPF;
        // Rural rows belong to the location loaded: a save replaces only that location's rows.
        if constexpr (requires { r.ATV_BRASIL; })
          if (!every_rural_location) r.ATV_BRASIL = d.vars.ATV_BRASIL;
      }
    });
}

// The DARF bookkeeping of the register and the declaration's size.
void bookkeeping(Declaration& d) {
  Vars& v = d.vars;
  // carnê-leão: months with a positive amount I2_7mm, over every person's grid
  int leao_months = 0;
  Decimal leao_sum;
  for (const auto& r : d.IMP12)
    for (int m = 0; m < 12; ++m) {
      Decimal x = number_at(r, store::imp12::I2_701 + 7 * m);
      if (x > Decimal()) {
        ++leao_months;
        leao_sum += x;
      }
    }
  v.NRCLEAO = leao_months;
  v.DFCLEAO = leao_sum;

  // capital gains: months whose tax still due is positive; −1 when none is but operations count
  int gain_months = 0, counting_ops = 0;
  Decimal gain_sum;
  constexpr int kMonthStride = store::imp07::REC_MES02 - store::imp07::REC_MES01;
  for (int m = 0; m < 12; ++m) {
    Decimal due;
    for (const auto& op : d.IMP07)
      if (op.TIPO_BEM != Decimal(4))
        due += number_at(op, store::imp07::IMP_DEV01 + kMonthStride * m) - number_at(op, store::imp07::IMP_PAG01 + kMonthStride * m);
    if (due > Decimal()) {
      ++gain_months;
      gain_sum += due;
    }
  }
  for (const auto& op : d.IMP07)
    if (op.TIPO_BEM != Decimal(4) && (op.VAL_ALI <= op.CUS_ATUAL || op.GAN_TRIV.is_zero())) ++counting_ops;
  v.NRGCAPIT = gain_months > 0 ? gain_months : (counting_ops > 0 ? -1 : 0);
  v.DFGCAPIT = gain_sum;

  // variable income: kind 4 operations numbered above 24 without a day-trade mark
  int vi_months = 0;
  bool vi_positive_amount = false;
  Decimal vi_sum;
  for (int m = 0; m < 12; ++m) {
    Decimal month;
    for (const auto& op : d.IMP07) {
      if (op.TIPO_BEM != Decimal(4) || op.RVAR_NRO <= Decimal(24) || !base::is_blank(op.DAY_TRADE)) continue;
      Decimal amount = number_at(op, store::imp07::REC_MES01 + kMonthStride * m);
      if (amount > Decimal()) vi_positive_amount = true;
      month += op.RVAR_NRO == Decimal(25) ? amount : -amount;
    }
    if (month > Decimal()) {
      ++vi_months;
      vi_sum += month;
    }
  }
  v.NRRVARIV = vi_months > 0 ? vi_months : (vi_positive_amount ? -1 : 0);
  v.DFRVARIV = vi_sum;

  // the declaration's size: every work copy of tables 1 … 14 as a file would be
  auto file_size = [](std::span<const store::FieldSpec> f, size_t rows) {
    return store::record_length(f) * rows + 32 * (f.size() + 1) + 1 + 1;
  };
  size_t size = file_size(store::imp01::Record::fields(), 1) + file_size(store::imp09::Record::fields(), 1);
  for (int n : kItemTables)
    if (n <= 14)
      with_rows(d, n, [&](auto& rows) {
        using R = typename std::decay_t<decltype(rows)>::value_type;
        size += file_size(R::fields(), rows.size());
      });
  v.TAM_USO = Decimal(static_cast<long long>(std::min<size_t>(size, 999999)));

  // limits of what the register's fields hold
  if (v.INDGAS > Decimal(999)) v.INDGAS = Decimal(999);
  if (v.INDGAS < Decimal::of(-9999, 2)) v.INDGAS = Decimal::of(-9999, 2);
  if (v.SALDO < Decimal::of(-9999999999LL, 2)) v.SALDO = Decimal::of(-9999999999LL, 2);
}

// The register record as the save writes it: the variables, with its two adjusted copies.
store::imp09::Record register_record(const Vars& v, const std::string& nusuat) {
  store::imp09::Record r;
  store_register(v, r);
  r.I13_27 = v.I13_27 + v.I13_28;
  r.I13_35 = v.I13_35 - v.I13_34;
  r.NUSUAT = nusuat;
  return r;
}

Status write_work_set(store::Session& s, Declaration& d, bool in_place = false) {
  if (Status st = write_state(s, d.vars.CPF, false, in_place); !st) return st;
  store::imp01::Record ret;
  store_return(d.vars, ret);
  store::imp09::Record reg;
  store_register(d.vars, reg);
  if (Status st = write_work_copy(s, kReturn, std::vector<store::imp01::Record>{ret}, in_place); !st) return st;
  if (Status st = write_work_copy(s, kRegister, std::vector<store::imp09::Record>{reg}, in_place); !st) return st;
  for (int n : kItemTables) {
    Status st;
    with_rows(d, n, [&](auto& rows) { st = write_work_copy(s, n, rows, in_place); });
    if (!st) return st;
  }
  // The cash-book entries only with a posting; an older posting's copy is dropped.
  if (Status st = write_work_copy(s, kCashBook, d.with_cash_book ? d.IMP13 : std::vector<store::imp13::Record>{},
                                  in_place);
      !st)
    return st;
  return write_state(s, d.vars.CPF, true, in_place);
}

}  // namespace

// Opens, exclusively, every table a save writes besides the register; all or none, so a save
// that cannot get one of them writes nothing. Waits while another terminal holds one.
Status open_tables_for_saving(store::Session& s, const std::vector<int>& tables) {
  return open_held_tables(s, tables, true);
}

Status open_held_tables(store::Session& s, const std::vector<int>& tables, bool exclusive) {
  auto started = s.clock().now();
  for (;;) {
    Status failure;
    for (int n : tables) {
      failure = store::ABERTURA(s, n, exclusive);
      if (!failure) break;
    }
    if (failure) return {};
    for (int n : tables) s.close_slot(n);
    if (failure.code() != Code::LOCKED) return failure;
    if (!wait_again(s, started, "Aguardando outro Terminal carregar dados..."_cp, true))
      return Status(Code::CANCELLED, failure.message());
  }
}

namespace {

std::vector<int> tables_saved(const Declaration& d, bool every_rural_location) {
  std::vector<int> out = {kReturn};
  for (int n : kItemTables) {
    // An import's save writes the rural rows of both locations but leaves the rural cash book
    // (IMP19), which it never reads, as it is.
    if (every_rural_location && n == 19) continue;
    if (!is_rural(n) || uses_rural(d) || every_rural_location) out.push_back(n);
  }
  if (d.with_cash_book) out.push_back(kCashBook);
  return out;
}

// Positions the register on the taxpayer's record and locks it. A taxpayer without one gets
// his record only at the end of the save, appended whole with his CPF (`*append`): a blank
// record appended now would stay behind, live and in no index, if the save stopped before
// its marker.
Status lock_register_record(store::Session& s, const std::string& cpf, bool* append) {
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  s.current = kRegister;
  Table* reg = s.table(kRegister);
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  *append = !reg->found();
  return *append ? Status() : store::REC_LOCK(s, 5);
}

// Whether the taxpayer has a live register record (the register left open).
base::Result<bool> is_registered(store::Session& s, const std::string& cpf) {
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  Table* reg = s.table(kRegister);
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  return reg->found();
}

// The same on the register a folder job holds open. A declaration opened meanwhile on a
// terminal is not written over (LOCKED).
Status lock_held_register_record(store::Session& s, const std::string& cpf, bool* append) {
  Table* reg = s.table(kRegister);
  if (!reg) return Status(Code::INVALID, "IMP09: not open for saving");
  s.current = kRegister;
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  *append = !reg->found();
  if (*append) return {};
  if (Status st = store::REC_LOCK(s, 5); !st) return st;
  std::string_view open_on = base::RTRIM(reg->raw(reg->field_index("NUSUAT")));
  if (open_on.empty()) return {};
  std::string terminal(open_on);
  reg->unlock();
  return Status(Code::LOCKED, "CPF " + cpf + ": open on terminal " + terminal);
}

// Adds the register record whole: filled in the buffer, then written with its CPF at once.
// Another terminal appending at the same moment is waited for, as ADD_REC waits.
Status append_register_record(store::Session& s, const store::imp09::Record& r) {
  Table* reg = s.table(kRegister);
  auto started = s.clock().now();
  for (;;) {
    Status st = reg->begin_append();
    if (st) st = store::write_record(*reg, r);
    if (st) st = reg->commit();
    if (st || st.code() != Code::LOCKED) return st;
    if (s.clock().now() - started >= std::chrono::seconds(5)) return st;
    s.clock().sleep_for(std::chrono::milliseconds(500));
  }
}

// Writes the work set's rows into the declaration folder: the return and the item tables,
// then the register record (NUSUAT last), appended when the taxpayer has none (`append`);
// with `notes_only` the register record is only let go. Tables and the register lock are
// already held.
Status apply_save(store::Session& s, Declaration& d, const std::vector<int>& tables, const std::string& nusuat,
                  bool redo, bool every_rural_location, bool append, bool notes_only,
                  std::vector<int>* written = nullptr) {
  const std::string& cpf = d.vars.CPF;
  // Rural rows are replaced for the location loaded, or for both when the rows carry their own.
  std::string atv = every_rural_location ? "" : rural_location(d);
  for (int n : tables) {
    Table* t = s.table(n);
    if (!t) return Status(Code::INVALID, "IMP" + two(n) + ": not open for saving");
    Status st;
    bool changed = false;
    if (n == kReturn) {
      store::imp01::Record ret;
      store_return(d.vars, ret);
      st = replace_taxpayer_rows(*t, cpf, "", std::vector<store::imp01::Record>{ret}, redo, &changed);
    } else {
      with_rows(d, n,
                [&](auto& rows) { st = replace_taxpayer_rows(*t, cpf, is_rural(n) ? atv : "", rows, redo, &changed); });
    }
    if (!st) return Status(st.code(), "IMP" + two(n) + ": " + st.message());
    if (changed && written) written->push_back(n);
    s.op.message_line(std::string("Salvando IMP"_cp) + two(n));
  }
  Table* reg = s.table(kRegister);
  if (notes_only) {
    // The findings alone: the register record stays as it is.
  } else if (append) {
    if (Status st = append_register_record(s, register_record(d.vars, nusuat)); !st) return st;
  } else {
    // The open list follows the save: a closing save takes this terminal out, an intermediate
    // one keeps it (last); NUSUAT names the last terminal that still has the declaration open.
    auto kept = update_open_list(s, cpf, reg->text(reg->field_index("NUSUAT")), !nusuat.empty());
    if (!kept) return kept.status();
    if (Status st = store::write_record(*reg, register_record(d.vars, *kept)); !st) return st;
  }
  if (Status st = reg->unlock(); !st) return st;
  return reg->flush();
}

// The save marker: "saving CPF X into folder F", on the disk before the tables are touched.
// A folder job writes it over the old one, and clears it when the save is done by writing
// "DONE" over its first line (no truncation: the file keeps its blocks for the next save). An
// empty or cleared marker is no interrupted save.
constexpr std::string_view kMarkerDone = "DONE\n";

bool marker_cleared(const std::string& text) { return text.empty() || text.starts_with(kMarkerDone); }

// A lone save's marker, written under its own name (no temporary file renamed over it): until
// its flush returns, no table has been touched, so a marker that a stop leaves empty (no
// interrupted save) or a power cut leaves written whole before its flush (the save completed
// from the work set, which is complete before the marker is begun) both leave the taxpayer
// whole; a text within one sector is never written in part (a longer one, from a very long
// folder name, goes through a temporary file renamed over it). This saves the rename and the
// second journal commit it costs; the flush of the file and then of the folder put both the
// text and the name on the disk before the tables are touched.
Status write_marker_file(xbase::Env& env, const std::string& path, const std::string& text) {
  constexpr size_t kSector = 512;
  if (text.size() > kSector) return write_small_file(env, path, text, true);
  auto f = env.open(path, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  if (Status st = (*f)->write_at(0, text.data(), text.size()); !st) return st;
  if (Status st = (*f)->sync(); !st) return st;
  f->reset();
  size_t slash = path.rfind('/');
  return env.sync_folder(slash == std::string::npos ? "." : path.substr(0, slash));
}

Status save_marker(store::Session& s, const Declaration& d, bool final, bool in_place, bool every_rural_location,
                   bool notes_only) {
  std::string text = "CPF=" + d.vars.CPF + "\nFOLDER=" + s.folders.LOCARQ + "\nFINAL=" + (final ? "S" : "N") + "\n" +
                     (every_rural_location ? "RURAL=ALL\n" : "") + (notes_only ? "NOTES=S\n" : "") +
                     (d.with_cash_book ? "CASHBOOK=S\n" : "");
  return in_place ? write_small_file_in_place(s.env, marker_path(s), text, true)
                  : write_marker_file(s.env, marker_path(s), text);
}

// Puts every file of the tables a lone save wrote on the disk (each table, its index files and
// its memo file), before the save's marker goes: a marker removed while table pages are still
// only in memory would leave, after a power cut, a taxpayer half written and nothing to
// complete it. `written`: the tables holding the taxpayer's rows before or after the save (a
// table where he has none was not written and is left alone), and the register. Each file's
// data alone is flushed (fdatasync): the save writes records in place and appends, and the
// size an append changes goes with the data flush.
Status flush_saved_tables(store::Session& s, std::vector<int> written) {
  written.push_back(kRegister);
  for (int n : written) {
    Table* t = s.table(n);
    if (!t) continue;
    if (Status st = t->flush(); !st) return st;
    std::vector<std::string> files = {t->path()};
    for (int i = 1; i <= t->index_count(); ++i) files.push_back(t->index_path(i));
    const std::string& dbf = t->path();
    const std::string memo = dbf.substr(0, dbf.size() - 3) + (dbf.ends_with("dbf") ? "dbt" : "DBT");
    if (s.env.exists_exact(memo)) files.push_back(memo);
    for (const std::string& path : files) {
      auto f = s.env.open(path, xbase::OpenMode::READ_WRITE);
      if (!f) return f.status();
      if (Status st = (*f)->sync(); !st) return st;
    }
  }
  return {};
}

// The writing half of a save, also run to complete an interrupted one (`redo`): then every
// index of the tables is rebuilt first, since a crash may have left one behind its table.
// `held`: the register (shared) and every declaration table (exclusively) are already open in
// their slots, held by a folder job, and stay open. `notes_only`: only the taxpayer's rows of
// the observation list (the folder check's findings), under the register record's lock.
Status write_declaration(store::Session& s, Declaration& d, bool final, bool redo, bool held = false,
                         bool every_rural_location = false, bool notes_only = false) {
  const std::string nusuat = final ? "" : s.NUSU;
  std::vector<int> tables = notes_only ? std::vector<int>{kNotes} : tables_saved(d, every_rural_location);
  Status st;
  bool append = false;
  if (notes_only && !held) {
    // Completing the findings of a taxpayer deleted since: nothing of his is written back.
    auto registered = is_registered(s, d.vars.CPF);
    if (!registered) return registered.status();
    if (!*registered) {
      s.close_slot(kRegister);
      return s.env.remove(marker_path(s));
    }
  }
  if (held) {
    st = lock_held_register_record(s, d.vars.CPF, &append);
  } else {
    bool rebuild = s.REFAZ_IND;
    s.REFAZ_IND = redo;
    st = lock_register_record(s, d.vars.CPF, &append);
    if (st) {
      st = open_tables_for_saving(s, tables);
      if (!st) s.close_slot(kRegister);
    }
    s.REFAZ_IND = rebuild;
  }
  if (!st) return st;
  if (!redo) st = save_marker(s, d, final, held, every_rural_location, notes_only);
  std::vector<int> written;
  if (st) st = apply_save(s, d, tables, nusuat, redo, every_rural_location, append, notes_only, &written);
  if (st && !held) st = flush_saved_tables(s, written);
  if (!held) {
    for (int n : tables) s.close_slot(n);
    s.close_slot(kRegister);
  } else if (!st) {
    s.table(kRegister)->unlock();
  }
  if (!st) return st;  // the marker stays: the next start completes the save
  if (held && !redo) return write_in_place(s.env, marker_path(s), std::string(kMarkerDone), false, true);
  return s.env.remove(marker_path(s));
}

// Reads the taxpayer's rows out of every declaration table into `d` (its variables cleared
// first). `held`: the tables are open in their slots already (a folder job) and stay open;
// otherwise each is opened for loading and closed again.
Status read_declaration(store::Session& s, Declaration& d, const std::string& cpf, bool held) {
  auto open = [&](int n) -> Status {
    if (!held) return open_for_loading(s, n);
    if (!s.table(n)) return Status(Code::INVALID, "IMP" + two(n) + ": not open for loading");
    return {};
  };
  auto done = [&](int n) {
    if (!held) s.close_slot(n);
  };
  d = Declaration();
  LIMPVAR(d.vars);
  d.vars.CPF = cpf;
  // The register first, then the return, so a field both hold keeps the return's value.
  if (Status st = open(kRegister); !st) return st;
  {
    std::vector<store::imp09::Record> reg;
    if (Status st = read_taxpayer_rows(*s.table(kRegister), cpf, "", reg); !st) return st;
    if (!reg.empty()) load_register(d.vars, reg.front());
  }
  if (Status st = open(kReturn); !st) return st;
  {
    std::vector<store::imp01::Record> ret;
    Status st = read_taxpayer_rows(*s.table(kReturn), cpf, "", ret);
    done(kReturn);
    if (!st) return st;
    if (!ret.empty()) {
      s.op.message_line("Reprocessando..."_cp);
      load_return(d.vars, ret.front());
    } else {
      s.op.message_line("Criando os dados."_cp);
    }
  }
  std::string atv = rural_location(d);
  for (int n : kItemTables) {
    if (Status st = open(n); !st) return st;
    Status st;
    with_rows(d, n, [&](auto& rows) { st = read_taxpayer_rows(*s.table(n), cpf, is_rural(n) ? atv : "", rows); });
    done(n);
    if (!st) return Status(st.code(), "IMP" + two(n) + ": " + st.message());
  }
  if (store::imp12::Record* leao = holder_leao(d)) load_carne_leao(d.vars, *leao);
  d.vars.CPF = cpf;
  return {};
}

}  // namespace

void prepare_for_saving(Declaration& d) {
  prepare_rows(d);
  sync_holder_leao(d);
  bookkeeping(d);
}

void register_quotas(Vars& v) {
  v.NRQUOTA = v.QTD_QUOTA;
  v.DFQUOTA = v.I13_37;
}

store::imp09::Record saved_register_record(const Vars& v, const std::string& nusuat) {
  return register_record(v, nusuat);
}

base::Result<WorkSetState> work_set_state(store::Session& s) {
  if (!s.env.exists(state_path(s))) return WorkSetState{};
  auto text = read_small_file(s.env, state_path(s));
  if (!text) return text.status();
  return WorkSetState{value_of(*text, "CPF"), value_of(*text, "FOLDER"), value_of(*text, "COMPLETE") == "S"};
}

Status read_work_set(store::Session& s, Declaration& d) {
  d = Declaration();
  std::vector<store::imp09::Record> reg;
  std::vector<store::imp01::Record> ret;
  if (Status st = read_work_copy(s, kRegister, reg); !st) return st;
  if (Status st = read_work_copy(s, kReturn, ret); !st) return st;
  if (reg.empty() || ret.empty()) return Status(Code::DAMAGED, "the work set has no register or return record");
  for (int n : kItemTables) {
    Status st;
    with_rows(d, n, [&](auto& rows) { st = read_work_copy(s, n, rows); });
    if (!st) return st;
  }
  load_register(d.vars, reg.front());
  load_return(d.vars, ret.front());
  if (store::imp12::Record* leao = holder_leao(d)) load_carne_leao(d.vars, *leao);
  return {};
}

base::Result<WorkSetState> unsaved_work_set(store::Session& s) {
  auto state = work_set_state(s);
  if (!state || state->cpf.empty() || !state->complete) return state ? WorkSetState{} : state;
  // Its declaration is still marked open on this terminal: the opening that wrote the work
  // set never ended with a save or a leave.
  auto reg = Table::open(s.env, state->folder + "IMP09" + std::string(base::CANOATUAL) + ".DBF", xbase::Share::SHARED, true);
  if (!reg) return WorkSetState{};
  int cpf = (*reg)->field_index("CPF"), nusuat = (*reg)->field_index("NUSUAT");
  if (cpf < 0 || nusuat < 0) return WorkSetState{};
  for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
    if ((*reg)->raw(cpf) == state->cpf) return base::RTRIM((*reg)->raw(nusuat)) == s.NUSU ? *state : WorkSetState{};
  return WorkSetState{};
}

Status INIC_VAR(store::Session& s, Declaration& d, const std::string& cpf, const LoadOptions& options,
                const Engines& engines) {
  if (options.recovering) {
    auto state = work_set_state(s);
    if (!state) return state.status();
    if (state->cpf != cpf || state->folder != s.folders.LOCARQ || !state->complete)
      return Status(Code::INVALID, "the work set is not the complete set of CPF " + cpf + " of this folder");
    if (Status st = read_work_set(s, d); !st) return st;
  } else {
    // Loading afresh replaces the work set; one that holds another taxpayer's unsaved work is
    // replaced only when the operator says so.
    auto unsaved = unsaved_work_set(s);
    if (unsaved && !unsaved->cpf.empty() && (unsaved->cpf != cpf || unsaved->folder != s.folders.LOCARQ)) {
      base::Box ask;
      ask.mode = base::BOX_YES_NO;
      ask.lines = {std::string("As últimas informações trabalhadas do CPF "_cp) + base::PADR(unsaved->cpf, 11) +
                       std::string(" não foram salvas."_cp),
                   std::string("Descarta essas informações e abre outro contribuinte?"_cp)};
      if (s.op.AVISOSN(ask) != "S") return Status(Code::CANCELLED, "the work set holds unsaved work of CPF " + unsaved->cpf);
    }
    // A deletion or recovery of this taxpayer that a crash left half done is settled first.
    if (Status st = wait_for_deletions(s, cpf); !st) return st;
    if (Status st = read_declaration(s, d, cpf, false); !st) return st;
    // Without the rows, the state still says the work set holds no complete declaration: an
    // older complete set of this taxpayer, with the open mark written below, would otherwise be
    // taken for unsaved work and offered over the tables.
    Status st = options.write_work_set ? write_work_set(s, d) : write_state(s, cpf, false);
    if (!st) return st;
  }
  if (engines.recompute) engines.recompute(s, d);
  if (options.mark_open) {
    if (Status st = store::ABERTURA(s, kRegister); !st) return st;
    Table* reg = s.table(kRegister);
    s.current = kRegister;
    if (Status st = reg->set_order(1); !st) return st;
    if (Status st = reg->seek(cpf); !st) return st;
    if (reg->found()) {
      if (Status st = store::REC_LOCK(s, 5); !st) return st;
      auto nusuat = update_open_list(s, cpf, reg->text(reg->field_index("NUSUAT")), true);
      Status st = nusuat ? reg->set_text(reg->field_index("NUSUAT"), *nusuat) : nusuat.status();
      Status unlocked = reg->unlock();
      if (!st) return st;
      if (!unlocked) return unlocked;
    }
  }
  return {};
}

namespace {

// SALVATUDO's steps: the protected status refused, the computation, the work set (the redo
// log), then the tables written (opened here, or `held` by a folder job).
Status save_declaration(store::Session& s, Declaration& d, const SaveOptions& options, const Engines& engines,
                        bool held) {
  if (store::protected_status(s.define, d.vars.ESTATUS)) {
    if (options.final)
      s.op.AVISOSN({std::string("Declaração com Status de proteção contra alteração."_cp),
                    std::string("Não é permitido salvar qualquer modificação!"_cp)});
    else
      s.op.AVISOSN({std::string("Declaração com Status de proteção contra alteração."_cp),
                    std::string("Configurado para não salvar qualquer modificação!"_cp),
                    std::string("Se desejar salvar mude o Status na tela F11"_cp)});
    return Status(Code::ACCESS_DENIED, "protected status");
  }
  // A folder job settled every deletion before it took its tables; a lone save settles this
  // taxpayer's, so it never writes over a declaration half deleted.
  if (!held)
    if (Status st = wait_for_deletions(s, d.vars.CPF); !st) return st;
  if (engines.recompute) engines.recompute(s, d);
  prepare_rows(d, options.keep_order, options.every_rural_location);
  sync_holder_leao(d);
  bookkeeping(d);
  if (engines.final_step) engines.final_step(s, d);
  register_quotas(d.vars);
  base::ProgressLine saving(s.op, options.final ? "" : "      Salvando as informaçoes               "_cp);
  if (Status st = write_work_set(s, d, held); !st) return st;
  return write_declaration(s, d, options.final, false, held, options.every_rural_location);
}

}  // namespace

Status SALVATUDO(store::Session& s, Declaration& d, const SaveOptions& options, const Engines& engines) {
  return save_declaration(s, d, options, engines, false);
}

Status load_from_held_tables(store::Session& s, Declaration& d, const std::string& cpf, const Engines& engines) {
  if (Status st = read_declaration(s, d, cpf, true); !st) return st;
  if (engines.recompute) engines.recompute(s, d);
  return {};
}

Status save_into_held_tables(store::Session& s, Declaration& d, const SaveOptions& options, const Engines& engines) {
  return save_declaration(s, d, options, engines, true);
}

Status save_notes_into_held_tables(store::Session& s, Declaration& d) {
  for (auto& r : d.IMP11) r.CPF = d.vars.CPF;
  // The redo log of this save is the notes' copy alone: the state names the taxpayer but not a
  // complete work set, so nothing takes it for a declaration to recover.
  if (Status st = write_state(s, d.vars.CPF, false, true); !st) return st;
  if (Status st = write_work_copy(s, kNotes, d.IMP11, true); !st) return st;
  return write_declaration(s, d, true, false, true, false, true);
}

std::vector<int> declaration_table_numbers() {
  std::vector<int> out = {kRegister, kReturn};
  out.insert(out.end(), std::begin(kItemTables), std::end(kItemTables));
  return out;
}

bool save_interrupted(store::Session& s) {
  if (!s.env.exists_exact(marker_path(s))) return false;
  auto marker = read_small_file(s.env, marker_path(s));
  return !marker || !marker_cleared(*marker);
}

Status recover_interrupted_save(store::Session& s) {
  if (!s.env.exists(marker_path(s))) return {};
  auto marker = read_small_file(s.env, marker_path(s));
  if (!marker) return marker.status();
  if (marker_cleared(*marker)) return s.env.remove(marker_path(s));  // cleared by a finished save
  std::string cpf = value_of(*marker, "CPF");
  std::string folder = value_of(*marker, "FOLDER");
  bool final = value_of(*marker, "FINAL") == "S";
  bool every_rural_location = value_of(*marker, "RURAL") == "ALL";
  bool notes_only = value_of(*marker, "NOTES") == "S";
  auto state = work_set_state(s);
  if (!state) return state.status();
  // The findings' save leaves only its copy of the notes in the work set.
  if (state->cpf != cpf || state->folder != folder || (!state->complete && !notes_only))
    return Status(Code::DAMAGED, "the interrupted save of CPF " + cpf + " has no complete work set");
  Declaration d;
  if (notes_only) {
    d.vars.CPF = cpf;
    if (Status st = read_work_copy(s, kNotes, d.IMP11); !st) return st;
  } else if (Status st = read_work_set(s, d); !st) {
    return st;
  }
  if (value_of(*marker, "CASHBOOK") == "S") {
    d.with_cash_book = true;
    if (Status st = read_work_copy(s, kCashBook, d.IMP13); !st) return st;
  }
  std::string current = s.folders.LOCARQ;
  s.folders.LOCARQ = folder;
  Status st = write_declaration(s, d, final, true, false, every_rural_location, notes_only);
  s.folders.LOCARQ = current;
  return st;
}

Status write_work_copies(store::Session& s, Declaration& d) {
  sync_holder_leao(d);
  return write_work_set(s, d);
}

Status clear_open_mark(store::Session& s, const std::string& cpf) {
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  Table* reg = s.table(kRegister);
  s.current = kRegister;
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  if (!reg->found()) return {};
  if (Status st = store::REC_LOCK(s, 5); !st) return st;
  auto nusuat = update_open_list(s, cpf, reg->text(reg->field_index("NUSUAT")), false);
  Status st = nusuat ? reg->set_text(reg->field_index("NUSUAT"), *nusuat) : nusuat.status();
  Status unlocked = reg->unlock();
  return st ? unlocked : st;
}

std::vector<std::string> open_elsewhere(store::Session& s, const std::string& cpf) {
  auto listed = read_open_list(s, cpf);
  if (listed) {
    std::vector<std::string> out = live_entries(s, *listed);
    std::erase(out, s.NUSU);
    return out;
  }
  // A folder without the list: the register's single mark, as it was kept before.
  auto reg = Table::open(s.env, s.env.resolve_case(s.folders.LOCARQ + "IMP09" + std::string(base::CANOATUAL) + ".DBF"),
                         xbase::Share::SHARED, true);
  if (!reg) return {};
  const int fc = (*reg)->field_index("CPF"), fn = (*reg)->field_index("NUSUAT");
  if (fc < 0 || fn < 0) return {};
  for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
    if ((*reg)->raw(fc) == cpf) {
      const std::string nusuat(base::RTRIM((*reg)->raw(fn)));
      if (!nusuat.empty() && nusuat != s.NUSU) return {nusuat};
      return {};
    }
  return {};
}

Status read_rural_location(store::Session& s, const std::string& cpf, const std::string& location, Declaration& d) {
  for (int n = 15; n <= 19; ++n) {
    const bool held = s.table(n) != nullptr;
    if (!held)
      if (Status st = open_for_loading(s, n); !st) return st;
    Status st;
    with_rows(d, n, [&](auto& rows) { st = read_taxpayer_rows(*s.table(n), cpf, location, rows); });
    if (!held) s.close_slot(n);
    if (!st) return Status(st.code(), "IMP" + two(n) + ": " + st.message());
  }
  return {};
}

Status MUDA_ATV(store::Session& s, Declaration& d, const std::string& location) {
  const std::string old = rural_location(d);
  const std::string now(base::RTRIM(location));
  if (now != "S" && now != "N") return Status(Code::INVALID, "ATV_BRASIL: S or N");
  if (now == old) return {};
  const std::string& cpf = d.vars.CPF;
  if (!old.empty()) {
    std::vector<int> rural = {15, 16, 17, 18, 19};
    for (int n : rural) with_rows(d, n, [&](auto& rows) {
        for (auto& r : rows) {
          r.CPF = cpf;
          if constexpr (requires { r.ATV_BRASIL; }) r.ATV_BRASIL = old;
        }
      });
    if (Status st = open_tables_for_saving(s, rural); !st) return st;
    Status st;
    for (int n : rural) {
      with_rows(d, n, [&](auto& rows) { st = replace_taxpayer_rows(*s.table(n), cpf, old, rows, false); });
      if (!st) break;
    }
    for (int n : rural) s.close_slot(n);
    if (!st) return st;
  }
  // The new location's rows are read whole before any replaces the loaded ones, so a table
  // that cannot be read leaves the declaration on the old location instead of mixing the two.
  Declaration fresh;
  for (int n = 15; n <= 19; ++n) {
    if (Status st = open_for_loading(s, n); !st) return st;
    Status st;
    with_rows(fresh, n, [&](auto& rows) { st = read_taxpayer_rows(*s.table(n), cpf, now, rows); });
    s.close_slot(n);
    if (!st) return Status(st.code(), "IMP" + two(n) + ": " + st.message());
  }
  d.IMP15 = std::move(fresh.IMP15);
  d.IMP16 = std::move(fresh.IMP16);
  d.IMP17 = std::move(fresh.IMP17);
  d.IMP18 = std::move(fresh.IMP18);
  d.IMP19 = std::move(fresh.IMP19);
  d.vars.ATV_BRASIL = now;
  for (int n = 15; n <= 19; ++n) {
    Status st;
    with_rows(d, n, [&](auto& rows) { st = write_work_copy(s, n, rows); });
    if (!st) return st;
  }
  return {};
}

}  // namespace kardo::decl
