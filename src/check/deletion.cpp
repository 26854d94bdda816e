#include "check/deletion.h"

#include <algorithm>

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

std::vector<int> tables_of(DeletionKind kind) {
  std::vector<int> out;
  for (int n = 1; n <= 20; ++n)
    if (n != kRegister && (kind == DeletionKind::WHOLE || (n >= 15 && n <= 19))) out.push_back(n);
  return out;
}

std::string stamp(store::Session& s) {
  const base::Date day = s.clock().today();
  const long seconds = s.clock().seconds_of_day();
  auto n = [](long v, int w) { return base::STRZERO(base::Decimal(int(v)), w); };
  return n(day.year(), 4) + n(day.month(), 2) + n(day.day(), 2) + n(seconds / 3600, 2) + n(seconds / 60 % 60, 2) +
         n(seconds % 60, 2);
}

}  // namespace

base::Result<std::vector<Deletion>> recoverable_deletions(store::Session& s) {
  auto journal = decl::read_deletion_journal(s);
  if (!journal) return journal;
  std::erase_if(*journal, [](const Deletion& d) { return d.under_way(); });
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

Status settle_deletions(store::Session& s) { return decl::settle_deletions(s); }

Status forget_deletions(store::Session& s) {
  if (!s.env.exists(decl::deletion_journal_path(s))) return {};
  return decl::write_deletion_journal(s, {});
}

Status delete_declaration(store::Session& s, const std::string& cpf, DeletionKind kind) {
  HeldTables held(s);
  if (Status st = held.take(); !st) return st;
  if (Status st = decl::settle_held_deletions(s); !st) return st;
  auto journal = decl::read_deletion_journal(s);
  if (!journal) return journal.status();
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
  d.state = decl::DeletionState::DELETING;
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

  // The entry first, flushed: from here a crash is settled by the next start.
  journal->push_back(d);
  if (Status st = decl::write_deletion_journal(s, *journal); !st) return st;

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
    journal->back().state = decl::DeletionState::DONE;
    return decl::write_deletion_journal(s, *journal);
  };
  Status marked = mark();
  if (marked) return {};
  // All or nothing: what was marked comes back and the entry goes.
  if (Status st = decl::recall_deletion(s, d); !st)
    return Status(marked.code(), marked.message() + "; undoing: " + st.message());
  journal->pop_back();
  decl::write_deletion_journal(s, *journal);  // failing, the entry stays under way for the next start
  return marked;
}

Status recover_declaration(store::Session& s, const std::string& cpf) {
  HeldTables held(s);
  if (Status st = held.take(); !st) return st;
  if (Status st = decl::settle_held_deletions(s); !st) return st;
  auto journal = decl::read_deletion_journal(s);
  if (!journal) return journal.status();
  auto it = std::find_if(journal->rbegin(), journal->rend(), [&](const Deletion& d) { return d.cpf == cpf; });
  if (it == journal->rend())
    return Status(Code::NOT_FOUND, "Não há exclusão recente do CPF "_cps + cpf + " para ser recuperada");
  const auto at = std::next(it).base();
  const Deletion d = *at;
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
  // The entry turns to a recovery under way, flushed, before any row comes back: a crash
  // midway is completed by the next start.
  at->state = decl::DeletionState::RECOVERING;
  at->terminal = s.NUSU;
  if (Status st = decl::write_deletion_journal(s, *journal); !st) return st;
  if (Status st = decl::recall_deletion(s, d); !st) return st;
  journal->erase(at);
  return decl::write_deletion_journal(s, *journal);
}

}  // namespace kardo::check
