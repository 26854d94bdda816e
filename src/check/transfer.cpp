/*
 * Copies taxpayers' rows between declaration folders (FolderTransfer) and parts of one declaration
 * to another taxpayer or to heirs in the same folder (TRANF_PARTE), each all or none through a
 * marker file of this terminal. Before any table is written the plan is stored as a Marker: each
 * table's record count, the destination rows to be deleted, the register bytes to be overwritten
 * and any move still owed to the origin. undo uses it to delete rows appended for the marked CPFs,
 * recall deleted rows and put register bytes back; a move rewrites the marker as copied once the
 * copy is whole, and finish_move then deletes the origin's rows. settle, reached through
 * before_writing and complete_transfers, finishes whatever a leftover marker describes, and Folder
 * gives each side its own session holding tables 1 … 20 exclusively.
 */
#include "check/transfer.h"

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "check/maintenance.h"
#include "check/tables.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::check {

using namespace base::literals;
using namespace std::literals;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// Session slot of the taxpayer register, written after the other tables of a copy.
constexpr int kRegister = 9;
// Session slot of the folder list read by other_folders.
constexpr int kFolderList = 50;

// The CPF in display form when ids::Cpf parses it, else the text as given.
std::string punctuated(const std::string& cpf) {
  auto c = ids::Cpf::parse(cpf);
  return c ? c->display() : cpf;
}

// ---------------------------------------------------------------------------------------
// The marker: how to take a copy back, and what a move still owes the origin.

struct Marker {
  // False while the copy is being written; true once it is whole and only the origin's part of a
  // move remains.
  bool copied = false;
  std::string origin, dest;                      // folders, with their separator
  std::set<std::string> cpfs;                    // CPFs the copy wrote rows for
  // Rows past this count whose CPF is in `cpfs` are the copy's appends, which undo deletes.
  std::map<int, uint32_t> counts;                // destination table → records before
  std::map<int, std::vector<uint32_t>> deleted;  // destination rows the copy marked deleted
  // Whole record bytes keyed by record number, written back field by field by undo.
  std::map<uint32_t, std::string> registers;     // destination register record → its bytes before
  std::string move_cpf;                          // moving: the taxpayer whose origin rows go
  char move_parts = 'A';                         // 'A' everything, 'I' only IR, 'R' only the rural annex
};

// Kept in the data folder with the terminal number in the name, so complete_transfers can look for
// every terminal's marker in one place.
std::string marker_path(const store::Session& s, const std::string& terminal) {
  return s.folders.ARQDEF + "TRANSF" + std::string(base::CANOATUAL) + terminal + ".TXT";
}

// Two upper-case hex digits per byte, e.g. byte 0x4A gives "4A".
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}
// Odd length or any character outside 0–9 and A–F gives nullopt; lower-case digits are refused.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::string out;
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  for (size_t i = 0; i < text.size(); i += 2) {
    int a = v(text[i]), b = v(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out += char(a * 16 + b);
  }
  return out;
}

// One line per key, then "end", e.g. counts {1: 5, 2: 0} give "count 1=5 2=0"; empty deletion
// lists are left out.
std::string format(const Marker& m) {
  std::string t = "state "s + (m.copied ? "C" : "P") + "\norigin " + m.origin + "\ndest " + m.dest + "\ncpfs";
  for (const std::string& c : m.cpfs) t += " " + c;
  t += "\ncount";
  for (const auto& [n, c] : m.counts) t += " " + std::to_string(n) + "=" + std::to_string(c);
  t += "\n";
  for (const auto& [n, rows] : m.deleted) {
    if (rows.empty()) continue;
    t += "deleted " + std::to_string(n) + "=";
    for (size_t i = 0; i < rows.size(); ++i) t += (i ? "," : "") + std::to_string(rows[i]);
    t += "\n";
  }
  for (const auto& [r, bytes] : m.registers) t += "register " + std::to_string(r) + " " + hex(bytes) + "\n";
  if (!m.move_cpf.empty()) t += "move " + m.move_cpf + " " + m.move_parts + "\n";
  return t + "end\n";
}

// Keys may come in any order; an unknown non-empty key, a missing "end" or an empty destination
// makes the marker damaged.
base::Result<Marker> parse(const std::string& text, const std::string& path) {
  Marker m;
  auto damaged = [&] { return Status(Code::DAMAGED, path + ": damaged transfer marker"); };
  // At most 9 digits, so the value always fits in uint32_t.
  auto number = [](const std::string& s) -> std::optional<uint32_t> {
    if (s.empty() || s.size() > 9 || !base::all_digits(s)) return std::nullopt;
    return uint32_t(std::stoul(s));
  };
  std::istringstream in(text);
  bool ended = false;
  for (std::string line; std::getline(in, line);) {
    // The key is the text before the first space; `rest` is empty when there is none.
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::istringstream words(rest);
    // Any state other than "C" reads as not copied, so such a marker is undone.
    if (key == "state") m.copied = rest == "C";
    else if (key == "origin") m.origin = rest;
    else if (key == "dest") m.dest = rest;
    else if (key == "cpfs")
      for (std::string c; words >> c;) m.cpfs.insert(c);
    else if (key == "count" || key == "deleted") {
      // Each word is "table=value", a count or a comma list of record numbers.
      for (std::string w; words >> w;) {
        const size_t eq = w.find('=');
        if (eq == std::string::npos) return damaged();
        auto n = number(w.substr(0, eq));
        if (!n) return damaged();
        if (key == "count") {
          auto c = number(w.substr(eq + 1));
          if (!c) return damaged();
          m.counts[int(*n)] = *c;
        } else {
          std::istringstream list(w.substr(eq + 1));
          for (std::string r; std::getline(list, r, ',');) {
            auto v = number(r);
            if (!v) return damaged();
            m.deleted[int(*n)].push_back(*v);
          }
        }
      }
    } else if (key == "register") {
      // Record number then its hex bytes; either one unreadable makes the marker damaged.
      std::string r, h;
      words >> r >> h;
      auto n = number(r);
      auto bytes = unhex(h);
      if (!n || !bytes) return damaged();
      m.registers[*n] = *bytes;
    } else if (key == "move") {
      std::string p;
      words >> m.move_cpf >> p;
      // The moved CPF must be 11 characters and the part a single letter.
      if (m.move_cpf.size() != 11 || p.size() != 1) return damaged();
      m.move_parts = p[0];
    } else if (key == "end") {
      ended = true;
    } else if (!key.empty()) {
      return damaged();
    }
  }
  if (!ended || m.dest.empty()) return damaged();
  return m;
}

// ---------------------------------------------------------------------------------------
// A declaration folder's tables 1 … 20, all held exclusively, in a session of their own.

class Folder {
 public:
  // A session of its own sharing the operation and environment, with LOCARQ on the given folder;
  // `s` is declared before held_, so it is built first and destroyed after held_ has closed its
  // tables.
  Folder(store::Session& base, const std::string& folder) : s(base.op, base.env), held_(s) {
    s.NUSU = base.NUSU;
    s.folders = base.folders;
    s.folders.LOCARQ = store::with_slash(folder);
    s.wait_limit = base.wait_limit;
  }
  // Register exclusive too; a lock becomes the message naming the running terminals.
  Status take() {
    Status st = held_.take(true);
    if (st.code() == Code::LOCKED) return folder_in_use(s, s.folders.LOCARQ);
    return st;
  }
  xbase::Table* table(int n) { return s.table(n); }
  // Every one of the twenty tables is flushed; the first failure is returned.
  Status flush() {
    for (int n = 1; n <= 20; ++n)
      if (Status st = s.table(n)->flush(); !st) return st;
    return {};
  }
  // The register record of `cpf`, positioned; false when it is not registered.
  base::Result<bool> find(const std::string& cpf) {
    // The register is left on the taxpayer's record, which reg() then reads.
    xbase::Table* reg = s.table(kRegister);
    if (Status st = reg->set_order(1); !st) return st;
    if (Status st = reg->seek(cpf); !st) return st;
    return reg->found();
  }
  // The field of the register's current record, right-trimmed; empty when the field does not
  // exist.
  std::string reg(const char* field) {
    xbase::Table* r = s.table(kRegister);
    const int f = r->field_index(field);
    return f < 0 ? std::string() : base::rtrimmed(r->raw(f));
  }

  store::Session s;

 private:
  HeldTables held_;
};

// Takes back a copy not finished: rows appended for the marker's CPFs are deleted, rows it
// deleted recalled, register records it overwrote put back. Repeatable.
Status undo(Folder& dst, const Marker& m) {
  // Record count is read on each turn; rows already deleted or of other taxpayers are left alone,
  // so undoing twice changes nothing more.
  for (const auto& [n, count] : m.counts) {
    xbase::Table* t = dst.table(n);
    const int cpf = t->field_index("CPF");
    for (uint32_t r = count + 1; r <= t->record_count(); ++r) {
      if (Status st = t->go_to(r); !st) return st;
      if (t->eof() || t->deleted() || !m.cpfs.count(std::string(t->raw(cpf)))) continue;
      if (Status st = t->delete_record(); !st) return st;
    }
  }
  // Only rows still deleted are recalled.
  for (const auto& [n, rows] : m.deleted) {
    xbase::Table* t = dst.table(n);
    for (uint32_t r : rows) {
      if (Status st = t->go_to(r); !st) return st;
      if (!t->eof() && t->deleted())
        if (Status st = t->recall(); !st) return st;
    }
  }
  // Register records go back field by field from the saved bytes.
  xbase::Table* reg = dst.table(kRegister);
  for (const auto& [r, bytes] : m.registers) {
    if (Status st = reg->go_to(r); !st) return st;
    // Bytes whose length differs from the current record length are not written back.
    if (reg->eof() || bytes.size() != reg->record_length()) continue;
    for (size_t i = 0; i < reg->fields().size(); ++i) {
      const xbase::FieldInfo& f = reg->fields()[i];
      if (Status st = reg->set_raw(int(i), std::string_view(bytes).substr(f.offset, size_t(f.width))); !st) return st;
    }
    if (Status st = reg->commit(); !st) return st;
  }
  return dst.flush();
}

// Register always left out; 15 … 19 count as rural. 'A' gives 19 tables, 'I' 14 (1–8, 10–14 and
// 20), 'R' the five rural ones.
std::vector<int> tables_of(char parts) {
  std::vector<int> out;
  for (int n = 1; n <= 20; ++n) {
    if (n == kRegister) continue;
    const bool rural = n >= 15 && n <= 19;
    if (parts == 'A' || (parts == 'I' && !rural) || (parts == 'R' && rural)) out.push_back(n);
  }
  return out;
}

// The origin's part of a move, once its copy is whole: the taxpayer's rows of the parts moved
// go, and the register record with them (moving everything, or the IR of a taxpayer without a
// rural annex); moving only the rural annex leaves the taxpayer with TEMRURAL "N". Repeatable.
Status finish_move(Folder& org, const std::string& cpf, char parts) {
  // The origin's rows of each part are deleted and that table flushed before the next.
  for (int n : tables_of(parts)) {
    xbase::Table* t = org.table(n);
    auto rows = taxpayer_recnos(*t, cpf);
    if (!rows) return rows.status();
    for (uint32_t r : *rows) {
      if (Status st = t->go_to(r); !st) return st;
      if (Status st = t->delete_record(); !st) return st;
    }
    if (Status st = t->flush(); !st) return st;
  }
  // With no register record left there is nothing more to do.
  auto found = org.find(cpf);
  if (!found) return found.status();
  if (!*found) return {};
  xbase::Table* reg = org.table(kRegister);
  // Read before the register is changed, to decide between deleting and keeping it.
  const bool keeps_rural = org.reg("TEMRURAL") == "S";
  Status st;
  // IR moved from a taxpayer who keeps a rural annex leaves the register as it is.
  if (parts == 'A' || (parts == 'I' && !keeps_rural)) {
    st = reg->delete_record();
  } else if (parts == 'R') {
    st = reg->set_text(reg->field_index("TEMRURAL"), "N");
    if (st) st = reg->set_text(reg->field_index("ATV_BRASIL"), " ");
    if (st) st = reg->commit();
  }
  // `st` starts OK, so the register is flushed even when no branch changed it.
  if (st) st = reg->flush();
  return st;
}

// Takes this terminal's tables of the current folder out of the way of the exclusive opens.
void close_own_tables(store::Session& s) { store::close_all_but_mark(s); }

// Settles one marker: a copy not finished is taken back; a finished move removes the origin's
// rows; the marker goes.
Status settle(store::Session& s, const std::string& path) {
  // Reads the marker whole before deciding anything.
  auto text = read_text_file(s.env, path);
  if (!text) return text.status();
  auto m = parse(*text, path);
  if (!m) {
    // A marker cut short before it was complete was written before any table: nothing to do.
    if (text->find("\nend\n") == std::string::npos) return s.env.remove(path);
    return m.status();
  }
  // This session's tables are closed so the exclusive opens of the folders below can succeed.
  close_own_tables(s);
  if (!m->copied) {
    // State P: the destination is taken back.
    Folder dst(s, m->dest);
    if (Status st = dst.take(); !st) return st;
    // A write cut short may have left an index that does not match its record.
    for (int n = 1; n <= 20; ++n)
      if (Status st = dst.table(n)->rebuild_indexes(); !st) return st;
    // The index rebuild above comes first, so undo finds the rows it has to reach.
    if (Status st = undo(dst, *m); !st) return st;
  } else if (!m->move_cpf.empty()) {
    // State C with a move: the origin's rows are deleted; state C without a move needs no table
    // work.
    Folder org(s, m->origin);
    if (Status st = org.take(); !st) return st;
    for (int n = 1; n <= 20; ++n)
      if (Status st = org.table(n)->rebuild_indexes(); !st) return st;
    if (Status st = finish_move(org, m->move_cpf, m->move_parts); !st) return st;
  }
  return s.env.remove(path);
}

// Writes the marker before anything of the copy is written.
Status write_marker(store::Session& s, const Marker& m) { return write_text_file(s.env, marker_path(s, s.NUSU), format(m)); }
Status drop_marker(store::Session& s) { return s.env.remove(marker_path(s, s.NUSU)); }

// Only this terminal's marker; other terminals' are handled by complete_transfers.
Status before_writing(store::Session& s) {
  if (s.env.exists_exact(marker_path(s, s.NUSU))) return settle(s, marker_path(s, s.NUSU));
  return {};
}

// When the copy fails midway: taken back at once, or (when that fails too) by the next start.
Status failed(store::Session& s, Folder& dst, const Marker& m, const Status& why) {
  // When undo fails the marker stays for the next start, and both messages are returned.
  if (Status st = undo(dst, m); !st) return Status(why.code(), why.message() + "; desfazendo: " + st.message());
  // Only after a good undo is the marker removed; its own result is not checked.
  drop_marker(s);
  return why;
}

// Starts a record in `to` holding the current record of `from`, fields matched by name (the
// layouts of two folders may differ by a version): same type and size copied as stored,
// otherwise converted; the caller commits.
Status begin_copy(xbase::Table& from, xbase::Table& to) {
  // Fields of `to` absent from `from` keep the value begin_append gave them.
  if (Status st = to.begin_append(); !st) return st;
  for (size_t i = 0; i < to.fields().size(); ++i) {
    const xbase::FieldInfo& b = to.fields()[i];
    const int j = from.field_index(b.name);
    if (j < 0) continue;
    const xbase::FieldInfo& a = from.fields()[size_t(j)];
    Status st;
    // Same type, width and decimals: the stored bytes are copied; other pairs are converted by
    // type, a character target taking the trimmed text. Pairs matching none of these are left
    // unset.
    if (a.type == b.type && a.width == b.width && a.decimals == b.decimals) st = to.set_raw(int(i), from.raw(j));
    else if (a.type == 'N' && b.type == 'N') st = to.set_number(int(i), from.number(j));
    else if (b.type == 'C') st = to.set_text(int(i), base::ALLTRIM(from.raw(j)));
    else if (a.type == 'D' && b.type == 'D') st = to.set_date(int(i), from.date(j));
    else if (a.type == 'L' && b.type == 'L') st = to.set_logical(int(i), from.logical(j));
    if (!st) return st;
  }
  return {};
}

// A row's bytes, to be appended to the same table.
using Row = std::string;
// Each row's raw bytes, so they can be appended after the originals were deleted; a record go_to
// cannot reach is left out.
std::vector<Row> rows_of(xbase::Table& t, const std::vector<uint32_t>& recnos) {
  std::vector<Row> out;
  for (uint32_t r : recnos)
    if (t.go_to(r)) out.emplace_back(t.record(), t.record_length());
  return out;
}
// Writes the saved bytes field by field at the table's own offsets, so the row must come from the
// same table.
Status begin_row(xbase::Table& t, const Row& row) {
  if (Status st = t.begin_append(); !st) return st;
  for (size_t i = 0; i < t.fields().size(); ++i) {
    const xbase::FieldInfo& f = t.fields()[i];
    if (Status st = t.set_raw(int(i), std::string_view(row).substr(f.offset, size_t(f.width))); !st) return st;
  }
  return {};
}
// The named field of a saved row, right-trimmed; empty when the field does not exist.
std::string field_of(const xbase::Table& t, const Row& row, const char* name) {
  const int i = t.field_index(name);
  if (i < 0) return {};
  const xbase::FieldInfo& f = t.fields()[size_t(i)];
  return base::rtrimmed(std::string_view(row).substr(f.offset, size_t(f.width)));
}

// Gain numbers (BEM_NRO) for the gains copied next to those the destination keeps: a number
// the destination keeps is replaced by the lowest free one, the lots following their gain
// (0, the variable-income lines, stays). nullopt when the two digits run out.
std::optional<std::map<int, int>> free_gain_numbers(std::set<int> used, const std::vector<int>& copied) {
  // E.g. used {1, 2} and copied {2, 3, 0, 2}: 2 becomes 3, then 3 (now used) becomes 4, 0 and the
  // second 2 are skipped, giving {2→3, 3→4}; unused numbers map to themselves.
  std::map<int, int> out;
  for (int number : copied) {
    if (number == 0 || out.count(number)) continue;
    int free = number;
    if (used.count(free))
      for (free = 1; used.count(free);) ++free;
    if (free > 99) return std::nullopt;
    out[number] = free;
    used.insert(free);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TRANOME

struct FolderTransfer::Impl {
  // The session whose own tables are closed and whose terminal's marker is written.
  store::Session& s;
  TransferOptions o;
  std::unique_ptr<Folder> org, dst;
  // The parts as the marker letters: ALL 'A', IR 'I', anything else 'R'.
  char parts() const { return o.parts == TransferParts::ALL ? 'A' : o.parts == TransferParts::IR ? 'I' : 'R'; }
};

FolderTransfer::FolderTransfer(store::Session& s, TransferOptions o) : impl_(new Impl{s, std::move(o), {}, {}}) {}
// Destruction releases both folders.
FolderTransfer::~FolderTransfer() { close(); }
void FolderTransfer::set_existing(OnExisting e) { impl_->o.existing = e; }

// Resetting each Folder releases its held tables.
void FolderTransfer::close() {
  impl_->org.reset();
  impl_->dst.reset();
}

// Both folders must exist and differ; then this terminal's earlier marker is settled, and both
// folders are held for the whole session of transfers.
Status FolderTransfer::open() {
  Impl& x = *impl_;
  const std::string from = store::with_slash(x.o.origin), to = store::with_slash(x.o.destination);
  if (!store::is_folder(store::without_slash(from)))
    return Status(Code::PATH_NOT_FOUND, "Pasta de origem "s + from + " não existe"_cps);
  if (!store::is_folder(store::without_slash(to)))
    return Status(Code::PATH_NOT_FOUND, "Pasta de destino "s + to + " não existe"_cps);
  // Identities of "folder/." are compared too, so two paths to one folder are refused.
  auto same = x.s.env.id(from + ".");
  auto other = x.s.env.id(to + ".");
  if (from == to || (same && other && *same == *other))
    return Status(Code::INVALID, "As pastas de origem e destino devem ser diferentes"_cps);
  close_own_tables(x.s);
  // A marker this terminal left is settled before the folders are taken.
  if (Status st = before_writing(x.s); !st) return st;
  x.org = std::make_unique<Folder>(x.s, from);
  x.dst = std::make_unique<Folder>(x.s, to);
  // The destination is taken only when the origin was; either failure releases both.
  Status st = x.org->take();
  if (st) st = x.dst->take();
  if (!st) close();
  return st;
}

// Lists the origin's register in CPF order; RURAL transfers list only taxpayers with TEMRURAL "S".
base::Result<std::vector<std::string>> FolderTransfer::taxpayers() {
  Impl& x = *impl_;
  if (!x.org) return Status(Code::INVALID, "transfer not open");
  xbase::Table* reg = x.org->table(kRegister);
  const int cpf = reg->field_index("CPF"), rural = reg->field_index("TEMRURAL");
  std::vector<std::string> out;
  if (Status st = reg->set_order(1); !st) return st;
  for (Status st = reg->go_top(); !reg->eof(); st = reg->skip(1)) {
    if (!st) return st;
    if (x.o.parts == TransferParts::RURAL && base::rtrimmed(reg->raw(rural)) != "S") continue;
    out.push_back(std::string(reg->raw(cpf)));
  }
  return out;
}

TransferLine FolderTransfer::transfer(const std::string& cpf) {
  Impl& x = *impl_;
  TransferLine line{cpf, {}, {}};
  if (!x.org || !x.dst) return line.status = Status(Code::INVALID, "transfer not open"), line;
  Folder& org = *x.org;
  Folder& dst = *x.dst;
  auto in_origin = org.find(cpf);
  if (!in_origin) return line.status = in_origin.status(), line;
  if (!*in_origin) return line.status = Status(Code::NOT_FOUND, "CPF " + cpf + " não cadastrado na pasta de origem"_cps), line;
  xbase::Table* oreg = org.table(kRegister);
  // Kept because later finds in the same register move the cursor.
  const uint32_t origin_record = oreg->recno();
  // The origin declaration must not be open on any terminal.
  if (std::string t = org.reg("NUSUAT"); !t.empty())
    return line.open_on = t, line.status = Status(Code::LOCKED, "Declaração aberta no terminal "_cps + t), line;
  if (x.o.parts == TransferParts::RURAL && org.reg("TEMRURAL") != "S")
    return line.status = Status(Code::NOT_FOUND, "CPF " + cpf + " sem Atividade Rural"_cps), line;
  auto in_dest = dst.find(cpf);
  if (!in_dest) return line.status = in_dest.status(), line;
  xbase::Table* dreg = dst.table(kRegister);
  // The destination already has the taxpayer: SKIP refuses, otherwise its declaration must not be
  // open either.
  if (*in_dest) {
    if (x.o.existing == OnExisting::SKIP)
      return line.status = Status(Code::EXISTS, "CPF já existente no destino: saltado"_cps), line;
    if (std::string t = dst.reg("NUSUAT"); !t.empty())
      return line.open_on = t, line.status = Status(Code::LOCKED, "Declaração aberta no terminal "_cps + t), line;
  }

  // The plan, recorded before anything is written.
  Marker m;
  // Folders are stored with their separator, as the sessions hold them.
  m.origin = org.s.folders.LOCARQ, m.dest = dst.s.folders.LOCARQ;
  m.cpfs = {cpf};
  // Tables of the parts chosen, register excluded.
  const std::vector<int> tables = tables_of(x.parts());
  // Adding keeps the destination's items and replaces what is one per taxpayer or location.
  auto replaced = [&](int n) {
    // Nothing is replaced for a new taxpayer; REPLACE replaces every table; adding replaces only
    // tables 1, 3, 12 and 15 … 20.
    if (!*in_dest) return false;
    if (x.o.existing == OnExisting::REPLACE) return true;
    return n == 1 || n == 3 || n == 12 || (n >= 15 && n <= 20);
  };
  // Counts of all twenty tables, register included, before any append.
  for (int n = 1; n <= 20; ++n) m.counts[n] = dst.table(n)->record_count();
  // The destination rows to replace are listed here and deleted by the copy; undo recalls them.
  for (int n : tables)
    if (replaced(n)) {
      auto rows = taxpayer_recnos(*dst.table(n), cpf);
      if (!rows) return line.status = rows.status(), line;
      m.deleted[n] = std::move(*rows);
    }
  // Added to the destination's gains: the origin's take numbers the destination does not use.
  std::map<int, int> renumbered;
  // Gain numbers are renumbered only when adding to a taxpayer the destination already has, with
  // table 7 among the parts copied.
  if (*in_dest && !replaced(7) && std::find(tables.begin(), tables.end(), 7) != tables.end()) {
    auto numbers_of = [&](Folder& folder) -> base::Result<std::vector<int>> {
      xbase::Table* t = folder.table(7);
      auto rows = taxpayer_recnos(*t, cpf);
      if (!rows) return rows.status();
      std::vector<int> out;
      for (uint32_t r : *rows) {
        if (Status st = t->go_to(r); !st) return st;
        out.push_back(int(t->number(t->field_index("BEM_NRO")).whole()));
      }
      return out;
    };
    auto used = numbers_of(dst);
    // The origin's numbers are read only when the destination's were; otherwise the destination's
    // error is returned.
    auto copied = used ? numbers_of(org) : used;
    if (!copied) return line.status = copied.status(), line;
    // E.g. the destination keeps gains 1 and 2 and the origin brings 1: it arrives as 3.
    auto numbers = free_gain_numbers(std::set<int>(used->begin(), used->end()), *copied);
    if (!numbers) return line.status = Status(Code::INVALID, "Sem número livre para os ganhos de capital"_cps), line;
    renumbered = std::move(*numbers);
  }
  if (*in_dest) {
    // The register cursor is put back on the destination's taxpayer before its bytes are saved.
    if (!dst.find(cpf)) return line.status = Status(Code::IO, "register"), line;
    m.registers[dreg->recno()] = std::string(dreg->record(), dreg->record_length());
  }
  // A move records what the origin still owes once the copy is whole.
  if (x.o.move) m.move_cpf = cpf, m.move_parts = x.parts();
  // Nothing is written to a table until the plan is on disk.
  if (Status st = write_marker(x.s, m); !st) return line.status = st, line;

  // Deletes the replaced rows, appends the origin's rows, then writes the register; any failure is
  // returned for undo.
  auto copy = [&]() -> Status {
    for (int n : tables) {
      xbase::Table* from = org.table(n);
      xbase::Table* to = dst.table(n);
      // The replaced rows go before the new ones are appended.
      for (uint32_t r : m.deleted[n]) {
        if (Status st = to->go_to(r); !st) return st;
        if (Status st = to->delete_record(); !st) return st;
      }
      // The origin rows found by CPF are appended one by one, fields matched by name.
      auto rows = taxpayer_recnos(*from, cpf);
      if (!rows) return rows.status();
      for (uint32_t r : *rows) {
        if (Status st = from->go_to(r); !st) return st;
        if (Status st = begin_copy(*from, *to); !st) return st;
        // Gains and their lots share BEM_NRO, so both tables take the same new number.
        if (n == 7 || n == 8)
          if (auto m = renumbered.find(int(from->number(from->field_index("BEM_NRO")).whole()));
              m != renumbered.end() && m->first != m->second)
            if (Status st = to->set_number(to->field_index("BEM_NRO"), Decimal(m->second)); !st) return st;
        if (Status st = to->commit(); !st) return st;
      }
      if (Status st = to->flush(); !st) return st;
    }
    // The register last: until here the destination does not list the taxpayer.
    if (Status st = oreg->go_to(origin_record); !st) return st;
    // A new taxpayer gets a whole register record copied by name.
    if (!*in_dest) {
      if (Status st = begin_copy(*oreg, *dreg); !st) return st;
    } else {
      // The record saved in the marker is the destination's taxpayer.
      if (Status st = dreg->go_to(m.registers.begin()->first); !st) return st;
      // With the whole register rewritten otherwise, only fields of the same type, width and
      // decimals are copied; others keep the destination's values.
      if (x.o.parts == TransferParts::RURAL) {
        // Only the rural annex came: the destination keeps its identification.
        for (const char* f : {"TEMRURAL", "ATV_BRASIL"})
          if (Status st = dreg->set_raw(dreg->field_index(f), oreg->raw(oreg->field_index(f))); !st) return st;
      } else {
        for (size_t i = 0; i < dreg->fields().size(); ++i) {
          const xbase::FieldInfo& f = dreg->fields()[i];
          const int j = oreg->field_index(f.name);
          if (j < 0) continue;
          const xbase::FieldInfo& g = oreg->fields()[size_t(j)];
          if (g.type == f.type && g.width == f.width && g.decimals == f.decimals)
            if (Status st = dreg->set_raw(int(i), oreg->raw(j)); !st) return st;
        }
      }
    }
    // The destination's record is left marked as open on no terminal.
    if (const int open = dreg->field_index("NUSUAT"); open >= 0)
      if (Status st = dreg->set_text(open, ""); !st) return st;
    if (Status st = dreg->commit(); !st) return st;
    return dreg->flush();
  };
  // A failed copy is taken back at once, or by the next start when that fails.
  if (Status st = copy(); !st) return line.status = failed(x.s, dst, m, st), line;

  // The copy is whole: from here a crash finishes the move instead of taking the copy back.
  if (x.o.move) {
    // The marker is rewritten as copied before the origin loses anything; a failure deleting the
    // origin's rows leaves that marker for settle.
    m.copied = true;
    if (Status st = write_marker(x.s, m); !st) return line.status = failed(x.s, dst, m, st), line;
    if (Status st = finish_move(org, cpf, x.parts()); !st) return line.status = st, line;
  }
  // The line's status is the marker removal's own result.
  line.status = drop_marker(x.s);
  return line;
}

// ---------------------------------------------------------------------------------------
// TRANF_PARTE

std::string part_title(int kind) {
  // Titles indexed by part kind 1 … 14; any other kind gives an empty string.
  static const char* titles[] = {"",
                                 " Toda a Declaração",
                                 " Declaração de Bens ",
                                 "Declaração das Dívidas",
                                 " Livro Caixa da PF",
                                 " Rendimentos P.Física",
                                 " Pagamentos e doações ",
                                 " Ganho de capital",
                                 " Renda Variável",
                                 " Bens do Espólio",
                                 " Toda Atividade Rural",
                                 " Bens da Atividade Rural",
                                 "Dívidas da Atividade Rural",
                                 " Livro Caixa Rural",
                                 " Imóveis Rurais"};
  // Converted from UTF-8 to code page 850 before use.
  return kind >= 1 && kind <= 14 ? base::utf8_to_cp850(titles[kind]) : std::string();
}

std::string part_confirmation(int kind, bool with_rural) {
  static const char* texts[] = {"",
                                "",
                                "Cópia da declaração de bens ",
                                "Cópia da declaração das dívidas",
                                "Cópia do Livro caixa ou dos Rendimentos recebido de P. Física",
                                "Cópia dos rendimentos Recebido de P. Jurídica",
                                "Cópia dos pagamentos e doações efetuados",
                                "Cópia dos ganho de capital",
                                "Cópia da Renda Variavel",
                                "Cópia dos bens do espólio com seus percentuais de heranca",
                                "Cópia completa da Atividade Rural",
                                "Cópia da declaração de Bens da atividade Rural",
                                "Cópia das dívidas da Atividade Rural",
                                "Cópia do Livro Caixa da atividade Rural",
                                "Cópia dos imóveis rurais"};
  // The whole declaration has its own text, depending on whether the rural annex comes too.
  if (kind == PART_WHOLE)
    return base::utf8_to_cp850(with_rural ? "Copia completa declaração incluindo a Ativ. Rural, exceto o cadastro"
                                          : "Copia completa da declaração, exceto o cadastro");
  return kind >= 1 && kind <= 14 ? base::utf8_to_cp850(texts[kind]) : std::string();
}

namespace {

// One table of a part copy: which origin rows, which destination rows a replacement removes,
// the message when the origin has none, and the fields renumbered when adding.
struct PartTable {
  // Table number within the folder's twenty slots.
  int n;
  // Also picks which destination rows count for replacement and numbering.
  std::function<bool(const xbase::Table&, const Row&)> rows;  // origin rows (also the replaced ones)
  std::string none;                                           // "" : an empty table is no stop
  const char* line = nullptr;                                 // line-number field renumbered on adding
  const char* item = nullptr;                                 // item-number field (line ÷ 10)
  // Such rows are removed even when adding.
  bool always_replaced = false;                               // one per taxpayer or location
  // Table 8 rows are chosen by BEM_NRO of the gains copied or removed, not by `rows`.
  bool lots = false;  // the lots (table 8) of the operations copied and replaced, by BEM_NRO
};

// The tables of a part in the order they are copied; table 7 comes before table 8, which the lots
// need.
std::vector<PartTable> part_tables(int kind, const std::string& location, bool origin_rural) {
  auto all = [](const xbase::Table&, const Row&) { return true; };
  // A row's location, blank counted as "S", must equal the origin's location.
  auto at = [location](const xbase::Table& t, const Row& r) {
    std::string l = field_of(t, r, "ATV_BRASIL");
    return (l.empty() ? "S" : l) == location;
  };
  // Income rows whose I1_1 is one of the given letters.
  auto income = [](std::string kinds) {
    return [kinds](const xbase::Table& t, const Row& r) {
      const std::string k = field_of(t, r, "I1_1");
      return k.size() == 1 && kinds.find(k[0]) != std::string::npos;
    };
  };
  // Gains split by whether TIPO_BEM equals 4.
  auto gains = [](bool variable) {
    return [variable](const xbase::Table& t, const Row& r) {
      auto v = Decimal::parse(field_of(t, r, "TIPO_BEM"));
      return (v && *v == Decimal(4)) == variable;
    };
  };
  const std::string sem = "Sem ";
  switch (kind) {
    // Every table but the register, the rural ones only when the origin has a rural annex; the
    // replaced set matches FolderTransfer's.
    case PART_WHOLE: {
      std::vector<PartTable> out;
      for (int n = 1; n <= 20; ++n)
        if (n != kRegister && (origin_rural || n < 15 || n > 19))
          out.push_back({n, all, "", nullptr, nullptr, n == 1 || n == 3 || n == 12 || (n >= 15 && n <= 20)});
      return out;
    }
    case PART_ASSETS: return {{4, all, sem + "Bens para copiar!", "I7_0", "I7_1"}};
    case PART_DEBTS: return {{5, all, sem + "Dívidas para copiar!"_cps, "I8_0", "I8_1"}};
    case PART_CASH_BOOK: return {{2, income("LF"), "Sem Livro caixa para copiar!"}};
    case PART_INCOME: return {{2, income("J"), "Sem rendimentos para copiar!"}};
    case PART_PAYMENTS: return {{6, all, "Sem pagamentos para copiar!"}};
    case PART_GAINS:
      // The lots follow the gains copied.
      return {{7, gains(false), "Sem ganho de capital para copiar!"}, {8, all, "", nullptr, nullptr, false, true}};
    case PART_VARIABLE_INCOME:
      return {{7, gains(true), "Sem renda variável para copiar!"_cps}, {8, all, "", nullptr, nullptr, false, true}};
    case PART_RURAL: {
      std::vector<PartTable> out;
      // All five rural tables of the location; only table 15 is always replaced.
      for (int n = 15; n <= 19; ++n) out.push_back({n, at, "", nullptr, nullptr, n == 15});
      return out;
    }
    case PART_RURAL_ASSETS: return {{17, at, sem + "Bens da Atividade Rural para copiar!", "I8R_0", "ITEM"}};
    case PART_RURAL_DEBTS: return {{18, at, sem + "Dívidas da Atividade Rural para copiar!"_cps, "I9R_0", "ITEM"}};
    case PART_RURAL_CASH_BOOK: return {{19, at, ""}};
    case PART_RURAL_PROPERTIES: return {{16, at, "Esse contribuinte não tem imóveis rurais!"_cps}};
  }
  return {};
}

// The kinds from PART_RURAL through PART_RURAL_PROPERTIES.
bool rural_kind(int kind) { return kind >= PART_RURAL && kind <= PART_RURAL_PROPERTIES; }

// 0 when the field is missing or not a number.
int whole_of(const xbase::Table& t, const Row& r, const char* name) {
  auto v = Decimal::parse(field_of(t, r, name));
  return v ? int(v->whole()) : 0;
}

// The reason, when given, followed by the fixed message.
Status not_transferred(const std::string& why) {
  return Status(Code::NOT_FOUND, why + (why.empty() ? "" : " ") + "Dados não transferidos"_cps);
}

// Folders listed besides the current one, existing ones only.
std::vector<std::string> other_folders(store::Session& s) {
  // Empty when the folder list cannot be opened or has no DIRETOR field.
  std::vector<std::string> out;
  if (!store::ABERTURA(s, kFolderList)) return out;
  xbase::Table* list = s.table(kFolderList);
  const int dir = list->field_index("DIRETOR");
  if (dir < 0) return out;
  list->set_order(0);
  const std::string here = store::without_slash(s.folders.LOCARQ);
  for (Status st = list->go_top(); st && !list->eof(); st = list->skip(1)) {
    // Each listed name is taken through store::folder_in_use; the current folder, duplicates and
    // folders that do not exist are left out.
    std::string f = store::without_slash(store::folder_in_use(s.folders.ARQDEF, base::RTRIM(list->raw(dir))));
    if (!f.empty() && f != here && store::is_folder(f) && std::find(out.begin(), out.end(), f) == out.end())
      out.push_back(f);
  }
  // The list's slot is closed again after reading.
  s.close_slot(kFolderList);
  return out;
}

// Whether `cpf` is registered in `folder` (read-only look, the register shared).
bool registered_in(store::Session& s, const std::string& folder, const std::string& cpf) {
  // The other folder's register is opened on its own, shared, and read row by row; a failed open
  // counts as not registered.
  const std::string path = s.env.resolve_case(store::with_slash(folder) + "IMP09" + std::string(base::CANOATUAL) + ".DBF");
  auto t = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
  if (!t) return false;
  const int f = (*t)->field_index("CPF");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
    if ((*t)->raw(f) == cpf) return true;
  return false;
}

// The largest value of a numeric field among `cpf`'s live rows (0 when none).
Decimal largest(xbase::Table& t, const std::vector<uint32_t>& recnos, const char* field) {
  // Deleted rows and records go_to cannot reach are skipped; starts at 0.
  Decimal out(0);
  const int f = t.field_index(field);
  if (f < 0) return out;
  for (uint32_t r : recnos)
    if (t.go_to(r) && !t.deleted() && t.number(f) > out) out = t.number(f);
  return out;
}

struct EstateShare {
  Row row;
  std::string heir;  // digits of CPFHERDE
};

// FAZ_BENS over the held tables of the folder: the heirs' assets and income from the estate.
Status estate_to_heirs(store::Session& s, Folder& f, const PartCopy& p, std::vector<std::string>* notes) {
  // All five tables come from the held folder.
  xbase::Table* reg = f.table(kRegister);
  xbase::Table* figures = f.table(1);
  xbase::Table* shares = f.table(20);
  xbase::Table* assets = f.table(4);
  xbase::Table* income = f.table(2);
  auto fig = taxpayer_recnos(*figures, p.origin);
  if (!fig) return fig.status();
  // The estate's first table-1 row must be a final declaration.
  if (fig->empty() || !figures->go_to(fig->front()) ||
      base::rtrimmed(figures->raw(figures->field_index("DECFINAL"))) != "S")
    return Status(Code::INVALID, "CPF Origem não e uma declaração final de espólio."_cps);
  const bool by_court = base::rtrimmed(figures->raw(figures->field_index("DECJUDI"))) == "S";
  // A court division dates the inheritance by DATAPARTI, otherwise by DATALAVRA.
  const base::Date date = figures->date(figures->field_index(by_court ? "DATAPARTI" : "DATALAVRA"));
  // The register is positioned on the estate to read its name.
  if (!f.find(p.origin)) return Status(Code::IO, "register");
  const std::string estate_name = f.reg("NOMECONTR");

  auto share_recnos = taxpayer_recnos(*shares, p.origin);
  if (!share_recnos) return share_recnos.status();
  std::vector<EstateShare> list;
  // Shares without an heir document are ignored; the heir's key is the document's digits.
  for (const Row& r : rows_of(*shares, *share_recnos)) {
    const std::string doc = field_of(*shares, r, "CPFHERDE");
    if (!doc.empty()) list.push_back({r, ids::TIRA_PONTO(doc)});
  }
  if (list.empty()) return Status(Code::NOT_FOUND, "Não foi encontrada a divisão dos bens! Confira."_cps);
  // The stable sort keeps each heir's shares together and in their original order.
  std::stable_sort(list.begin(), list.end(), [](const EstateShare& a, const EstateShare& b) { return a.heir < b.heir; });

  // Who receives: registered here, or created when the operator says so.
  struct HeirPlan {
    std::string cpf, name, document;
    bool create = false;
    std::vector<const EstateShare*> shares;
  };
  std::vector<HeirPlan> heirs;
  const std::vector<std::string> elsewhere = other_folders(s);
  for (const EstateShare& e : list) {
    // A new plan starts when the heir differs from the last one.
    if (heirs.empty() || heirs.back().cpf != e.heir) {
      HeirPlan h{e.heir, field_of(*shares, e.row, "NOMEDEPEN"), field_of(*shares, e.row, "CPFHERDE"), false, {}};
      auto here = f.find(h.cpf);
      if (!here) return here.status();
      bool skip = false;
      // An heir not registered here is noted and skipped when registered in another folder or not
      // a valid CPF; otherwise created only when the callback agrees.
      if (!*here) {
        std::string where;
        for (const std::string& o : elsewhere)
          if (registered_in(s, o, h.cpf)) {
            where = o;
            break;
          }
        if (!where.empty()) {
          if (notes) notes->push_back(h.name + " - " + h.document + " cadastrado na pasta " + where + ": transfira-o para esta pasta");
          skip = true;
        } else if (!ids::Cpf::parse(h.cpf)) {
          if (notes) notes->push_back(h.name + " - " + h.document + " não é um CPF: bens não copiados"_cps);
          skip = true;
        } else if (p.create_heir && p.create_heir(Heir{h.cpf, h.document, h.name})) {
          h.create = true;
        } else {
          if (notes) notes->push_back(h.name + " - " + h.document + " não foi localizado !"_cps);
          skip = true;
        }
      } else if (std::string t = f.reg("NUSUAT"); !t.empty()) {
        return Status(Code::LOCKED, "Declaração do CPF "_cps + h.cpf + " aberta no terminal " + t);
      }
      heirs.push_back(std::move(h));
      // Skipped heirs stay in the list with an empty CPF, so their shares are not gathered, and
      // are removed below.
      if (skip) heirs.back().cpf.clear();
    }
    if (!heirs.back().cpf.empty()) heirs.back().shares.push_back(&e);
  }
  std::erase_if(heirs, [](const HeirPlan& h) { return h.cpf.empty(); });
  // With no heir left nothing is written.
  if (heirs.empty()) return not_transferred("");

  // Origin and destination are the same folder; the marker lists every heir's CPF.
  Marker m;
  m.origin = m.dest = f.s.folders.LOCARQ;
  for (int n = 1; n <= 20; ++n) m.counts[n] = f.table(n)->record_count();
  const std::string estate_doc = punctuated(p.origin);
  std::map<std::string, std::vector<uint32_t>> heir_assets;
  for (const HeirPlan& h : heirs) {
    m.cpfs.insert(h.cpf);
    auto a = taxpayer_recnos(*assets, h.cpf);
    if (!a) return a.status();
    heir_assets[h.cpf] = *a;
    // Replacing: all the heir's assets are deleted and the list used for numbering is emptied, so
    // new assets start from 0.
    if (!p.add) {
      for (uint32_t r : *a) m.deleted[4].push_back(r);
      heir_assets[h.cpf].clear();
    }
    if (p.add) continue;
    // Replacing: the heir's earlier income from this estate goes too.
    auto inc = taxpayer_recnos(*income, h.cpf);
    // Income rows whose I1_3 is this estate's punctuated CPF are deleted too.
    if (!inc) return inc.status();
    for (uint32_t r : *inc)
      if (income->go_to(r) && base::rtrimmed(income->raw(income->field_index("I1_3"))) == estate_doc)
        m.deleted[2].push_back(r);
  }
  // The plan is on disk before any table is written.
  if (Status st = write_marker(s, m); !st) return st;

  // Deletions, then each heir's assets and income, then the new heirs' registers; a failure
  // returns for undo.
  auto write = [&]() -> Status {
    for (const auto& [n, rows] : m.deleted) {
      xbase::Table* t = f.table(n);
      for (uint32_t r : rows) {
        if (Status st = t->go_to(r); !st) return st;
        if (Status st = t->delete_record(); !st) return st;
      }
    }
    const int i70 = assets->field_index("I7_0"), i71 = assets->field_index("I7_1"), i72 = assets->field_index("I7_2"),
              i74 = assets->field_index("I7_4"), i75 = assets->field_index("I7_5"), i76 = assets->field_index("I7_6"),
              dimo = assets->field_index("DATA_IMO"), acpf = assets->field_index("CPF");
    for (const HeirPlan& h : heirs) {
      const std::vector<uint32_t>& own = heir_assets[h.cpf];
      // Numbering continues after the heir's largest kept values, e.g. largest I7_0 30 and I7_1 3
      // make the first new asset 40 and 4.
      Decimal line = largest(*assets, own, "I7_0"), item = largest(*assets, own, "I7_1"),
              ref = largest(*assets, own, "I7_6"), total(0);
      // One asset per share, with the share's value accumulated for the income row.
      for (const EstateShare* e : h.shares) {
        auto number = [&](const char* name) { return Decimal::parse(field_of(*shares, e->row, name)).value_or(Decimal(0)); };
        const Decimal base_value = number("VALORBEM"), percent = number("PERCENT");
        // A share without a positive value adds no asset.
        if (!(base_value > Decimal(0))) continue;
        // E.g. VALORBEM 1000 at PERCENT 50 gives 500.00.
        const Decimal value = (base_value * percent / Decimal(100)).rounded(2);
        // The percentage leads the text unless it is 100.
        std::string text = percent == Decimal(100) ? "" : base::STR(percent, 6, 2) + "% ";
        text += field_of(*shares, e->row, "DESCRBEM") + ". Havido em " + date.DTOC() + " de heranca de " + estate_name +
                " " + estate_doc;
        if (Status st = assets->begin_append(); !st) return st;
        // The address and registration fields of the share, by name.
        for (size_t i = 0; i < assets->fields().size(); ++i) {
          const int j = shares->field_index(assets->fields()[i].name);
          if (j < 0 || assets->fields()[i].name == "CPF") continue;
          const xbase::FieldInfo& a = assets->fields()[i];
          const xbase::FieldInfo& b = shares->fields()[size_t(j)];
          if (a.type == b.type && a.width == b.width && a.decimals == b.decimals)
            if (Status st = assets->set_raw(int(i), std::string_view(e->row).substr(b.offset, size_t(b.width))); !st)
              return st;
        }
        // Line numbers step by 10, item and reference numbers by 1.
        line += Decimal(10), item += Decimal(1), ref += Decimal(1);
        Status st = assets->set_text(acpf, h.cpf);
        if (st) st = assets->set_number(i70, line);
        if (st) st = assets->set_number(i71, item);
        if (st) st = assets->set_text(i72, text);
        if (st) st = assets->set_number(i74, value);
        if (st) st = assets->set_number(i75, number("CODIGBEM"));
        if (st && i76 >= 0) st = assets->set_number(i76, ref);
        if (st) st = assets->set_date(dimo, date);
        if (st) st = assets->commit();
        if (!st) return st;
        total += value;
      }
      // One income row per heir with the total of the assets just added, even when that total is
      // 0.
      if (Status st = income->begin_append(); !st) return st;
      Status st = income->set_text(income->field_index("CPF"), h.cpf);
      if (st) st = income->set_text(income->field_index("I1_1"), "J");
      if (st) st = income->set_text(income->field_index("I1_2"), estate_name);
      if (st) st = income->set_text(income->field_index("I1_3"), estate_doc);
      if (st) st = income->set_text(income->field_index("I1_11"), "S");
      if (st) st = income->set_number(income->field_index("I1_23"), total);
      if (st) st = income->commit();
      if (!st) return st;
    }
    // Tables flushed before any register is added.
    if (Status st = f.flush(); !st) return st;
    // New heirs are registered last.
    for (const HeirPlan& h : heirs) {
      // Only heirs the operator chose to create are registered, with CPF and name only.
      if (!h.create) continue;
      if (Status st = reg->begin_append(); !st) return st;
      Status st = reg->set_text(reg->field_index("CPF"), h.cpf);
      if (st) st = reg->set_text(reg->field_index("NOMECONTR"), h.name);
      if (st) st = reg->commit();
      if (!st) return st;
    }
    return reg->flush();
  };
  // Same ending as a folder transfer: undone at once or by the next start.
  if (Status st = write(); !st) return failed(s, f, m, st);
  return drop_marker(s);
}

}  // namespace

Status TRANF_PARTE(store::Session& s, const PartCopy& p, std::vector<std::string>* notes) {
  // Kinds outside PART_WHOLE … PART_RURAL_PROPERTIES are refused.
  if (p.kind < PART_WHOLE || p.kind > PART_RURAL_PROPERTIES) return Status(Code::INVALID, "kind");
  close_own_tables(s);
  // This terminal's earlier marker is settled before the folder is taken.
  if (Status st = before_writing(s); !st) return st;
  Folder f(s, s.folders.LOCARQ);
  if (Status st = f.take(); !st) return st;
  auto origin = f.find(p.origin);
  if (!origin) return origin.status();
  if (!*origin) return Status(Code::NOT_FOUND, "CPF original não encontrado. Confira o número digitado"_cps);
  // The origin declaration must not be open on any terminal.
  if (std::string t = f.reg("NUSUAT"); !t.empty())
    return Status(Code::LOCKED, "Declaração do CPF "_cps + p.origin + " aberta no terminal " + t);
  // Origin's location, blank counted as "S", as the row selectors compare it.
  const bool origin_rural = f.reg("TEMRURAL") == "S";
  std::string location = f.reg("ATV_BRASIL");
  if (location.empty()) location = "S";
  // Estate shares go to the heirs; `destination` is not used there.
  if (p.kind == PART_ESTATE) return estate_to_heirs(s, f, p, notes);

  if (p.destination == p.origin) return Status(Code::INVALID, "Origem e destino são o mesmo CPF"_cps);
  auto dest = f.find(p.destination);
  if (!dest) return dest.status();
  if (!*dest)
    return Status(Code::NOT_FOUND, "CPF Destino "s + punctuated(p.destination) + " não foi encontrado nessa pasta."_cps);
  if (std::string t = f.reg("NUSUAT"); !t.empty())
    return Status(Code::LOCKED, "Declaração do CPF "_cps + p.destination + " aberta no terminal " + t);
  // Kept because later finds move the register cursor.
  xbase::Table* reg = f.table(kRegister);
  const uint32_t dest_record = reg->recno();
  if (rural_kind(p.kind) && !origin_rural)
    return Status(Code::NOT_FOUND, "O CPF original não tem Atividade Rural para ser copiado"_cps);

  // What is copied and what a replacement removes, known before anything is written.
  struct Planned {
    PartTable table_spec;
    std::vector<Row> rows;
    size_t dest_rows = 0;  // the destination's rows of the table left after the replacement
  };
  std::vector<Planned> plan;
  Marker m;
  m.origin = m.dest = f.s.folders.LOCARQ;
  m.cpfs = {p.destination};
  for (int n = 1; n <= 20; ++n) m.counts[n] = f.table(n)->record_count();
  bool monthly_totals = false;
  // Gains and their lots are tied by BEM_NRO: the numbers of the operations copied, removed with
  // the destination's rows and kept there.
  std::set<int> gains_copied, gains_removed, gains_kept;
  std::map<int, int> renumbered;
  // Every table is planned, and the marker written, before anything is changed.
  for (const PartTable& table_spec : part_tables(p.kind, location, origin_rural)) {
    xbase::Table* t = f.table(table_spec.n);
    auto from = taxpayer_recnos(*t, p.origin);
    auto to = from ? taxpayer_recnos(*t, p.destination) : from;
    if (!to) return to.status();
    Planned pl{table_spec, {}, 0};
    // Lots are chosen by the gains already planned, so table 7 must be planned first.
    for (Row& r : rows_of(*t, *from))
      if (table_spec.lots ? gains_copied.count(whole_of(*t, r, "BEM_NRO")) > 0 : table_spec.rows(*t, r))
        pl.rows.push_back(std::move(r));
    // A part whose table gives a message stops when the origin has none of its rows.
    if (pl.rows.empty() && !table_spec.none.empty()) return not_transferred(table_spec.none);
    // A rural cash book with no rows is copied only as monthly totals, when the operator agrees.
    if (p.kind == PART_RURAL_CASH_BOOK && pl.rows.empty()) {
      if (!p.copy_monthly_totals || !p.copy_monthly_totals()) return not_transferred("");
      monthly_totals = true;
    }
    std::vector<Row> existing = rows_of(*t, *to);
    // A lot goes with a removed gain; other rows go when selected and either replacing or always
    // replaced. Kept selected rows count toward numbering.
    for (size_t i = 0; i < to->size(); ++i) {
      const bool removed = table_spec.lots ? gains_removed.count(whole_of(*t, existing[i], "BEM_NRO")) > 0
                                           : table_spec.rows(*t, existing[i]) && (!p.add || table_spec.always_replaced);
      // Gain numbers removed or kept, for the lots and the renumbering.
      if (table_spec.n == 7) (removed ? gains_removed : gains_kept).insert(whole_of(*t, existing[i], "BEM_NRO"));
      if (removed) m.deleted[table_spec.n].push_back((*to)[i]);
      else if (table_spec.rows(*t, existing[i])) ++pl.dest_rows;
    }
    // Copied gains are renumbered against those the destination keeps.
    if (table_spec.n == 7) {
      std::vector<int> copied;
      for (const Row& r : pl.rows) copied.push_back(whole_of(*t, r, "BEM_NRO"));
      gains_copied.insert(copied.begin(), copied.end());
      auto numbers = free_gain_numbers(gains_kept, copied);
      if (!numbers) return not_transferred("Sem número livre para os ganhos de capital copiados!"_cps);
      renumbered = std::move(*numbers);
    }
    plan.push_back(std::move(pl));
  }
  // A whole copy counts as rural only when some rural table brought rows.
  const bool rural_copied =
      rural_kind(p.kind) || (p.kind == PART_WHOLE && std::any_of(plan.begin(), plan.end(), [](const Planned& x) {
        return x.table_spec.n >= 15 && x.table_spec.n <= 19 && !x.rows.empty();
      }));
  // The rural totals record of the location, which the cash book and the monthly totals need.
  std::vector<uint32_t> dest_totals;
  std::vector<Row> origin_totals;
  // The table-15 records of the location, on both sides.
  if (p.kind == PART_RURAL_CASH_BOOK) {
    xbase::Table* t15 = f.table(15);
    auto d = taxpayer_recnos(*t15, p.destination);
    auto o = d ? taxpayer_recnos(*t15, p.origin) : d;
    if (!o) return o.status();
    for (uint32_t r : *d)
      if (t15->go_to(r) && base::rtrimmed(t15->raw(t15->field_index("ATV_BRASIL"))) == location) dest_totals.push_back(r);
    for (Row& r : rows_of(*t15, *o))
      if (field_of(*t15, r, "ATV_BRASIL") == location) origin_totals.push_back(std::move(r));
    if (monthly_totals && origin_totals.empty()) return not_transferred("Sem receitas e despesas mensais para copiar!");
  }
  // Register bytes are saved only when the register will be written.
  if (rural_copied || monthly_totals) {
    if (Status st = reg->go_to(dest_record); !st) return st;
    m.registers[dest_record] = std::string(reg->record(), reg->record_length());
  }
  // The destination's totals record is changed in place by the monthly totals: kept aside whole
  // by deleting it and appending the changed copy, so taking the copy back recalls the old one.
  if (monthly_totals)
    for (uint32_t r : dest_totals) m.deleted[15].push_back(r);
  // Nothing is changed until the plan is on disk.
  if (Status st = write_marker(s, m); !st) return st;

  auto write = [&]() -> Status {
    for (const auto& [n, rows] : m.deleted) {
      xbase::Table* t = f.table(n);
      for (uint32_t r : rows) {
        if (Status st = t->go_to(r); !st) return st;
        if (Status st = t->delete_record(); !st) return st;
      }
    }
    for (const Planned& pl : plan) {
      xbase::Table* t = f.table(pl.table_spec.n);
      const int cpf = t->field_index("CPF"), alien = t->field_index("CPFALIEN");
      const int gain = pl.table_spec.n == 7 || pl.table_spec.n == 8 ? t->field_index("BEM_NRO") : -1;
      const int place = rural_kind(p.kind) ? t->field_index("ATV_BRASIL") : -1;
      const int line = pl.table_spec.line ? t->field_index(pl.table_spec.line) : -1;
      const int item = pl.table_spec.item ? t->field_index(pl.table_spec.item) : -1;
      Decimal next((int(pl.dest_rows) + 1) * 10);
      for (const Row& r : pl.rows) {
        if (Status st = begin_row(*t, r); !st) return st;
        Status st = t->set_text(cpf, p.destination);
        // A gain of the holder becomes the destination's; a dependant's keeps its holder.
        if (st && alien >= 0 && field_of(*t, r, "CPFALIEN") == p.origin) st = t->set_text(alien, p.destination);
        // Tables 7 and 8 take the same new numbers.
        if (st && gain >= 0)
          if (auto to = renumbered.find(whole_of(*t, r, "BEM_NRO")); to != renumbered.end() && to->first != to->second)
            st = t->set_number(gain, Decimal(to->second));
        // Rural rows take the origin's location.
        if (st && place >= 0) st = t->set_text(place, location);
        // Line and item numbers are rewritten only when adding.
        if (st && p.add && line >= 0) {
          st = t->set_number(line, next);
          if (st && item >= 0) st = t->set_number(item, next / Decimal(10));
          next += Decimal(10);
        }
        if (st) st = t->commit();
        if (!st) return st;
      }
    }
    if (p.kind == PART_RURAL_CASH_BOOK) {
      xbase::Table* t15 = f.table(15);
      const int so = t15->field_index("SO_TOTAL");
      // The destination's old totals record was deleted above; this appends its changed copy.
      if (monthly_totals) {
        // The 24 monthly totals of the origin over the destination's record (or a new one).
        Row base = dest_totals.empty() ? Row() : [&] {
          t15->go_to(dest_totals.front());
          return std::string(t15->record(), t15->record_length());
        }();
        // Over a copy of the destination's record, or a blank one when it has none.
        Status st = base.empty() ? t15->begin_append() : begin_row(*t15, base);
        if (st) st = t15->set_text(t15->field_index("CPF"), p.destination);
        if (st) st = t15->set_text(t15->field_index("ATV_BRASIL"), location);
        // Months 1 … 12, each "OR" and "OD", e.g. I3_01OR: up to 24 fields copied as stored from
        // the origin's first totals record; a missing field is skipped.
        for (int month = 1; month <= 12 && st; ++month)
          for (const char* kind : {"OR", "OD"}) {
            const std::string name = "I3_" + base::STRZERO(Decimal(month), 2) + kind;
            const int field = t15->field_index(name);
            if (field < 0) continue;
            const xbase::FieldInfo& fi = t15->fields()[size_t(field)];
            if (st) st = t15->set_raw(field, std::string_view(origin_totals.front()).substr(fi.offset, size_t(fi.width)));
          }
        // SO_TOTAL marks a record holding only totals.
        if (st && so >= 0) st = t15->set_logical(so, true);
        if (st) st = t15->commit();
        if (!st) return st;
      } else if (dest_totals.empty()) {
        // Without monthly totals and with no totals record of the location, a blank one is added
        // with SO_TOTAL false.
        Status st = t15->begin_append();
        if (st) st = t15->set_text(t15->field_index("CPF"), p.destination);
        if (st) st = t15->set_text(t15->field_index("ATV_BRASIL"), location);
        if (st && so >= 0) st = t15->set_logical(so, false);
        if (st) st = t15->commit();
        if (!st) return st;
      }
    }
    // Tables flushed before the register.
    if (Status st = f.flush(); !st) return st;
    // The destination's register last: it now has a rural annex of the origin's location.
    if (!m.registers.empty()) {
      // Written only when register bytes were saved in the marker.
      if (Status st = reg->go_to(dest_record); !st) return st;
      Status st = reg->set_text(reg->field_index("TEMRURAL"), "S");
      if (st) st = reg->set_text(reg->field_index("ATV_BRASIL"), location);
      if (st) st = reg->commit();
      if (st) st = reg->flush();
      if (!st) return st;
    }
    return {};
  };
  if (Status st = write(); !st) return failed(s, f, m, st);
  return drop_marker(s);
}

// This terminal's own marker is always settled.
Status complete_transfers(store::Session& s) {
  if (s.env.exists_exact(marker_path(s, s.NUSU)))
    if (Status st = settle(s, marker_path(s, s.NUSU)); !st) return st;
  std::vector<std::string> running;
  bool looked = false;
  for (int n = 0; n <= 99; ++n) {
    const std::string nn = base::STRZERO(Decimal(n), 2);
    // Each other terminal number "00" … "99" whose marker exists is looked at.
    if (nn == s.NUSU || !s.env.exists_exact(marker_path(s, nn))) continue;
    // Another terminal's marker is its own business while that terminal runs.
    if (!looked) running = running_terminals(s), looked = true;
    if (std::find(running.begin(), running.end(), nn) != running.end()) continue;
    auto text = read_text_file(s.env, marker_path(s, nn));
    if (!text) return text.status();
    auto m = parse(*text, marker_path(s, nn));
    // A readable marker is settled only when its origin or destination is the current folder; an
    // unreadable one goes to settle, which removes it or reports it damaged.
    if (m && store::with_slash(m->dest) != store::with_slash(s.folders.LOCARQ) &&
        store::with_slash(m->origin) != store::with_slash(s.folders.LOCARQ))
      continue;
    if (Status st = settle(s, marker_path(s, nn)); !st) return st;
  }
  return {};
}

}  // namespace kardo::check
