// The agenda's screens driven headless (terminal 01, Monday 11 March 2019 at 10:00): grid 48's
// notes at the time typed, the calendar's page and keys, grid 49's reminder, grid 50's orders,
// the deletion of earlier entries, the operator asked and the window's menu.
#include "screens/agenda/agenda_screens.h"

#include <gtest/gtest.h>

#include "agenda/agenda.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/records.h"
#include "support/screen_session.h"
#include "ui/colours.h"

namespace kardo::agenda {
namespace {

using base::Date;
using namespace base::literals;

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class AgendaScreens : public testing_support::ScreenSession {
 protected:
  AgendaScreens() : ScreenSession(Date(2019, 3, 11)) {}
  void SetUp() override {
    use_scratch_folder();
    s.config.NOMEAG = base::PADR("ANA", 22);
    ASSERT_TRUE(store::take_terminal_mark(s));
  }
  std::vector<std::string> notes(std::optional<Date> day = std::nullopt) {
    auto list = entries(s, "ANA", day);
    EXPECT_TRUE(list);
    std::vector<std::string> out;
    if (list)
      for (const Entry& e : *list)
        out.push_back(e.day.DTOC() + " " + e.time + (e.remind ? " aviso " : " ") + u8(e.note));
    return out;
  }
  unsigned char colour_at(int r, int c) const { return h.shown().at(r, c).colour; }

  AgendaDays days;
};

TEST_F(AgendaScreens, NotesOfTheDayThenTheCalendarThenAnotherDay) {
  // Grid 48 on today: a note typed at 10:00; F1 opens the calendar, Right and Enter choose the
  // 12th, where grid 48 opens again; a note there; Esc leaves.
  int step = 0;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0 && row(1).find("Compromissos") != std::string::npos) {
      EXPECT_NE(row(2).find("Compromissos - ANA em 11/03/2019 Segunda feira"), std::string::npos) << row(2);
      EXPECT_EQ(u8(ui.message()), "F1 - Abre calendario  F2 - Busca Aniversariantes do mes");
      b.type("Reunião com o contador").keys("Enter F1");
      ++step;
    } else if (step == 1) {
      EXPECT_NE(row(4).find("Calendário"), std::string::npos) << row(4);
      b.keys("Right");
      ++step;
    } else if (step == 2) {
      EXPECT_NE(row(5).find("12 de Marco     de 2019  diferença de    1 dia "), std::string::npos) << row(5);
      b.keys("Enter");
      ++step;
    } else if (step == 3) {
      EXPECT_NE(row(2).find("em 12/03/2019 Terca feira"), std::string::npos) << row(2);
      b.type("Banco").keys("Enter Esc");
      ++step;
    }
  });
  MARCAEVENTO(ui, s, days, 1);
  EXPECT_EQ(days.DATCALEN, Date(2019, 3, 12));
  EXPECT_EQ(notes(), (std::vector<std::string>{"11/03/2019 1000 Reunião com o contador", "12/03/2019 1000 Banco"}));
  EXPECT_TRUE(s.reminders.empty());  // grid 48 never reminds
}

TEST_F(AgendaScreens, F2InTheDaysGridAddsTheMonthsBirthdays) {
  ASSERT_TRUE(store::ABERTURA(s, 9));
  store::imp09::Record r;
  r.NOMECONTR = base::PADR("JOSE DA SILVA", 53);
  r.NASCIMENTO = Date(1970, 3, 11);
  ASSERT_TRUE(s.table(9)->begin_append() && store::write_record(*s.table(9), r) && s.table(9)->commit());
  s.close_slot(9);
  int step = 0;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0) b.keys("F2 Enter");  // the count's box answered
    else if (step == 1) {
      // Still in the grid, the day's new entry listed, the grid's keys on the message line.
      EXPECT_NE(row(4).find("Aniversario de JOSE DA SILVA"), std::string::npos) << row(4);
      EXPECT_EQ(u8(ui.message()), "F1 - Abre calendario  F2 - Busca Aniversariantes do mes");
      b.keys("Esc");
    }
    ++step;
  });
  MARCAEVENTO(ui, s, days, 1);
  EXPECT_TRUE(boxed("  1 contribuinte faz aniversário nesse mês"));
  EXPECT_EQ(notes(), std::vector<std::string>{"11/03/2019 0000 Aniversario de JOSE DA SILVA"});
}

TEST_F(AgendaScreens, CalendarPageColoursAndKeys) {
  days.DATCALEN = Date(2019, 3, 3);  // a Sunday
  int step = 0;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0) {
      // March 2019 starts on a Friday: the 1st in cell 6, the 31st in cell 36 (a Sunday).
      EXPECT_NE(row(9).find("│ Dom.   Seg.   Ter.   Qua.   Qui.   Sex.   Sab."), std::string::npos) << row(9);
      EXPECT_EQ(h.shown().text(10, 54, 2), " 1");
      EXPECT_EQ(h.shown().text(20, 19, 2), "31");
      EXPECT_EQ(h.shown().text(10, 19, 2), "  ");
      EXPECT_EQ(u8(ui.message()), "Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai");
      EXPECT_EQ(h.shown().cursor_shape(), term::CursorShape::HIDDEN);  // no cursor left on the screen below
      const unsigned char attention = static_cast<unsigned char>(ui::ACHACOR(ui::Colours::CORATEN));
      EXPECT_EQ(colour_at(12, 19), static_cast<unsigned char>(ui::ACHACOR(ui.colours().COR_2_CLI)));  // the 3rd, chosen
      EXPECT_EQ(colour_at(14, 19), attention);                                        // the 10th, a Sunday
      EXPECT_EQ(colour_at(12, 26), static_cast<unsigned char>(ui.colours().COR_MENS));  // the 4th
      b.keys("Up");  // 24 February
      ++step;
    } else if (step == 1) {
      EXPECT_NE(row(5).find("24 de Fevereiro de 2019  diferença de   15 dias"), std::string::npos) << row(5);
      b.keys("Home");
      ++step;
    } else if (step == 2) {
      // Today again: no difference line.
      EXPECT_NE(row(5).find("11 de Marco     de 2019"), std::string::npos) << row(5);
      EXPECT_EQ(row(5).find("diferença"), std::string::npos) << row(5);
      EXPECT_NE(row(7).find("Data de Hoje 11/03/2019"), std::string::npos) << row(7);
      b.keys("F2 Enter");  // no birthdays in March
      ++step;
    } else if (step == 3) {
      EXPECT_EQ(u8(ui.message()), "Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai");
      b.keys("PgDn PgDn x Esc");
      ++step;
    }
  });
  const std::string under = ui.screen().row_text(10);
  ui.screen().set_cursor_shape(term::CursorShape::BLOCK);
  EXPECT_FALSE(FOLHINHA(ui, s, days));  // closed with Esc
  EXPECT_EQ(ui.screen().cursor_shape(), term::CursorShape::BLOCK);
  EXPECT_EQ(days.DATCALEN, Date(2019, 5, 11));
  EXPECT_EQ(days.HOJE, Date(2019, 5, 11));  // the chosen day is the reference day from now on
  EXPECT_EQ(ui.screen().row_text(10), under);  // the screen put back
}

TEST_F(AgendaScreens, TimedEntryRemindsAndTheListsOrders) {
  // Grid 49: its note column names the day as grid 48's does; a bad time refused, then 10:30
  // and its note; it becomes today's reminder. The refusal's box is answered and the time
  // typed again.
  std::string title;
  h.when_idle([&](term::HeadlessBackend& b) {
    title = row(2);
    b.when_idle(nullptr);
    b.type("2575").keys("Enter Enter").type("1030").keys("Enter");
    b.keys("Right").type("Ligar para o cliente").keys("Enter Esc");
  });
  MARCAEVENTO(ui, s, days, 2);
  EXPECT_NE(title.find("│Hora │"), std::string::npos) << title;
  EXPECT_NE(title.find("Compromissos - ANA em 11/03/2019 Segunda feira"), std::string::npos) << title;
  EXPECT_TRUE(boxed("Hora inválida"));
  EXPECT_EQ(notes(), std::vector<std::string>{"11/03/2019 1030 aviso Ligar para o cliente"});
  ASSERT_EQ(s.reminders.size(), 1u);
  EXPECT_EQ(s.reminders[0].hhmm, 1030);

  // Grid 50 in the order stored, then F1 by note, F2 by time then day.
  ASSERT_TRUE(add_entry(s, {0, "ANA", "0900", "Alvará"_cps, Date(2019, 3, 20), false}));
  int step = 0;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0) {
      EXPECT_EQ(u8(ui.message()), "F1 - Ordena por compromisso  F2 - Ordena por data");
      EXPECT_NE(row(1).find("Relação dos Compromissos"), std::string::npos) << row(1);
      EXPECT_NE(row(4).find("11/03/2019│10:30"), std::string::npos) << row(4);
      b.keys("F1");
    } else if (step == 1) {
      EXPECT_NE(row(4).find("20/03/2019│09:00│Alvará"), std::string::npos) << row(4);
      b.keys("F2");
    } else if (step == 2) {
      EXPECT_NE(row(4).find("20/03/2019│09:00"), std::string::npos) << row(4);
      EXPECT_NE(row(5).find("11/03/2019│10:30"), std::string::npos) << row(5);
      b.keys("Esc");
    }
    ++step;
  });
  MARCAEVENTO(ui, s, days, 4);
}

TEST_F(AgendaScreens, DeletionOfEarlierEntriesWithItsCount) {
  for (Date d : {Date(2019, 3, 1), Date(2019, 3, 5), Date(2019, 3, 10), Date(2019, 3, 11)})
    ASSERT_TRUE(add_entry(s, {0, "ANA", "0900", "x", d, false}));
  h.keys("N");
  MARCAEVENTO(ui, s, days, 5);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(u8(h.boxes()[0].lines[0]), "Exclui compromissos anteriores ao dia 11/03/2019?");
  EXPECT_EQ(notes().size(), 4u);
  h.keys("S Enter");
  MARCAEVENTO(ui, s, days, 5);
  EXPECT_TRUE(boxed("Excluidos   3 compromissos"));
  EXPECT_EQ(notes(), std::vector<std::string>{"11/03/2019 0900 x"});
  h.keys("S Enter");
  MARCAEVENTO(ui, s, days, 5);
  EXPECT_TRUE(boxed("Sem compromissos anteriores a essa data"));
}

TEST_F(AgendaScreens, TheWindowsMenuTheOperatorAndSair) {
  // Option 3 with a blank answer: the terminal's default name; then "Sair" by its letter.
  int step = 0;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 0) {
      EXPECT_NE(row(0).find("Agenda - ANA"), std::string::npos) << row(0);
      EXPECT_NE(row(4).find("Agenda com horário"), std::string::npos) << row(4);
      b.keys("C");  // the letter chooses
    } else if (step == 1) {
      EXPECT_NE(row(15).find("Informe o nome do Usuario"), std::string::npos) << row(15);
      b.keys("Ctrl+Y Enter");
    } else if (step == 2) {
      EXPECT_NE(row(0).find("Agenda - USUARIO DO TERMINAL 01"), std::string::npos) << row(0);
      b.keys("S");
    }
    ++step;
  });
  const std::string before = ui.screen().row_text(0);
  AGENDE(ui, s, days);
  EXPECT_EQ(base::RTRIM(s.config.NOMEAG), "USUARIO DO TERMINAL 01");
  EXPECT_EQ(s.table(kAgendaSlot), nullptr);  // the agenda table closed with the window
  EXPECT_EQ(ui.screen().row_text(0), before);
}

}  // namespace
}  // namespace kardo::agenda
