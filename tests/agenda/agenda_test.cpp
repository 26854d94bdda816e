// The agenda's engine on a scratch data folder (terminal 01, 11 March 2019 at 10:00): entries
// of an operator, the purge before a day, the month's birthdays over two folders and today's
// reminders.
#include "agenda/agenda.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"

namespace kardo::agenda {
namespace {

using base::Date;
using namespace base::literals;
using store::testing::ScratchDir;
using store::testing::Terminal;

// Converts a code-page 850 string to UTF-8. Notes are stored in CP850 (see `add`), so the expected
// texts below can be written as plain UTF-8 literals.
std::string u8(const std::string& cp850) { return base::cp850_to_utf8(cp850); }

// A scratch data folder with terminal 01, whose mark is taken. The folder list in table slot 50
// gets one extra row naming `other`, so anything that walks the list sees two folders: the data
// folder and `other`.
struct Office {
  ScratchDir data;
  std::string other;  // a second folder on the terminal's list
  Terminal t;

  // Members are built in declaration order, so `data` exists before `other` and `t` are derived
  // from its path.
  Office() : other(data / "outra"), t(data.path()) {
    std::filesystem::create_directories(other);
    EXPECT_TRUE(store::take_terminal_mark(t.s));
    xbase::Table& list = *t.s.table(50);
    // A blank row is appended and its DIRETOR field set to the second folder. It is committed and
    // then flushed, so the row is on disk before any search reads the list.
    EXPECT_TRUE(list.append_blank());
    EXPECT_TRUE(list.set_text(list.field_index("DIRETOR"), other));
    EXPECT_TRUE(list.commit());
    EXPECT_TRUE(list.flush());
  }

  // A taxpayer in the current folder's register, or in `folder`'s.
  void taxpayer(const std::string& name, Date born, const std::string& folder = "") {
    // LOCARQ is saved so it can be pointed at another folder for one write and put back at the
    // end. The trailing "/" matches the form the folders take elsewhere.
    const std::string keep = t.s.folders.LOCARQ;
    if (!folder.empty()) t.s.folders.LOCARQ = folder + "/";
    // ABERTURA opens slot 9 in whatever folder LOCARQ names at that moment. Closing the slot
    // afterwards means the next taxpayer's call reopens it in its own folder.
    ASSERT_TRUE(store::ABERTURA(t.s, 9));
    xbase::Table& reg = *t.s.table(9);
    store::imp09::Record r;
    // The name is converted to CP850 before PADR pads it to 53. The width is then counted in
    // single CP850 bytes: "José" is 4 bytes in CP850 but 5 in UTF-8.
    r.NOMECONTR = base::PADR(base::utf8_to_cp850(name), 53);
    r.NASCIMENTO = born;
    ASSERT_TRUE(reg.begin_append());
    ASSERT_TRUE(store::write_record(reg, r));
    ASSERT_TRUE(reg.commit());
    t.s.close_slot(9);
    t.s.folders.LOCARQ = keep;
  }

  // Builds the entry from a leading 0, the operator, the time, the note in CP850, the day and the
  // reminder flag. A refusal fails the test and prints the status message.
  void add(const char* who, const char* time, Date day, const char* note, bool remind = false) {
    auto e = add_entry(t.s, {0, who, time, base::utf8_to_cp850(note), day, remind});
    ASSERT_TRUE(e) << e.status().message();
  }

  // Lists an operator's entries, optionally for one day and in a chosen order, as "dd/mm/yyyy hhmm
  // note" with the note back in UTF-8. If the listing fails, the expectation fails and an empty
  // vector is returned.
  std::vector<std::string> notes(const char* who, std::optional<Date> day = std::nullopt, Order order = Order::STORED) {
    auto list = entries(t.s, who, day, order);
    EXPECT_TRUE(list) << list.status().message();
    std::vector<std::string> out;
    if (list)
      for (const Entry& e : *list) out.push_back(e.day.DTOC() + " " + e.time + " " + u8(e.note));
    return out;
  }
};

// Blank or all-space input falls back to the terminal's default name. Other input is trimmed and
// upper-cased, and the long one comes back cut after "COMPRIDO" with no trailing space.
TEST(Agenda, OperatorNameDefaultsToTheTerminal) {
  Office o;
  struct Case { const char* typed; const char* name; } cases[] = {
      {"", "USUARIO DO TERMINAL 01"},
      {"   ", "USUARIO DO TERMINAL 01"},
      {" ana ", "ANA"},
      {"um nome muito comprido demais para o campo", "UM NOME MUITO COMPRIDO"},
  };
  for (const Case& c : cases) EXPECT_EQ(operator_name(o.t.s, c.typed), c.name) << c.typed;
}

// "ana" in lower case lands among ANA's entries. RUI's entry and the one with an empty operator
// stay apart from them.
TEST(Agenda, EntriesOfAnOperatorByDayAndInTheGridsOrders) {
  Office o;
  o.add("ANA", "1430", Date(2019, 3, 11), "Reunião");
  o.add("ana", "0900", Date(2019, 1, 10), "Banco");
  o.add("ANA", "0900", Date(2019, 3, 5), "Alvará");
  o.add("RUI", "0800", Date(2019, 3, 11), "De outro operador");
  o.add("", "1000", Date(2019, 3, 11), "Do terminal");

  // STORED keeps the order the entries were added in, whatever their days.
  EXPECT_EQ(o.notes("ANA"), (std::vector<std::string>{"11/03/2019 1430 Reunião", "10/01/2019 0900 Banco",
                                                     "05/03/2019 0900 Alvará"}));
  EXPECT_EQ(o.notes("ANA", Date(2019, 3, 11)), std::vector<std::string>{"11/03/2019 1430 Reunião"});
  // NOTE sorts on the note text: Alvará, Banco, Reunião.
  EXPECT_EQ(o.notes("ANA", std::nullopt, Order::NOTE),
            (std::vector<std::string>{"05/03/2019 0900 Alvará", "10/01/2019 0900 Banco", "11/03/2019 1430 Reunião"}));
  // The time first, then the day as dd/mm/yyyy text: 05/03 before 10/01.
  EXPECT_EQ(o.notes("ANA", std::nullopt, Order::TIME_THEN_DAY),
            (std::vector<std::string>{"05/03/2019 0900 Alvará", "10/01/2019 0900 Banco", "11/03/2019 1430 Reunião"}));
  // The entry added with an empty operator is found only by an empty operator.
  EXPECT_EQ(o.notes(""), std::vector<std::string>{"11/03/2019 1000 Do terminal"});
}

TEST(Agenda, BadEntriesAreRefusedAndNothingIsWritten) {
  Office o;
  // Each case breaks one rule: a blank day, minute 60, "24:00", a text that is not hhmm, and a
  // reminder with no time.
  struct Case { const char* time; Date day; bool remind; } cases[] = {
      {"1430", Date(), false},             // no day
      {"2460", Date(2019, 3, 11), false},  // no such minute
      {"24:00", Date(2019, 3, 11), false},
      {"9h", Date(2019, 3, 11), false},
      {"", Date(2019, 3, 11), true},       // a reminder needs its time
  };
  for (const Case& c : cases) {
    // The case's time is streamed so a failing case can be told apart.
    auto e = add_entry(o.t.s, {0, "ANA", c.time, "x", c.day, c.remind});
    ASSERT_FALSE(e) << c.time;
    EXPECT_EQ(e.status().code(), base::Code::INVALID);
  }
  // None of the refused entries reached the table.
  EXPECT_TRUE(o.notes("ANA").empty());
  // A colon between hours and minutes is accepted and dropped, giving "1430". "24:00" above fails
  // on its value, not its colon.
  auto ok = add_entry(o.t.s, {0, "ANA", "14:30", "com dois pontos", Date(2019, 3, 11), true});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->time, "1430");
}

// Purge is strictly before the day and only for ANA. 10 March 2019 and 31 December 2018 go (2); 11
// March and 1 April stay; RUI's 1 January entry is untouched.
TEST(Agenda, PurgeKeepsTheDayAndLaterAndOtherOperators) {
  Office o;
  o.add("ANA", "0900", Date(2019, 3, 10), "ontem");
  o.add("ANA", "0900", Date(2018, 12, 31), "ano passado");
  o.add("ANA", "0900", Date(2019, 3, 11), "hoje");
  o.add("ANA", "0900", Date(2019, 4, 1), "depois");
  o.add("RUI", "0900", Date(2019, 1, 1), "de outro");

  auto n = purge_before(o.t.s, "ANA", Date(2019, 3, 11));
  ASSERT_TRUE(n) << n.status().message();
  EXPECT_EQ(*n, 2);
  EXPECT_EQ(o.notes("ANA"), (std::vector<std::string>{"11/03/2019 0900 hoje", "01/04/2019 0900 depois"}));
  EXPECT_EQ(o.notes("RUI").size(), 1u);
  // A second purge with the same day finds nothing, so it returns 0 rather than an error.
  auto none = purge_before(o.t.s, "ANA", Date(2019, 3, 11));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0);

  // Zero has its own text. Otherwise the count is right-aligned in three columns ("  1", "120"),
  // and the words are singular only for 1.
  struct Case { int count; const char* text; } cases[] = {
      {0, "Sem compromissos anteriores a essa data"},
      {1, "Excluido   1 compromisso"},
      {3, "Excluidos   3 compromissos"},
      {120, "Excluidos 120 compromissos"},
  };
  for (const Case& c : cases) EXPECT_EQ(purge_message(c.count), c.text);
}

// A second handle on AGENDA.DBF holds the file lock, so the purge fails with LOCKED. After
// unlocking, the one old entry is still listed, which shows nothing was deleted.
TEST(Agenda, PurgeRefusedByAnotherTerminalsTableLockDeletesNothing) {
  Office o;
  o.add("ANA", "0900", Date(2019, 3, 10), "ontem");
  auto other = xbase::Table::open(o.t.s.env, o.data / "AGENDA.DBF", xbase::Share::SHARED);
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->lock_file());
  auto n = purge_before(o.t.s, "ANA", Date(2019, 3, 11));
  ASSERT_FALSE(n);
  EXPECT_EQ(n.status().code(), base::Code::LOCKED);
  ASSERT_TRUE((*other)->unlock());
  EXPECT_EQ(o.notes("ANA").size(), 1u);
}

// Four taxpayers: two born in March, one in each folder; one in April; one with an empty date.
// Only the two March ones should become entries.
TEST(Agenda, BirthdaysOfTheMonthAcrossTwoFoldersOnceEach) {
  Office o;
  o.taxpayer("José da Silva", Date(1970, 3, 15));
  o.taxpayer("Maria Souza", Date(1980, 4, 2));  // another month
  o.taxpayer("Sem Nascimento", Date());
  o.taxpayer("Ana Lima", Date(1990, 3, 1), o.other);
  // Kept to check that the search over the folder list puts LOCARQ back as it found it.
  const std::string folder = o.t.s.folders.LOCARQ;

  auto r = NIVER_MES(o.t.s, "ANA", 3, 2019);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->added, 2);
  EXPECT_EQ(o.t.s.folders.LOCARQ, folder);
  // Each birthday is dated in the asked year at 0000 with the note "Aniversario de " and the name.
  // None is a reminder, as the loop below checks.
  EXPECT_EQ(o.notes("ANA", std::nullopt, Order::NOTE),
            (std::vector<std::string>{"01/03/2019 0000 Aniversario de Ana Lima", "15/03/2019 0000 Aniversario de José da Silva"}));
  auto all = entries(o.t.s, "ANA");
  ASSERT_TRUE(all);
  for (const Entry& e : *all) EXPECT_FALSE(e.remind);
  // The first report line gives the added count in three columns.
  EXPECT_EQ(u8(birthday_lines(*r)[0]), "  2 contribuintes fazem aniversário nesse mês");

  // Run again: the entries are there already and are not added twice.
  auto again = NIVER_MES(o.t.s, "ANA", 3, 2019);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->added, 0);
  EXPECT_EQ(again->already, 2);
  EXPECT_EQ(o.notes("ANA").size(), 2u);
  EXPECT_EQ(u8(birthday_lines(*again)[1]), "  2 já estavam na agenda");
  // Another operator gets their own.
  auto rui = NIVER_MES(o.t.s, "RUI", 3, 2019);
  ASSERT_TRUE(rui);
  EXPECT_EQ(rui->added, 2);

  // A month with no birthdays reports a single line.
  auto none = NIVER_MES(o.t.s, "ANA", 7, 2019);
  ASSERT_TRUE(none);
  EXPECT_EQ(birthday_lines(*none), std::vector<std::string>{"Nenhum contribuinte faz aniversário nesse mês"_cps});
  // Built by hand to reach the singular wording without a second fixture.
  BirthdayReport one;
  one.added = 1;
  EXPECT_EQ(u8(birthday_lines(one)[0]), "  1 contribuinte faz aniversário nesse mês");
}

// 29 February maps to 28 February in 2019 and stays 29 in 2020. Both entries are dated before
// 2021, so the purge removes exactly these 2.
TEST(Agenda, BirthdayOnThe29thOfFebruary) {
  Office o;
  o.taxpayer("Bissexto", Date(1980, 2, 29));
  struct Case { int year; Date day; } cases[] = {{2019, Date(2019, 2, 28)}, {2020, Date(2020, 2, 29)}};
  for (const Case& c : cases) {
    auto r = NIVER_MES(o.t.s, "ANA", 2, c.year);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->added, 1) << c.year;
    EXPECT_EQ(o.notes("ANA", c.day), std::vector<std::string>{c.day.DTOC() + " 0000 Aniversario de Bissexto"});
  }
  // The entry has a day, so the purge removes it.
  auto n = purge_before(o.t.s, "ANA", Date(2021, 1, 1));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 2);
}

TEST(Agenda, BirthdaysRefusedByALockAreCountedAndReported) {
  Office o;
  o.taxpayer("José da Silva", Date(1970, 3, 15));
  o.taxpayer("Ana Lima", Date(1990, 3, 1), o.other);
  // The agenda is opened in this session before the second handle takes its file lock.
  ASSERT_TRUE(store::ABERTURA(o.t.s, kAgendaSlot));
  auto other = xbase::Table::open(o.t.s.env, o.data / "AGENDA.DBF", xbase::Share::SHARED);
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->lock_file());
  // The lock does not fail the search. Each birthday it blocks is counted in `locked` instead of
  // `added`, and the report gets a second line.
  auto r = NIVER_MES(o.t.s, "ANA", 3, 2019);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->added, 0);
  EXPECT_EQ(r->locked, 2);
  const std::vector<std::string> lines = birthday_lines(*r);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(u8(lines[0]), "  2 contribuintes fazem aniversário nesse mês");
  EXPECT_EQ(u8(lines[1]), "  2 não incluídos: a agenda estava bloqueada por outro terminal");
  // Once the lock goes, a new search adds what was skipped.
  ASSERT_TRUE((*other)->unlock());
  // Nothing was written while the lock was held, so the rerun adds both.
  auto later = NIVER_MES(o.t.s, "ANA", 3, 2019);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->added, 2);
}

// At 10:00, ENCHEAG keeps the operator's (case-insensitive) reminders for today with a time
// strictly after now, sorted by time. 1030 and 1430 are kept; 0930 and 1000 count as past; the
// next day, the unmarked entry and RUI's are left out.
TEST(Agenda, TodaysRemindersOfTheOperator) {
  Office o;  // 11 March 2019, 10:00
  struct Row { const char* who; const char* when; Date day; bool remind; } rows[] = {
      {"ANA", "1430", {2019, 3, 11}, true},   // later today: kept
      {"ANA", "1030", {2019, 3, 11}, true},   // later today: kept, first
      {"ANA", "0930", {2019, 3, 11}, true},   // already past
      {"ANA", "1000", {2019, 3, 11}, true},   // this minute: past
      {"ANA", "1500", {2019, 3, 12}, true},   // another day
      {"ANA", "1600", {2019, 3, 11}, false},  // not marked
      {"RUI", "1700", {2019, 3, 11}, true},   // another operator
  };
  // The temporary string lives until the end of the full expression, so `c_str()` is still valid
  // inside `add`.
  for (const Row& r : rows) o.add(r.who, r.when, r.day, (std::string("nota ") + r.when).c_str(), r.remind);
  ENCHEAG(o.t.s, "ana");
  ASSERT_EQ(o.t.s.reminders.size(), 2u);
  // `hhmm` holds the time as a number, so "1030" becomes 1030.
  EXPECT_EQ(o.t.s.reminders[0].hhmm, 1030);
  EXPECT_EQ(o.t.s.reminders[1].hhmm, 1430);
  EXPECT_EQ(o.t.s.reminders[1].note, "nota 1430");
  // An operator with no entries leaves the list empty, replacing what the previous call put there.
  ENCHEAG(o.t.s, "NINGUEM");
  EXPECT_TRUE(o.t.s.reminders.empty());
}

}  // namespace
}  // namespace kardo::agenda
