#include "decl/deletions.h"

#include <algorithm>
#include <sstream>

#include "base/xtext.h"
#include "base/year.h"
#include "decl/workset_steps.h"
#include "store/abertura.h"
#include "store/terminals.h"

namespace kardo::decl {

using base::Code;
using base::Status;

namespace {

constexpr int kRegister = 9;

std::string field_or_blank(std::string_view s) { return base::is_blank(s) ? "_" : std::string(s.substr(0, 1)); }
std::string blank_or(char c) { return c == '_' ? " " : std::string(1, c); }

char state_letter(DeletionState s) {
  return s == DeletionState::DELETING ? 'P' : s == DeletionState::RECOVERING ? 'R' : 'D';
}

std::string format(const Deletion& d) {
  std::string line = std::string(1, state_letter(d.state)) + " " + d.cpf + " " +
                     (d.kind == DeletionKind::WHOLE ? "W" : "R") + " " + d.stamp + " " + d.terminal + " " +
                     field_or_blank(d.temrural) + field_or_blank(d.atv);
  for (const auto& [n, recnos] : d.rows) {
    if (recnos.empty()) continue;
    line += " " + std::to_string(n) + "=";
    for (size_t i = 0; i < recnos.size(); ++i) line += (i ? "," : "") + std::to_string(recnos[i]);
  }
  return line;
}

base::Result<Deletion> parse(const std::string& line, const std::string& path) {
  std::istringstream in(line);
  std::string state, kind, flags;
  Deletion d;
  in >> state >> d.cpf >> kind >> d.stamp >> d.terminal >> flags;
  auto damaged = [&] { return Status(Code::DAMAGED, path + ": damaged line \"" + line + "\""); };
  if ((state != "P" && state != "D" && state != "R") || d.cpf.size() != 11 || (kind != "W" && kind != "R") ||
      flags.size() != 2)
    return damaged();
  d.state = state == "P" ? DeletionState::DELETING : state == "R" ? DeletionState::RECOVERING : DeletionState::DONE;
  d.kind = kind == "W" ? DeletionKind::WHOLE : DeletionKind::RURAL;
  d.temrural = blank_or(flags[0]), d.atv = blank_or(flags[1]);
  for (std::string table; in >> table;) {
    size_t eq = table.find('=');
    if (eq == std::string::npos || eq == 0 || eq > 2 || !base::all_digits(table.substr(0, eq))) return damaged();
    const int n = std::stoi(table.substr(0, eq));
    if (n < 1 || n > 20) return damaged();
    std::istringstream list(table.substr(eq + 1));
    for (std::string r; std::getline(list, r, ',');) {
      if (!base::all_digits(r) || r.size() > 9) return damaged();
      d.rows[n].push_back(uint32_t(std::stoul(r)));
    }
  }
  return d;
}

// The journal's entries; `under_way_only` parses only the lines of work under way (what the
// waits before every load and save look for, in a journal mostly of finished deletions).
base::Result<std::vector<Deletion>> read_journal(store::Session& s, bool under_way_only) {
  const std::string path = deletion_journal_path(s);
  std::vector<Deletion> out;
  if (!s.env.exists(path)) return out;
  auto text = read_small_file(s.env, s.env.resolve_case(path));
  if (!text) return text.status();
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (base::is_blank(line) || (under_way_only && line[0] == 'D')) continue;
    auto d = parse(line, path);
    if (!d) return d.status();
    out.push_back(std::move(*d));
  }
  return out;
}

// Whether this terminal settles an entry under way without waiting for anyone: its own, or one
// of a terminal not running.
bool settled_here(store::Session& s, const Deletion& d) {
  return d.terminal == s.NUSU || !store::terminal_running(s, d.terminal);
}

}  // namespace

std::string deletion_journal_path(const store::Session& s) {
  return s.folders.LOCARQ + "EXCLUI" + std::string(base::CANOATUAL) + ".TXT";
}

base::Result<std::vector<Deletion>> read_deletion_journal(store::Session& s) { return read_journal(s, false); }

Status write_deletion_journal(store::Session& s, const std::vector<Deletion>& entries) {
  std::string text;
  for (const Deletion& d : entries) text += format(d) + "\n";
  return write_small_file(s.env, deletion_journal_path(s), text, true);
}

Status recall_deletion(store::Session& s, const Deletion& d) {
  for (const auto& [n, recnos] : d.rows) {
    if (n == kRegister) continue;
    xbase::Table* t = s.table(n);
    if (!t) return Status(Code::INVALID, "IMP" + base::STRZERO(base::Decimal(n), 2) + ": not open");
    const int cpf = t->field_index("CPF");
    for (uint32_t r : recnos) {
      if (Status st = t->go_to(r); !st) return st;
      if (t->eof() || !t->deleted() || t->raw(cpf) != d.cpf) continue;
      if (Status st = t->recall(); !st) return st;
    }
    if (Status st = t->flush(); !st) return st;
  }
  xbase::Table* reg = s.table(kRegister);
  auto it = d.rows.find(kRegister);
  if (it == d.rows.end() || it->second.empty()) return {};
  if (!reg) return Status(Code::INVALID, "IMP09: not open");
  if (Status st = reg->go_to(it->second.front()); !st) return st;
  if (reg->eof() || reg->raw(reg->field_index("CPF")) != d.cpf) return {};
  if (Status st = reg->lock_record(); !st) return st;
  Status st;
  if (d.kind == DeletionKind::WHOLE) {
    if (reg->deleted()) st = reg->recall();
  } else {
    st = reg->set_text(reg->field_index("TEMRURAL"), d.temrural);
    if (st) st = reg->set_text(reg->field_index("ATV_BRASIL"), d.atv);
    if (st) st = reg->commit();
  }
  Status unlocked = reg->unlock();
  if (st) st = reg->flush();
  return st ? unlocked : st;
}

Status settle_held_deletions(store::Session& s) {
  auto journal = read_journal(s, false);
  if (!journal) return journal.status();
  if (std::none_of(journal->begin(), journal->end(), [](const Deletion& d) { return d.under_way(); })) return {};
  // The tables are held here, so no deletion or recovery runs elsewhere: every entry under way
  // was left by a crash (or by a failure that could not undo itself).
  for (const Deletion& d : *journal)
    if (d.under_way())
      if (Status st = recall_deletion(s, d); !st) return st;
  std::erase_if(*journal, [](const Deletion& d) { return d.under_way(); });
  return write_deletion_journal(s, *journal);
}

namespace {

// Takes the tables as a deletion takes them (waiting as a save waits), settles, lets them go;
// the register stays open when the caller had it open.
Status settle_on_taken_tables(store::Session& s) {
  const bool register_open = s.table(kRegister) != nullptr;
  std::vector<int> tables;
  for (int n = 1; n <= 20; ++n)
    if (n != kRegister) tables.push_back(n);
  Status st = store::ABERTURA(s, kRegister);
  if (st) st = open_held_tables(s, tables, true);
  if (st) {
    st = settle_held_deletions(s);
    for (int n : tables) s.close_slot(n);
  }
  if (!register_open) s.close_slot(kRegister);
  return st;
}

}  // namespace

Status settle_deletions(store::Session& s) {
  auto under_way = read_journal(s, true);
  if (!under_way) return under_way.status();
  // A running terminal's entry is its deletion in progress: left to it.
  if (!std::any_of(under_way->begin(), under_way->end(), [&](const Deletion& d) { return settled_here(s, d); }))
    return {};
  return settle_on_taken_tables(s);
}

Status wait_for_deletions(store::Session& s, const std::string& cpf) {
  auto under_way = read_journal(s, true);
  if (!under_way) return under_way.status();
  if (std::none_of(under_way->begin(), under_way->end(), [&](const Deletion& d) { return cpf.empty() || d.cpf == cpf; }))
    return {};
  // A deletion running on another terminal holds the tables until it is done: taking them waits
  // for it; whatever is still under way then is settled here.
  return settle_on_taken_tables(s);
}

}  // namespace kardo::decl
