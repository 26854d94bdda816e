/*
 * Housekeeping on declaration folders: packing tables 1 … 20 of each listed folder (REORG, driven
 * folder by folder by REINDEXA), packing the data folder's own tables, replacing one CPF by
 * another in every table, and editing the status codes of the register and the status table. REORG
 * and MUDA_CPF first run complete_cpf_change, which settles transfer markers and then finishes a
 * CPF change left behind by its MUDACPF marker. A CPF change writes that marker, rewrites every
 * table through apply_cpf_change while HeldTables holds them, then removes the marker, so a crash
 * between those steps is finished by the next caller. The status operations open single slots
 * through ABERTURA, write under a record lock, commit, unlock, then flush.
 */
#include "check/maintenance.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "check/tables.h"
#include "check/transfer.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/terminals.h"
#include "store/catalog.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/folder_list.h"

namespace kardo::check {

using namespace base::literals;
using namespace std::literals;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// Session slot of the taxpayer register; a CPF change rewrites it after the other nineteen tables.
constexpr int kRegister = 9;
// Session slot of the status table, opened by itself for the status code operations.
constexpr int kStatusTable = 66;

// Two digits with a leading zero, e.g. 7 gives "07"; used for terminal numbers and status codes.
std::string two(int n) { return base::STRZERO(Decimal(n), 2); }

std::string marker_path(const store::Session& s) {
  // One marker per declaration folder, not per terminal, named with the current year;
  // complete_cpf_change looks for it in whatever LOCARQ is at the time.
  return s.folders.LOCARQ + "MUDACPF" + std::string(base::CANOATUAL) + ".TXT";
}

// The CPF of every row of `from` in table n becomes `to` (also CPFALIEN in the gains).
Status replace_cpf(store::Session& s, int n, const std::string& from, const std::string& to) {
  // The callers hold tables 1 … 20 through HeldTables before this runs, so slot n is already open.
  xbase::Table* t = s.table(n);
  const int cpf = t->field_index("CPF");
  // The record numbers are collected before any row is rewritten: changing CPF moves the row
  // within the CPF-first order, so walking that order while writing could skip or revisit rows.
  auto rows = taxpayer_recnos(*t, from);
  if (!rows) return rows.status();
  for (uint32_t r : *rows) {
    // Each record is reached by its number, which does not depend on the index order.
    if (Status st = t->go_to(r); !st) return st;
    // The register is shared: its record is changed under the record lock.
    if (t->shared())
      if (Status st = t->lock_record(); !st) return st;
    // The unlock below runs whether or not the write or commit failed, so an error never leaves
    // the record locked.
    Status st = t->set_text(cpf, to);
    if (st) st = t->commit();
    if (t->shared()) t->unlock();
    if (!st) return st;
  }
  // Only tables that have a CPFALIEN field get this second pass; field_index gives a negative
  // number when the field is absent.
  if (const int alien = t->field_index("CPFALIEN"); alien >= 0) {
    // CPFALIEN is not the key of order 1, so every row is read in order 0 and compared.
    if (Status st = t->set_order(0); !st) return st;
    for (Status st = t->go_top(); !t->eof(); st = t->skip(1)) {
      if (!st) return st;
      // The stored bytes are compared exactly with `from`, the same way the CPF key is matched.
      if (t->raw(alien) != from) continue;
      if (Status w = t->set_text(alien, to); !w) return w;
      if (Status w = t->commit(); !w) return w;
    }
  }
  // Nothing is returned as done until the table's writes are flushed.
  return t->flush();
}

// The change itself on held tables: the declaration tables, then the register.
Status apply_cpf_change(store::Session& s, const std::string& from, const std::string& to) {
  // Register last. Because rows already changed no longer match `from`, running this again after
  // an interruption only changes the rows still left.
  for (int n = 1; n <= 20; ++n)
    if (n != kRegister)
      if (Status st = replace_cpf(s, n, from, to); !st) return st;
  return replace_cpf(s, kRegister, from, to);
}

// The data folder's own tables packed and their index files rebuilt, each under an exclusive
// open (tried for 5 seconds); a table held elsewhere is left as it is and named.
void pack_data_tables(store::Session& s, ReindexReport& report) {
  // Name patterns, resolved with this terminal's NUSU below; a name with no table spec, or whose
  // spec is not in the data folder, is passed over.
  static const char* names[] = {"AGENDA", "AUXBENS", "AUXPAG", "AUXBANCO", "AUXFON", "BANCOS", "BOLETO", "CONFIG",
                                "CODBENS", "CODABENS", "CODEPEN", "CODDIVI", "CODNATUR", "CORES", "CONFIMP",
                                "CONTAS", "DEFINE", "DESPESA", "DETALH<tt>", "ECACIDAD", "FOLHAPG", "HELPTXT",
                                "HELPATXT", "LISERRO", "LISNOME", "OCUPACAO", "PRINTS", "STATUS", "TABPAIS",
                                "TABEMBA", "TABMUNI", "TABLOGR", "UFIRM"};
  for (const char* pattern : names) {
    // The spec is looked up by the resolved name, so a pattern holding the terminal number finds
    // this terminal's table.
    const store::TableSpec* table_spec = store::find_table(store::resolve_name(pattern, s.NUSU));
    if (!table_spec || table_spec->folder != store::Folder::Data) continue;
    const std::string file = store::resolve_name(table_spec->name, s.NUSU);
    const std::string path = s.env.resolve_case(s.folders.ARQDEF + file + ".DBF");
    if (!s.env.exists(path)) continue;
    // Result has no empty state, so it starts as LOCKED; the loop always runs and replaces it.
    base::Result<std::unique_ptr<xbase::Table>> t = Status(Code::LOCKED, path);
    // At most 10 exclusive opens, 500 ms apart, about 5 seconds in all; only LOCKED is retried,
    // any other error stops at once.
    for (int tries = 0; tries < 10; ++tries) {
      t = xbase::Table::open(s.env, path, xbase::Share::EXCLUSIVE);
      if (t || t.status().code() != Code::LOCKED) break;
      s.clock().sleep_for(std::chrono::milliseconds(500));
    }
    // A failed open leaves `st` false, so the index loop, pack and close are skipped and the table
    // is reported as left with the open's message.
    Status st = t.status();
    // The index files that exist are attached, so packing rebuilds them from the rows; a
    // missing one is built by the next open.
    for (size_t i = 0; st && i < table_spec->indexes.size(); ++i) {
      // On-demand indexes are not attached, so packing does not rebuild them.
      if (table_spec->indexes[i].on_demand) continue;
      // The index file is the spec's own file name resolved for this terminal, or the table's file
      // name when the spec leaves it empty.
      const std::string base_name = table_spec->indexes[i].file.empty() ? file : store::resolve_name(table_spec->indexes[i].file, s.NUSU);
      const std::string cdx = s.env.resolve_case(s.folders.ARQDEF + base_name + ".CDX");
      bool attached = false;
      // Attached indexes are numbered from 1; the path is compared with the resolved .CDX path to
      // avoid attaching the same file twice.
      for (int n = 1; n <= (*t)->index_count(); ++n) attached = attached || (*t)->index_path(n) == cdx;
      if (s.env.exists(cdx) && !attached) st = (*t)->attach_index(cdx);
    }
    if (st) st = (*t)->pack();
    if (st) st = (*t)->close();
    // Counted only when open, attaching, packing and closing all succeeded.
    if (st) ++report.data_tables_packed;
    else report.data_tables_left.push_back(file + ": " + st.message());
  }
}

}  // namespace

// Looks at terminal numbers "00" … "99" and skips this session's own NUSU; terminal_running
// decides each one.
std::vector<std::string> running_terminals(store::Session& s) {
  std::vector<std::string> out;
  for (int n = 0; n <= 99; ++n) {
    const std::string nn = two(n);
    if (nn != s.NUSU && store::terminal_running(s, nn)) out.push_back(nn);
  }
  return out;
}

Status REORG(store::Session& s, const std::string& folder, const ConfirmLoss& confirm) {
  const std::string current = s.folders.LOCARQ;
  // LOCARQ is switched so ABERTURA and the slots open this folder; Restore puts the old value back
  // on every return, including the early ones.
  s.folders.LOCARQ = store::with_slash(folder);
  struct Restore {
    store::Session& s;
    std::string folder;
    ~Restore() { s.folders.LOCARQ = folder; }
  } restore{s, current};
  // A pending CPF change is finished before packing; a LOCKED result is turned into the message
  // that names the terminals running.
  if (Status st = complete_cpf_change(s); !st)
    return st.code() == Code::LOCKED ? folder_in_use(s, s.folders.LOCARQ) : st;
  HeldTables held(s);
  // The register is taken exclusively too, since packing needs every table to itself.
  if (Status st = held.take(true); !st)
    return st.code() == Code::LOCKED ? folder_in_use(s, s.folders.LOCARQ) : st;
  if (Status st = decl::settle_held_deletions(s); !st) return st;
  auto pending = recoverable_deletions(s);
  if (!pending) return pending.status();
  // The operator is asked only when recoverable deletions exist and a callback was given; with no
  // callback the folder is packed without asking.
  if (!pending->empty() && confirm && !confirm(s.folders.LOCARQ, *pending))
    return Status(Code::CANCELLED, "Pasta "s + s.folders.LOCARQ + " não reorganizada: há exclusões recuperáveis"_cps);
  // A pack that fails returns at once: tables already packed stay packed and forget_deletions is
  // not reached.
  for (int n = 1; n <= 20; ++n) {
    xbase::Table* t = s.table(n);
    // Packing rebuilds every index file of the table (all are attached by the open).
    if (Status st = t->pack(); !st) return st;
  }
  return forget_deletions(s);
}

ReindexReport REINDEXA(store::Session& s, const ConfirmLoss& confirm, const BeforeFolder& before_folder) {
  ReindexReport report;
  // This session's tables are closed first so its own opens do not block the exclusive opens of
  // REORG and the data-table packing.
  store::close_all_but_mark(s);
  // This terminal's work copies, unless they hold work not saved yet (the declaration's
  // recovery): TMP_nn<tt>.DBF/.CDX only, never another terminal's.
  auto unsaved = decl::unsaved_work_set(s);
  // The work copies are removed only when unsaved_work_set succeeded and names no CPF; when it
  // fails they are kept.
  if (unsaved && unsaved->cpf.empty()) {
    for (int n = 1; n <= 40; ++n)
      for (const char* ext : {".DBF", ".CDX"}) {
        // E.g. n 3 on terminal "05" gives TMP_0305.DBF and TMP_0305.CDX; exists_exact keeps the
        // match to that exact name.
        const std::string path = s.folders.LOCTRAB + "TMP_" + two(n) + s.NUSU + ext;
        if (s.env.exists_exact(path) && s.env.remove(path)) ++report.work_files_removed;
      }
  }
  // The listed folders that exist, the current one first.
  const std::vector<std::string> folders = store::listed_folders(s);
  // A failing folder is recorded in failures and the job goes on with the next one.
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string& f = folders[i];
    // The callback gets a 1-based position and the total; false stops before this folder is
    // touched.
    if (before_folder && !before_folder(i + 1, folders.size(), f)) {
      // Stopping also skips the data-folder packing below.
      report.stopped = true;
      return report;
    }
    Status st = REORG(s, f, confirm);
    if (st) report.done.push_back(f);
    else report.failures.emplace_back(f, st);
  }
  // The data folder's tables are packed only after every listed folder was tried.
  pack_data_tables(s, report);
  return report;
}

Status complete_cpf_change(store::Session& s) {
  // Transfer markers are settled before the CPF marker is read.
  if (Status st = complete_transfers(s); !st) return st;
  const std::string marker = marker_path(s);
  // With no marker there is nothing to finish and the result is OK.
  if (!s.env.exists_exact(marker)) return {};
  auto text = read_text_file(s.env, marker);
  if (!text) return text.status();
  // The marker is "from to\n": SUBSTR counts from 1, so `from` is characters 1–11 and `to` 13–23,
  // which is why fewer than 23 characters is damage.
  const std::string from = base::SUBSTR(*text, 1, 11), to = base::SUBSTR(*text, 13, 11);
  if (text->size() < 23 || !base::all_digits(from) || !base::all_digits(to))
    return Status(Code::DAMAGED, marker + ": damaged CPF change marker");
  // Every table exclusively, its indexes rebuilt first: a write cut short may have left an
  // index that does not match its record.
  HeldTables tables(s);
  // Taken with the register exclusive, since the interrupted change may have to touch any of the
  // tables.
  if (Status st = tables.take(true); !st) return st;
  // Indexes are rebuilt before any seek, so taxpayer_recnos finds every row of `from`.
  for (int n = 1; n <= 20; ++n)
    if (Status st = s.table(n)->rebuild_indexes(); !st) return st;
  if (Status st = apply_cpf_change(s, from, to); !st) return st;
  // The marker goes only after every table was changed; an earlier failure leaves it for the next
  // run.
  return s.env.remove(marker);
}

Status MUDA_CPF(store::Session& s, const std::string& from, const std::string& to) {
  // A CPF change left by a crash is finished first, so the single marker file is free for this
  // one.
  if (Status st = complete_cpf_change(s); !st) return st;
  HeldTables held(s);
  // Default take: the register shared, the other nineteen exclusive; the register record must
  // therefore be locked before it is read below.
  if (Status st = held.take(); !st) return st;
  xbase::Table* reg = s.table(kRegister);
  // Order 1 is searched by CPF: the new CPF must be absent and the old one present.
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(to); !st) return st;
  if (reg->found()) return Status(Code::EXISTS, "CPF novo já  existente. Não é possível a troca"_cps);
  if (Status st = reg->seek(from); !st) return st;
  if (!reg->found()) return Status(Code::NOT_FOUND, "CPF original não encontrado. Confira o número digitado"_cps);
  // The lock is held only while NUSUAT is read, then released; a non-blank NUSUAT names the
  // terminal where the declaration is open.
  if (Status st = reg->lock_record(); !st)
    return Status(Code::LOCKED, "Declaração do CPF "_cps + from + " em uso em outro terminal"_cps);
  const std::string open_on(base::RTRIM(reg->raw(reg->field_index("NUSUAT"))));
  reg->unlock();
  if (!open_on.empty()) return Status(Code::LOCKED, "Declaração do CPF "_cps + from + " aberta no terminal " + open_on);
  // The marker first: from here a crash is completed by the next start.
  if (Status st = write_text_file(s.env, marker_path(s), from + " " + to + "\n"); !st) return st;
  // Runs while `held` still holds all twenty tables.
  if (Status st = apply_cpf_change(s, from, to); !st) return st;
  return s.env.remove(marker_path(s));
}

Status set_status(store::Session& s, const std::string& cpf, int code) {
  // Code 0 clears the status and needs no table entry; any other code must be described in the
  // status table.
  if (code != 0 && !store::status_descriptions(s).count(code))
    return Status(Code::INVALID, "Status "s + two(code) + " não cadastrado"_cps);
  // Only the register slot is opened, shared; the record lock below guards the single change.
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  xbase::Table* reg = s.table(kRegister);
  if (Status st = reg->set_order(1); !st) return st;
  if (Status st = reg->seek(cpf); !st) return st;
  if (!reg->found()) return Status(Code::NOT_FOUND, "CPF " + cpf + " não cadastrado nesta pasta"_cps);
  if (Status st = reg->lock_record(); !st)
    return Status(Code::LOCKED, "Declaração do CPF "_cps + cpf + " em uso em outro terminal"_cps);
  // An open declaration writes its own status back when it is saved: changed there instead.
  const std::string open_on(base::RTRIM(reg->raw(reg->field_index("NUSUAT"))));
  // An open declaration is refused but the record lock is still released below.
  Status st = open_on.empty() ? reg->set_number(reg->field_index("ESTATUS"), Decimal(code))
                              : Status(Code::LOCKED, "Declaração do CPF "_cps + cpf + " aberta no terminal " + open_on);
  if (st) st = reg->commit();
  // The unlock always runs; the flush only after a good commit. The first failure is returned,
  // otherwise the unlock's own status.
  Status unlocked = reg->unlock();
  if (st) st = reg->flush();
  return st ? unlocked : st;
}

namespace {

// The status table positioned on `code`; false when it has none.
base::Result<bool> find_status(xbase::Table& t, int code) {
  // COD may be numeric or character, so the code is read by the field's type.
  const int fc = t.field_index("COD");
  if (fc < 0) return Status(Code::DAMAGED, t.path() + ": no COD field");
  const bool numeric = t.fields()[size_t(fc)].type == 'N';
  if (Status st = t.set_order(0); !st) return st;
  for (Status st = t.go_top(); !t.eof(); st = t.skip()) {
    if (!st) return st;
    // A character code is trimmed and read by atoi, e.g. " 07" gives 7.
    const int c = numeric ? int(t.number(fc).whole()) : std::atoi(std::string(base::ALLTRIM(t.text(fc))).c_str());
    // The table is left positioned on the match; when none is found it ends at eof.
    if (c == code) return true;
  }
  return false;
}

}  // namespace

Status store_status_code(store::Session& s, int code, const std::string& description) {
  // Only 1 … 99, since codes are written as two digits.
  if (code <= 0 || code > 99) return Status(Code::INVALID, "Código de status de 1 a 99"_cps);
  if (Status st = store::ABERTURA(s, kStatusTable); !st) return st;
  xbase::Table* t = s.table(kStatusTable);
  auto found = find_status(*t, code);
  if (!found) return found.status();
  const int fc = t->field_index("COD"), fd = t->field_index("DESCRICAO");
  // An existing code has its record locked; a new one is appended blank. A failure of either is
  // reported as the table being in use.
  Status st = *found ? t->lock_record() : t->append_blank();
  if (!st) return Status(Code::LOCKED, "Tabela de status em uso em outro terminal"_cps);
  // COD is written in its own type: a number, or two digits such as "07".
  if (t->fields()[size_t(fc)].type == 'N') st = t->set_number(fc, Decimal(code));
  else st = t->set_text(fc, two(code));
  // The description is written only when the table has a DESCRICAO field.
  if (st && fd >= 0) st = t->set_text(fd, description);
  if (st) st = t->commit();
  // Same ending as set_status: always unlocked, flushed only on success.
  Status unlocked = t->unlock();
  if (st) st = t->flush();
  return st ? unlocked : st;
}

Status remove_status_code(store::Session& s, int code) {
  // A status still given to a taxpayer of this folder stays: the register would name a code the
  // table no longer explains.
  if (Status st = store::ABERTURA(s, kRegister); !st) return st;
  // The whole register is read to count the taxpayers of this folder with the code.
  xbase::Table* reg = s.table(kRegister);
  const int es = reg->field_index("ESTATUS");
  int users = 0;
  if (Status st = reg->set_order(0); !st) return st;
  for (Status st = reg->go_top(); !reg->eof(); st = reg->skip()) {
    if (!st) return st;
    // The comparison adds 1 for each match.
    users += int(reg->number(es).whole()) == code;
  }
  if (users)
    return Status(Code::EXISTS, "Status "s + two(code) + " em uso por " + std::to_string(users) + " contribuinte(s) desta pasta");
  if (Status st = store::ABERTURA(s, kStatusTable); !st) return st;
  xbase::Table* t = s.table(kStatusTable);
  auto found = find_status(*t, code);
  if (!found) return found.status();
  if (!*found) return Status(Code::NOT_FOUND, "Status "s + two(code) + " não cadastrado"_cps);
  if (Status st = t->lock_record(); !st) return Status(Code::LOCKED, "Tabela de status em uso em outro terminal"_cps);
  // The record found by find_status is deleted under its lock.
  Status st = t->delete_record();
  Status unlocked = t->unlock();
  if (st) st = t->flush();
  return st ? unlocked : st;
}

}  // namespace kardo::check
