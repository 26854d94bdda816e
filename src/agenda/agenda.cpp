/*
 * Reads and writes the operators' agenda table. Every entry point opens the table in its slot
 * through open_agenda, which also rejects a table missing any of its five columns. Reading goes
 * through walk, which scans rows in record order and keeps only those whose operator key matches.
 * Writing goes through append_row for new rows and change_row for existing ones, each releasing
 * the lock it took before returning. Operator names are normalized the same way when stored and
 * when compared, so case and padding never split one operator's rows. NIVER_MES appends birthday
 * rows read from each listed folder's register, and ENCHEAG rebuilds the session's reminder list.
 */
#include "agenda/agenda.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "agenda/calendar.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/folder_list.h"

namespace kardo::agenda {

using base::Code;
using base::Date;
using base::Result;
using base::Status;
using namespace base::literals;

namespace {

// NOMEAG is written padded to 22 and names are cut to 22 before comparing, so names that differ
// only past the 22nd character share one key. Notes are cut to 60 when appended and padded to 60
// when sorted.
constexpr size_t kWhoWidth = 22, kNoteWidth = 60;

using base::trimmed;

// The operator's name as rows are compared: upper case, trimmed, cut to the field.
std::string who_key(std::string_view who) { return trimmed(base::UPPER(base::SUBSTR(base::ALLTRIM(who), 0, kWhoWidth))); }

// Column positions are looked up by name on each construction. A missing column gives a negative
// index, which complete() catches before any field is read.
struct Fields {
  int who, time, note, day, remind;
  explicit Fields(const xbase::Table& t)
      : who(t.field_index("NOMEAG")), time(t.field_index("HORAG")), note(t.field_index("ANOTAG")),
        day(t.field_index("DATAG")), remind(t.field_index("AVISAG")) {}
  bool complete() const { return who >= 0 && time >= 0 && note >= 0 && day >= 0 && remind >= 0; }
};

// Makes the agenda the session's current slot. The REC_LOCK and FIL_LOCK calls further down take
// only the session, not the table.
Result<xbase::Table*> open_agenda(store::Session& s) {
  if (Status st = store::ABERTURA(s, kAgendaSlot); !st) return st;
  xbase::Table* t = s.table(kAgendaSlot);
  if (!Fields(*t).complete()) return Status(Code::INVALID, t->path() + ": not the agenda's layout");
  s.current = kAgendaSlot;
  return t;
}

// Reads the row under the cursor; the stored padding is trimmed, so a name written as 22 padded
// characters comes back bare.
Entry entry_of(const xbase::Table& t, const Fields& f) {
  Entry e;
  e.recno = t.recno();
  e.who = trimmed(t.raw(f.who));
  e.time = trimmed(t.raw(f.time));
  e.note = trimmed(t.raw(f.note));
  e.day = t.date(f.day);
  e.remind = t.logical(f.remind);
  return e;
}

// Walks the live rows of `who`; `visit` returns false to stop.
template <class Visit>
Status walk(xbase::Table& t, std::string_view who, Visit visit) {
  // Natural order (0) makes the scan follow record numbers whatever index was active, and the
  // order is left that way. The key is computed once; each row's name gets the same normalization.
  // A visit that returns false stops the scan without making the result a failure.
  const Fields f(t);
  const std::string key = who_key(who);
  t.set_order(0);
  Status st = t.go_top();
  for (; st && !t.eof(); st = t.skip()) {
    if (t.deleted() || who_key(t.raw(f.who)) != key) continue;
    if (!visit(t, f)) break;
  }
  return st;
}

// Appends a filled row: the blank row is appended and locked (each attempt waits half a second
// for the append lock; `retries` more after a pause, silently: the caller counts what it
// skips), then filled, then committed as the lock goes. LOCKED when the lock never came.
Status append_row(store::Session& s, xbase::Table& t, const Entry& e, int retries) {
  Status st = t.append_blank();
  // With retries = 4 there are at most five append attempts and four half-second pauses. Only
  // LOCKED is retried; any other failure returns at once.
  for (int tries = retries; !st && st.code() == Code::LOCKED && tries > 0; --tries) {
    s.clock().sleep_for(std::chrono::milliseconds(500));
    st = t.append_blank();
  }
  if (!st) return st;
  const Fields f(t);
  st = t.set_text(f.who, base::PADR(e.who, kWhoWidth));
  if (st) st = t.set_text(f.time, e.time);
  if (st) st = t.set_text(f.note, base::SUBSTR(e.note, 0, kNoteWidth));
  if (st) st = t.set_date(f.day, e.day);
  if (st) st = t.set_logical(f.remind, e.remind);
  // The unlock runs even when a set failed part way, because append_blank took the lock. A fill
  // failure is returned in preference to an unlock failure.
  Status u = t.unlock();
  return st ? u : st;
}

// The register of a folder is IMP09 plus the current year's suffix. resolve_case finds the file
// whatever its stored case.
std::string register_path(store::Session& s, const std::string& folder) {
  return s.env.resolve_case(store::with_slash(folder) + "IMP09" + std::string(base::CANOATUAL) + ".DBF");
}

// Positions on row `recno` and locks it; the caller changes it and unlocks.
Status lock_row(store::Session& s, xbase::Table& t, uint32_t recno) {
  if (Status st = t.go_to(recno); !st) return st;
  // A row deleted by another terminal since it was listed gives NOT_FOUND before any lock is
  // tried.
  if (t.eof() || t.deleted()) return Status(Code::NOT_FOUND, t.path() + ": the entry is gone");
  return store::REC_LOCK(s, 5);
}

// When locking fails, nothing was locked and nothing is unlocked. Otherwise the unlock follows the
// change whatever its outcome, and the change's failure wins over the unlock's.
Status change_row(store::Session& s, uint32_t recno, const std::function<Status(xbase::Table&, const Fields&)>& change) {
  auto t = open_agenda(s);
  if (!t) return t.status();
  if (Status st = lock_row(s, **t, recno); !st) return st;
  Status st = change(**t, Fields(**t));
  Status u = (*t)->unlock();
  return st ? u : st;
}

}  // namespace

bool valid_time(std::string_view hhmm) {
  // The length and digit checks come first so stoi never sees a non-digit. "2359" passes; "2400",
  // "1260" and "930" fail.
  if (hhmm.size() != 4 || !base::all_digits(hhmm)) return false;
  return std::stoi(std::string(hhmm.substr(0, 2))) < 24 && std::stoi(std::string(hhmm.substr(2))) < 60;
}

// The time is only trimmed here, not validated; set_time is what checks a typed time. The note
// starts empty.
Result<uint32_t> new_row(store::Session& s, std::string_view who, Date day, std::string_view time, bool remind) {
  auto t = open_agenda(s);
  if (!t) return t.status();
  Entry e;
  e.who = operator_name(s, who), e.day = day, e.time = trimmed(time), e.remind = remind;
  if (Status st = append_row(s, **t, e, 4); !st) return st;
  return (*t)->recno();
}

Status set_time(store::Session& s, uint32_t recno, std::string_view hhmm) {
  // A blank time is accepted and clears HORAG; any other value must pass valid_time before the row
  // is opened or locked.
  if (!base::is_blank(hhmm) && !valid_time(hhmm)) return Status(Code::INVALID, "Hora inválida: "_cps + std::string(hhmm));
  return change_row(s, recno, [&](xbase::Table& t, const Fields& f) { return t.set_text(f.time, trimmed(hhmm)); });
}

Status set_note(store::Session& s, uint32_t recno, std::string_view note) {
  return change_row(s, recno, [&](xbase::Table& t, const Fields& f) { return t.set_text(f.note, note); });
}

Status remove_row(store::Session& s, uint32_t recno) {
  return change_row(s, recno, [](xbase::Table& t, const Fields&) { return t.delete_record(); });
}

std::string operator_name(const store::Session& s, std::string_view typed) {
  std::string name = who_key(typed);
  // Blank or all-space input trims to an empty key, so it falls back to the terminal's name.
  return name.empty() ? "USUARIO DO TERMINAL " + s.NUSU : name;
}

Result<std::vector<Entry>> entries(store::Session& s, std::string_view who, std::optional<Date> day, Order order) {
  auto t = open_agenda(s);
  if (!t) return t.status();
  std::vector<Entry> out;
  Status st = walk(**t, operator_name(s, who), [&](const xbase::Table& tab, const Fields& f) {
    // Without a day every row of the operator is kept; the unsorted result keeps the record order
    // walk produced.
    if (!day || tab.date(f.day) == *day) out.push_back(entry_of(tab, f));
    return true;
  });
  if (!st) return st;
  // The orders of the table's index files: the note (AGENDAC), the time then the day written
  // as dd/mm/yyyy text (AGENDAB), so 05/03 sorts before 10/01 of the same time.
  if (order == Order::NOTE)
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
      return base::PADR(a.note, kNoteWidth) < base::PADR(b.note, kNoteWidth);
    });
  else if (order == Order::TIME_THEN_DAY)
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
      // The time is padded to five places, so a blank time (five spaces) sorts before any digit.
      // "0900"+"05/03/2019" precedes "0900"+"10/01/2019" because '0' < '1' at the first differing
      // place.
      return base::PADR(a.time, 5) + a.day.DTOC() < base::PADR(b.time, 5) + b.day.DTOC();
    });
  else if (order == Order::DAY_THEN_TIME)
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
      // DTOS gives yyyymmdd, so days sort chronologically. Within a day a blank time, being
      // shorter, sorts first; stable_sort keeps record order among equal keys.
      return a.day.DTOS() + a.time < b.day.DTOS() + b.time;
    });
  return out;
}

Result<Entry> add_entry(store::Session& s, Entry e) {
  e.who = operator_name(s, e.who);
  e.time = trimmed(e.time);
  // Colons are removed so "09:30" is stored and checked as "0930".
  e.time.erase(std::remove(e.time.begin(), e.time.end(), ':'), e.time.end());
  if (e.day.empty()) return Status(Code::INVALID, "Data em branco ou inválida"_cps);
  if (!e.time.empty() && !valid_time(e.time)) return Status(Code::INVALID, "Hora inválida: "_cps + e.time);
  // A reminder needs a time to fire, because ENCHEAG skips rows whose time fails valid_time.
  if (e.remind && e.time.empty()) return Status(Code::INVALID, "Informe a hora do aviso");
  auto t = open_agenda(s);
  if (!t) return t.status();
  if (Status st = append_row(s, **t, e, 4); !st) return st;
  e.recno = (*t)->recno();
  // The returned note matches what append_row stored: cut to 60 characters, then trimmed.
  e.note = trimmed(base::SUBSTR(e.note, 0, kNoteWidth));
  return e;
}

Result<int> purge_before(store::Session& s, std::string_view who, Date day) {
  if (day.empty()) return Status(Code::INVALID, "Data em branco ou inválida"_cps);
  auto opened = open_agenda(s);
  if (!opened) return opened.status();
  xbase::Table& t = **opened;
  // The table lock is taken before the scan, so a lock failure returns before any row is deleted.
  if (Status lk = store::FIL_LOCK(s, 2); !lk) return lk;
  int count = 0;
  Status failure;
  Status st = walk(t, operator_name(s, who), [&](xbase::Table& tab, const Fields& f) {
    const Date d = tab.date(f.day);
    // Rows with a blank date are kept, as are rows dated on `day` or later.
    if (d.empty() || d >= day) return true;
    failure = tab.delete_record();
    if (failure) ++count;
    return bool(failure);
  });
  Status u = t.unlock();
  // A failed delete is reported first, then a scan error, then an unlock error; the count is
  // returned only when all three succeeded.
  if (!failure) return failure;
  if (!st) return st;
  if (!u) return u;
  return count;
}

std::string purge_message(int count) {
  if (count == 0) return "Sem compromissos anteriores a essa data";
  // The count takes three places: 1 gives "Excluido   1 compromisso" and 5 gives "Excluidos   5
  // compromissos".
  const std::string s = count == 1 ? "" : "s";
  return "Excluido" + s + " " + base::STR(base::Decimal(static_cast<long long>(count)), 3) + " compromisso" + s;
}

Result<BirthdayReport> NIVER_MES(store::Session& s, std::string_view who_typed, unsigned month, int year) {
  if (month < 1 || month > 12 || year < 1900) return Status(Code::INVALID, "Mês ou ano inválido"_cps);
  auto opened = open_agenda(s);
  if (!opened) return opened.status();
  xbase::Table& t = **opened;
  const std::string who = operator_name(s, who_typed);

  // What the operator's agenda holds already, so a second search adds nothing twice.
  std::set<std::pair<std::string, std::string>> existing;  // (day yyyymmdd, note)
  if (Status st = walk(t, who, [&](const xbase::Table& tab, const Fields& f) {
        existing.emplace(tab.date(f.day).DTOS(), trimmed(tab.raw(f.note)));
        return true;
      });
      !st)
    return st;

  BirthdayReport report;
  int retries = 1;  // for a row's lock; once they ran out, the rest are tried once each
  for (const std::string& folder : store::listed_folders(s)) {
    const std::string path = register_path(s, folder);
    if (!s.env.exists(path)) continue;
    auto reg = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
    if (!reg) continue;  // a register held exclusively elsewhere is read next time
    xbase::Table& r = **reg;
    const int fname = r.field_index("NOMECONTR"), fborn = r.field_index("NASCIMENTO");
    if (fname < 0 || fborn < 0) continue;
    for (Status st = r.go_top(); st && !r.eof(); st = r.skip()) {
      if (r.deleted()) continue;
      const Date born = r.date(fborn);
      if (born.empty() || born.month() != month) continue;
      Entry e;
      e.who = who;
      e.time = "0000";
      e.day = birthday_in(born, year);
      e.note = trimmed(base::SUBSTR("Aniversario de " + trimmed(r.raw(fname)), 0, kNoteWidth));
      // emplace fails when the same day and note were already in the agenda, or were added earlier
      // in this run from another folder.
      if (!existing.emplace(e.day.DTOS(), e.note).second) {
        ++report.already;
        continue;
      }
      const Status a = append_row(s, t, e, retries);
      if (a) {
        ++report.added;
      } else if (a.code() == Code::LOCKED) {
        // The pair is forgotten so that the same birthday found again in a later folder is tried,
        // not counted as already present. Setting retries to 0 gives every later append a single
        // attempt.
        existing.erase({e.day.DTOS(), e.note});
        ++report.locked;
        retries = 0;
      } else {
        // Any failure other than a lock ends the run with the report as a successful result. Rows
        // appended before the failure remain.
        report.failure = a;
        return report;
      }
    }
  }
  return report;
}

std::vector<std::string> birthday_lines(const BirthdayReport& r) {
  // The total is everyone born in the month, whether added, already present or skipped: added 3
  // and already 1 give "  4 contribuintes fazem …".
  const int n = r.added + r.already + r.locked;
  std::vector<std::string> lines;
  if (n == 0) {
    lines.push_back("Nenhum contribuinte faz aniversário nesse mês"_cps);
  } else {
    lines.push_back(base::STR(base::Decimal(static_cast<long long>(n)), 3) + " contribuinte" +
                    (n == 1 ? " faz" : "s fazem") + " aniversário nesse mês"_cps);
  }
  if (r.already > 0)
    lines.push_back(base::STR(base::Decimal(static_cast<long long>(r.already)), 3) + " já estavam na agenda"_cps);
  if (r.locked > 0)
    lines.push_back(base::STR(base::Decimal(static_cast<long long>(r.locked)), 3) +
                    " não incluídos: a agenda estava bloqueada por outro terminal"_cps);
  if (!r.failure) lines.push_back("A gravação parou: "_cps + r.failure.message());
  return lines;
}

void ENCHEAG(store::Session& s, std::string_view who) {
  // Cleared first so that a table that fails to open leaves the list empty.
  s.reminders.clear();
  auto t = open_agenda(s);
  if (!t) return;
  const Date today = s.clock().today();
  const long now = s.clock().seconds_of_day();
  // Seconds since midnight become hhmm as a number: 34200 (09:30) gives 930, directly comparable
  // with stoi("0930"). Only times strictly later than the current minute are kept.
  const int hhmm_now = int(now / 3600) * 100 + int(now / 60 % 60);
  walk(**t, operator_name(s, who), [&](const xbase::Table& tab, const Fields& f) {
    if (!tab.logical(f.remind) || tab.date(f.day) != today) return true;
    std::string h = trimmed(tab.raw(f.time));
    h.erase(std::remove(h.begin(), h.end(), ':'), h.end());
    if (!valid_time(h)) return true;
    const int when = std::stoi(h);
    if (when > hhmm_now) s.reminders.push_back({when, trimmed(tab.raw(f.note))});
    return true;
  });
  std::sort(s.reminders.begin(), s.reminders.end(),
            [](const store::Reminder& a, const store::Reminder& b) { return a.hhmm < b.hhmm; });
}

}  // namespace kardo::agenda
