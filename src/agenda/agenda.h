// The operators' agenda (AGENDA, slot 72, in the data folder, shared by every terminal):
// each operator sees and changes only the rows under their own name. Entries are listed,
// added and purged here; NIVER_MES adds the month's taxpayer birthdays of the terminal's
// folders; ENCHEAG rebuilds the session's list of today's reminders.
//
// Writing convention: a new row is appended under its record lock and filled before the lock
// goes; the purge takes the table lock. Every routine leaves the agenda table open in its slot
// (the screens close it when the agenda window closes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/status.h"
#include "store/session.h"

namespace kardo::agenda {

constexpr int kAgendaSlot = 72;

struct Entry {
  uint32_t recno = 0;  // 0 for an entry not yet stored
  std::string who;     // NOMEAG, trimmed
  std::string time;    // HORAG as stored, trimmed: four digits hhmm, or empty
  std::string note;    // ANOTAG, trimmed
  base::Date day;      // DATAG
  bool remind = false; // AVISAG
};

// The operator name of the agenda: `typed` upper-cased and trimmed, cut to the field's 22
// characters; blank gives "USUARIO DO TERMINAL " + the terminal number.
std::string operator_name(const store::Session& s, std::string_view typed);

// Orders of the list: as stored, by note (order 3), by time and then the day as text (order 2),
// by day and time (the batch list).
enum class Order { STORED, NOTE, TIME_THEN_DAY, DAY_THEN_TIME };

// The entries of operator `who` (all days, or only `day`), in `order`.
base::Result<std::vector<Entry>> entries(store::Session& s, std::string_view who,
                                         std::optional<base::Date> day = std::nullopt, Order order = Order::STORED);

// Adds an entry for e.who (blank: the terminal's default name). The time, when given, is four
// digits of a real hour and minute; the day is required. INVALID says what is wrong.
base::Result<Entry> add_entry(store::Session& s, Entry e);

// HORAG as typed: four digits of a real time of day, "0000" … "2359".
bool valid_time(std::string_view hhmm);

// The rows of the agenda grids, one at a time, each under its record lock: a new row of `who`
// on `day` at `time` (blank in the timed grid until typed) with an empty note, reminding or
// not; its record number. Then the time or the note of a row changed, or the row deleted.
base::Result<uint32_t> new_row(store::Session& s, std::string_view who, base::Date day, std::string_view time,
                               bool remind);
base::Status set_time(store::Session& s, uint32_t recno, std::string_view hhmm);
base::Status set_note(store::Session& s, uint32_t recno, std::string_view note);
base::Status remove_row(store::Session& s, uint32_t recno);

// Deletes every entry of `who` dated before `day` (that day and later stay) under the table
// lock; the count deleted. A table lock that is not obtained deletes nothing (LOCKED).
base::Result<int> purge_before(store::Session& s, std::string_view who, base::Date day);
// "Sem compromissos anteriores a essa data", or "Excluidos" + count in 3 + " compromissos"
// ("Excluido   1 compromisso" for one).
std::string purge_message(int count);

// NIVER_MES: for every taxpayer of the current folder and of the folders of the terminal's list
// (DIRET<tt>, slot 50, held open as the mark) born in `month`, an entry of `who` on that
// birthday in `year` (28 February for a 29 February in a year without one) at "0000" with the
// note "Aniversario de " + name, not reminding. An entry that already exists (same operator,
// day and note) is not added twice. A row whose lock is not obtained is skipped and counted.
// Each folder's register is read in place: no folder is made current, so the current one is
// the one current before.
struct BirthdayReport {
  int added = 0;
  int already = 0;  // already in the agenda
  int locked = 0;   // skipped: the row's lock was not obtained
  base::Status failure;  // the first write that failed for another reason (the rest stopped)
};
base::Result<BirthdayReport> NIVER_MES(store::Session& s, std::string_view who, unsigned month, int year);
// The information box's lines: the count in 3 + " contribuinte faz" / "s fazem" + " aniversário
// nesse mês" (or "Nenhum contribuinte faz aniversário nesse mês"), then the entries already in
// the agenda and those skipped for a lock, when any.
std::vector<std::string> birthday_lines(const BirthdayReport& r);

// ENCHEAG: the session's reminders rebuilt from `who`'s entries of today marked to remind whose
// time is later than now. A table that cannot be opened leaves the list empty.
void ENCHEAG(store::Session& s, std::string_view who);

}  // namespace kardo::agenda
