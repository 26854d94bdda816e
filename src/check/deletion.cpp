#include "check/deletion.h"

#include <algorithm>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "check/tables.h"
#include "store/abertura.h"

namespace kardo::check {

using namespace base::literals;
using base::Code;
using base::Status;

namespace {

constexpr int kRegister = 9;

std::string field_or_blank(std::string_view s) { return base::is_blank(s) ? "_" : std::string(s.substr(0, 1)); }
std::string blank_or(char c) { return c == '_' ? " " : std::string(1, c); }

std::string format(const Deletion& d) {
  std::string line = std::string(d.pending ? "P" : "D") + " " + d.cpf + " " +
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
  if ((state != "P" && state != "D") || d.cpf.size() != 11 || (kind != "W" && kind != "R") || flags.size() != 2)
    return damaged();
  d.pending = state == "P";
  d.kind = kind == "W" ? DeletionKind::WHOLE : DeletionKind::RURAL;
  d.temrural = blank_or(flags[0]), d.atv = blank_or(flags[1]);
  for (std::string table; in >> table;) {
    size_t eq = table.find('=');
    if (eq == std::string::npos || !base::all_digits(table.substr(0, eq))) return damaged();
    const int n = std::stoi(table.substr(0, eq));
    std::istringstream list(table.substr(eq + 1));
    for (std::string r; std::getline(list, r, ',');) {
      if (!base::all_digits(r) || r.size() > 9) return damaged();
      d.rows[n].push_back(uint32_t(std::stoul(r)));
    }
  }
  return d;
}

base::Result<std::vector<Deletion>> read_journal(store::Session& s) {
  const std::string path = journal_path(s);
  std::vector<Deletion> out;
  if (!s.env.exists(path)) return out;
  auto text = read_text_file(s.env, path);
  if (!text) return text.status();
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (base::is_blank(line)) continue;
    auto d = parse(line, path);
    if (!d) return d.status();
    out.push_back(std::move(*d));
  }
  return out;
}

Status write_journal(store::Session& s, const std::vector<Deletion>& entries) {
  std::string text;
  for (const Deletion& d : entries) text += format(d) + "\n";
  return write_text_file(s.env, journal_path(s), text);
}

std::vector<int> tables_of(DeletionKind kind) {
  std::vector<int> out;
  for (int n = 1; n <= 20; ++n)
    if (n != kRegister && (kind == DeletionKind::WHOLE || (n >= 15 && n <= 19))) out.push_back(n);
  return out;
}

// Puts back the rows a deletion marked (those still carrying its CPF) and its register record.
Status undo(store::Session& s, const Deletion& d) {
  for (const auto& [n, recnos] : d.rows) {
    if (n == kRegister) continue;
    xbase::Table* t = s.table(n);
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

Status settle_held(store::Session& s) {
  auto journal = read_journal(s);
  if (!journal) return journal.status();
  if (std::none_of(journal->begin(), journal->end(), [](const Deletion& d) { return d.pending; })) return {};
  for (const Deletion& d : *journal)
    if (d.pending)
      if (Status st = undo(s, d); !st) return st;
  std::erase_if(*journal, [](const Deletion& d) { return d.pending; });
  return write_journal(s, *journal);
}

std::string stamp(store::Session& s) {
  const base::Date day = s.clock().today();
  const long seconds = s.clock().seconds_of_day();
  auto n = [](long v, int w) { return base::STRZERO(base::Decimal(int(v)), w); };
  return n(day.year(), 4) + n(day.month(), 2) + n(day.day(), 2) + n(seconds / 3600, 2) + n(seconds / 60 % 60, 2) +
         n(seconds % 60, 2);
}

}  // namespace

std::string journal_path(const store::Session& s) { return s.folders.LOCARQ + "EXCLUI" + std::string(base::CANOATUAL) + ".TXT"; }

base::Result<std::vector<Deletion>> recoverable_deletions(store::Session& s) {
  auto journal = read_journal(s);
  if (!journal) return journal;
  std::erase_if(*journal, [](const Deletion& d) { return d.pending; });
  return journal;
}

base::Result<std::string> open_on_terminal(store::Session& s, const std::string& cpf) {
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  xbase::Table* reg = s.table(kRegister);
  Status st = reg->set_order(1);
  if (st) st = reg->seek(cpf);
  if (!st) return st;
  if (!reg->found()) return Status(Code::NOT_FOUND, "CPF " + cpf + " não cadastrado nesta pasta"_cps);
  std::string open_on(base::RTRIM(reg->raw(reg->field_index("NUSUAT"))));
  s.close_slot(kRegister);
  return open_on;
}

Status settle_held_deletions(store::Session& s) { return settle_held(s); }

Status settle_deletions(store::Session& s) {
  HeldTables held(s);
  if (Status st = held.take(); !st) return st;
  return settle_held(s);
}

Status forget_deletions(store::Session& s) {
  if (!s.env.exists(journal_path(s))) return {};
  return write_journal(s, {});
}

Status delete_declaration(store::Session& s, const std::string& cpf, DeletionKind kind) {
  HeldTables held(s);
  if (Status st = held.take(); !st) return st;
  if (Status st = settle_held(s); !st) return st;
  xbase::Table* reg = s.table(kRegister);
  const int reg_cpf = reg->field_index("CPF"), nusuat = reg->field_index("NUSUAT"),
            temrural = reg->field_index("TEMRURAL"), atv = reg->field_index("ATV_BRASIL");
  if (reg_cpf < 0 || nusuat < 0 || temrural < 0 || atv < 0)
    return Status(Code::DAMAGED, reg->path() + ": CPF, NUSUAT, TEMRURAL or ATV_BRASIL missing");
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  if (!reg->found()) return Status(Code::NOT_FOUND, "CPF " + cpf + " não cadastrado nesta pasta"_cps);
  if (Status st = reg->lock_record(); !st)
    return Status(Code::LOCKED, "Declaração do CPF "_cps + cpf + " em uso em outro terminal"_cps);
  struct Unlock {
    xbase::Table* t;
    ~Unlock() { t->unlock(); }
  } unlock{reg};
  const std::string open_on(base::RTRIM(reg->raw(nusuat)));
  if (!open_on.empty())
    return Status(Code::LOCKED, "Declaração do CPF "_cps + cpf + " aberta no terminal " + open_on);

  Deletion d;
  d.pending = true;
  d.cpf = cpf;
  d.kind = kind;
  d.stamp = stamp(s);
  d.terminal = s.NUSU;
  d.temrural = std::string(base::RTRIM(reg->raw(temrural))), d.atv = std::string(base::RTRIM(reg->raw(atv)));
  if (d.temrural.empty()) d.temrural = " ";
  if (d.atv.empty()) d.atv = " ";
  d.rows[kRegister] = {reg->recno()};
  for (int n : tables_of(kind)) {
    auto rows = taxpayer_recnos(*s.table(n), cpf);
    if (!rows) return rows.status();
    d.rows[n] = std::move(*rows);
  }
  if (kind == DeletionKind::RURAL && d.temrural != "S") {
    bool any = false;
    for (int n : tables_of(kind)) any = any || !d.rows[n].empty();
    if (!any) return Status(Code::NOT_FOUND, "CPF " + cpf + " sem Atividade Rural"_cps);
  }

  auto journal = read_journal(s);
  if (!journal) return journal.status();
  journal->push_back(d);
  if (Status st = write_journal(s, *journal); !st) return st;

  auto mark = [&]() -> Status {
    for (int n : tables_of(kind)) {
      xbase::Table* t = s.table(n);
      for (uint32_t r : d.rows[n]) {
        if (Status st = t->go_to(r); !st) return st;
        if (Status st = t->delete_record(); !st) return st;
      }
      if (Status st = t->flush(); !st) return st;
    }
    // The register last: until here the taxpayer is still listed.
    if (Status st = reg->go_to(d.rows[kRegister].front()); !st) return st;
    if (kind == DeletionKind::WHOLE) {
      if (Status st = reg->delete_record(); !st) return st;
    } else {
      if (Status st = reg->set_text(temrural, "N"); !st) return st;
      if (Status st = reg->set_text(atv, " "); !st) return st;
      if (Status st = reg->commit(); !st) return st;
    }
    if (Status st = reg->flush(); !st) return st;
    journal->back().pending = false;
    return write_journal(s, *journal);
  };
  Status marked = mark();
  if (marked) return {};
  // All or nothing: what was marked comes back and the entry goes.
  if (Status st = undo(s, d); !st) return Status(marked.code(), marked.message() + "; undoing: " + st.message());
  journal->pop_back();
  write_journal(s, *journal);
  return marked;
}

Status recover_declaration(store::Session& s, const std::string& cpf) {
  HeldTables held(s);
  if (Status st = held.take(); !st) return st;
  if (Status st = settle_held(s); !st) return st;
  auto journal = read_journal(s);
  if (!journal) return journal.status();
  auto it = std::find_if(journal->rbegin(), journal->rend(), [&](const Deletion& d) { return d.cpf == cpf; });
  if (it == journal->rend())
    return Status(Code::NOT_FOUND, "Não há exclusão recente do CPF "_cps + cpf + " para ser recuperada");
  const Deletion d = *it;
  xbase::Table* reg = s.table(kRegister);
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  if (d.kind == DeletionKind::WHOLE && reg->found())
    return Status(Code::EXISTS, "CPF " + cpf + " cadastrado novamente depois da exclusão: não pode ser recuperado"_cps);
  if (d.kind == DeletionKind::RURAL) {
    if (!reg->found()) return Status(Code::NOT_FOUND, "CPF " + cpf + " não cadastrado nesta pasta"_cps);
    bool again = base::RTRIM(reg->raw(reg->field_index("TEMRURAL"))) == "S";
    for (int n : tables_of(DeletionKind::RURAL)) {
      auto rows = taxpayer_recnos(*s.table(n), cpf);
      if (!rows) return rows.status();
      again = again || !rows->empty();
    }
    if (again)
      return Status(Code::EXISTS, "CPF " + cpf +
                                      " com Atividade Rural preenchida depois da exclusão: não pode ser recuperada"_cps);
    const std::string open_on(base::RTRIM(reg->raw(reg->field_index("NUSUAT"))));
    if (!open_on.empty())
      return Status(Code::LOCKED, "Declaração do CPF "_cps + cpf + " aberta no terminal " + open_on);
  }
  if (Status st = undo(s, d); !st) return st;
  journal->erase(std::next(it).base());
  return write_journal(s, *journal);
}

}  // namespace kardo::check
