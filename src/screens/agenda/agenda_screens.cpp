/*
 * Runs the agenda's screens. The AGENDE menu dispatches to MARCAEVENTO, which opens one of three
 * entry grids, the month calendar, the operator prompt or the purge. The grids are AgendaGrid
 * models driven by browse::CL5BROWSE. Each edit, addition and removal is written to the agenda
 * store by record number before the cached row changes. AgendaDays is shared state: DATCALEN is
 * the day the grids and calendar show, and HOJE is the day the calendar counts from. settle fills
 * either one with today when it is empty, and each entry point calls it first.
 */
#include "screens/agenda/agenda_screens.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "agenda/agenda.h"
#include "agenda/calendar.h"
#include "base/codepage.h"
#include "base/explain.h"
#include "base/routines.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "term/keys.h"
#include "ui/colours.h"
#include "ui/field.h"

namespace kardo::agenda {

using namespace base::literals;
namespace k = term::key;
using base::Date;
using base::Status;

namespace {

std::string who(const store::Session& s) { return operator_name(s, s.config.NOMEAG); }

// Fills only empty dates, so a day chosen earlier survives from one screen to the next.
void settle(store::Session& s, AgendaDays& d) {
  if (d.DATCALEN.empty()) d.DATCALEN = s.clock().today();
  if (d.HOJE.empty()) d.HOJE = s.clock().today();
}

std::string hhmm_now(store::Session& s) {
  const long now = s.clock().seconds_of_day();
  char b[8];
  // Splits seconds_of_day into hours and minutes with no separator. For example, 49500 s gives
  // "1345", which the time column shows as 13:45. The % 24 keeps the hour within the day.
  std::snprintf(b, sizeof b, "%02ld%02ld", now / 3600 % 24, now / 60 % 60);
  return b;
}

// The month's birthdays added; the message line of the grid or calendar it runs from is put
// back after its own.
void birthdays(ui::Ui& ui, store::Session& s, const Date& month_of) {
  // The current message line is saved first because the search message replaces it.
  const std::string keys = ui.message();
  ui.message_line("Buscando aniversariantes...");
  auto r = NIVER_MES(s, who(s), month_of.month(), month_of.year());
  ui.message_line(keys);
  if (!r) {
    ui.AVISOSN(base::explain("Os aniversários não foram incluídos."_cps, r.status()), base::BOX_ERROR);
    return;
  }
  ui.AVISOSN(birthday_lines(*r), r->locked > 0 || !r->failure ? base::BOX_ERROR : base::BOX_INFO);
}

// --- the grids ---

enum class Grid { NOTES = 48, TIMED = 49, ALL = 50 };

// Grid model over one operator's entries. rows_ caches the entries reload read, and each Entry's
// recno ties it to its stored row for set_time, set_note and remove_row.
class AgendaGrid final : public browse::GridModel {
 public:
  AgendaGrid(store::Session& s, AgendaDays& days, Grid kind) : s_(s), days_(days), kind_(kind) {
    const std::string op = who(s);
    // Grids 48 and 49 show one day's entries: their note column names the operator and the day.
    const Date d = days.DATCALEN;
    // Cut to 60 characters, the width of the note column that carries it.
    const std::string day_title =
        base::SUBSTR("Compromissos - " + op + " em " + d.DTOC() + " " + base::DIA_SEMANA(d), 0, 60);
    if (kind == Grid::NOTES) {
      cols_ = {{day_title, 60, true, "", false}};
    } else if (kind == Grid::TIMED) {
      cols_ = {{"Hora", 5, true, "", false}, {day_title, 60, true, "", false}};
    } else {
      cols_ = {{"Data", 10, false, "", false}, {"Hora", 5, true, "", false}, {"Compromissos - " + op, 60, true, "", false}};
    }
    reload();
  }

  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }

  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size()) return {};
    const Entry& e = rows_[row];
    switch (column_of(col)) {
      case Col::DAY: return e.day.DTOC();
      // A four-character time such as "1345" shows as 13:45. A time of any other length shows as
      // stored.
      case Col::TIME: return e.time.size() == 4 ? e.time.substr(0, 2) + ":" + e.time.substr(2) : e.time;
      default: return e.note;
    }
  }

  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    const Entry blank;
    // A row past the end is edited from a blank entry, so its fields start empty.
    const Entry& e = row < rows_.size() ? rows_[row] : blank;
    if (column_of(col) == Col::TIME) {
      ui::Field f = ui::Field::Text(0, 0, base::PADR(e.time, 4), 4, "@R 99:99");
      f.valid = [&ui](ui::Field& v) {
        if (valid_time(base::ALLTRIM(v.text))) return true;
        ui.AVISOSN({"Hora inválida"_cps}, base::BOX_ERROR);
        return false;
      };
      return f;
    }
    if (column_of(col) == Col::NOTE) return ui::Field::Text(0, 0, base::PADR(e.note, 60), 60, "@S60");
    // The date column of grid 50 gets no editor, so only time and note can be typed.
    return std::nullopt;
  }

  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& f) override {
    if (row >= rows_.size()) return false;
    Entry& e = rows_[row];
    const std::string value(base::ALLTRIM(f.text));
    // The value is written to the store first. The cached row changes only after the write
    // succeeds, so after a failed save the grid still shows the stored value.
    const Status st = column_of(col) == Col::TIME ? set_time(s_, e.recno, value) : set_note(s_, e.recno, f.text);
    if (!st) {
      ui.AVISOSN(base::explain("O compromisso não foi gravado."_cps, st), base::BOX_ERROR);
      return false;
    }
    (column_of(col) == Col::TIME ? e.time : e.note) = value;
    return true;
  }

  // A new row of grid 48 or 49: the operator's, on the selected day; grid 48 at the time it is
  // typed, grid 49 reminding at the time the operator types.
  bool append() override {
    // Grid 50 spans every day and takes no new rows.
    if (kind_ == Grid::ALL) return false;
    const bool timed = kind_ == Grid::TIMED;
    Entry e;
    e.who = who(s_), e.day = days_.DATCALEN, e.remind = timed;
    // Only grid 48 stamps the current time. Grid 49 leaves the time blank for the operator to
    // type.
    if (!timed) e.time = hhmm_now(s_);
    auto r = new_row(s_, e.who, e.day, e.time, e.remind);
    // When the store cannot create the row, nothing is added to the grid.
    if (!r) return false;
    e.recno = *r;
    rows_.push_back(e);
    return true;
  }

  bool remove(ui::Ui& ui, size_t row) override {
    if (row >= rows_.size()) return false;
    // Only the answer "S" deletes. Any other answer keeps the row.
    if (ui.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    if (Status st = remove_row(s_, rows_[row].recno); !st) {
      ui.AVISOSN(base::explain("O compromisso não foi excluído."_cps, st), base::BOX_ERROR);
      return false;
    }
    rows_.erase(rows_.begin() + long(row));
    return true;
  }

  // F2 in grids 48 and 49 adds the month's birthdays and stays; F1 and F2 of grid 50 change
  // the order. F1 of grids 48 and 49 leaves the grid (the caller opens the calendar).
  bool key(ui::Ui& ui, int key, browse::GridCursor& cursor) override {
    if (kind_ == Grid::ALL && (key == k::F1 || key == k::F2)) {
      order_ = key == k::F1 ? Order::NOTE : Order::TIME_THEN_DAY;
    } else if (kind_ != Grid::ALL && key == k::F2) {
      birthdays(ui, s_, days_.DATCALEN);
    } else {
      // Every other key is left to the browse, including F1 of grids 48 and 49.
      return false;
    }
    // Both handled keys reload the rows and put the cursor back at the top, since the order or the
    // contents may have changed.
    reload();
    cursor = {};
    return true;
  }

  bool failed() const { return !loaded_; }
  const Status& failure() const { return loaded_; }

 private:
  enum class Col { DAY, TIME, NOTE };
  // Maps a visible column to its meaning, because each grid has a different layout. In grid 49 the
  // time is column 0; in grid 50 it is column 1.
  Col column_of(size_t col) const {
    if (kind_ == Grid::NOTES) return Col::NOTE;
    if (kind_ == Grid::TIMED) return col == 0 ? Col::TIME : Col::NOTE;
    return col == 0 ? Col::DAY : col == 1 ? Col::TIME : Col::NOTE;
  }
  // Grids 48 and 49 list only DATCALEN, in stored order. Grid 50 lists every day in order_. A
  // failed read leaves no rows and keeps the status that failed() reports.
  void reload() {
    std::optional<Date> day;
    if (kind_ != Grid::ALL) day = days_.DATCALEN;
    auto list = entries(s_, who(s_), day, kind_ == Grid::ALL ? order_ : Order::STORED);
    loaded_ = list ? Status() : list.status();
    rows_ = list ? *list : std::vector<Entry>{};
  }

  store::Session& s_;
  AgendaDays& days_;
  Grid kind_;
  Order order_ = Order::STORED;
  std::vector<browse::GridColumn> cols_;
  std::vector<Entry> rows_;
  Status loaded_;
};

// Runs grid 48, 49 or 50; the key that left it.
int run_grid(ui::Ui& ui, store::Session& s, AgendaDays& days, Grid kind) {
  AgendaGrid grid(s, days, kind);
  // When the entries cannot be read, the grid never opens. ESC is returned so that callers leave
  // as if the operator had pressed it.
  if (grid.failed()) {
    ui.AVISOSN(base::explain("A agenda não pôde ser aberta."_cps, grid.failure()), base::BOX_ERROR);
    return k::ESC;
  }
  browse::GridOptions o;
  o.page_leaves = false;
  switch (kind) {
    case Grid::NOTES:
      o.rect = {1, 8, 23, 69};
      o.caption = "Compromissos";
      o.hint = "F1 - Abre calendario  F2 - Busca Aniversariantes do mes";
      break;
    case Grid::TIMED:
      o.rect = {1, 2, 23, 74};
      o.caption = "Compromissos com dia e hora";
      break;
    case Grid::ALL:
      o.rect = {1, 1, 23, 79};
      o.caption = "Relação dos Compromissos "_cps;
      o.hint = "F1 - Ordena por compromisso  F2 - Ordena por data";
      break;
  }
  return browse::CL5BROWSE(ui, grid, o);
}

// --- the calendar ---

void draw_calendar(ui::Ui& ui, const AgendaDays& d, const term::Rect& in) {
  term::Screen& sc = ui.screen();
  const unsigned char normal = static_cast<unsigned char>(ui.colours().COR_MENS);
  const unsigned char attention = static_cast<unsigned char>(ui::ACHACOR(ui::Colours::CORATEN));
  const unsigned char sunday_chosen = static_cast<unsigned char>(ui::ACHACOR(ui.colours().COR_2_CLI));
  const Date day = d.DATCALEN;
  const int width = in.right - in.left + 1;
  auto line = [&](int row, const std::string& text) { sc.write(row, in.left, base::PADR(text, size_t(width)), normal); };
  auto rule = [&](int row) {
    sc.write(row, in.left, std::string(size_t(width), char(0xC4)), normal);
  };
  // The title line shows the chosen day, its month and year, and difference_line between today and
  // that day.
  line(in.top, " " + base::STRZERO(base::Decimal(static_cast<long long>(day.day())), 2) + " de " +
                   base::TRAZ_MES(int(day.month())) + " de " + std::to_string(day.year()) + "  " +
                   difference_line(d.HOJE, day));
  rule(in.top + 1);
  line(in.top + 2, " Data de Hoje " + d.HOJE.DTOC());
  rule(in.top + 3);
  line(in.top + 4, " Dom.   Seg.   Ter.   Qua.   Qui.   Sex.   Sab.");
  // Six weeks of seven cells. A cell of 0 lies outside the month and prints blank.
  const std::array<int, 42> cells = month_page(day.year(), day.month());
  for (int week = 0; week < 6; ++week) {
    // Weeks are drawn two rows apart, with a rule after each of the first five.
    const int row = in.top + 5 + 2 * week;
    line(row, "");
    if (week < 5) rule(row + 1);
    for (int wd = 0; wd < 7; ++wd) {
      const int n = cells[size_t(week * 7 + wd)];
      const bool chosen = n == int(day.day());
      unsigned char colour = normal;
      // The chosen day gets its own colour when it falls on a Sunday. Any other chosen day, and
      // every other Sunday, gets the attention colour.
      if (chosen && wd == 0) colour = sunday_chosen;
      else if (chosen || wd == 0) colour = attention;
      const std::string text = n ? base::STR(base::Decimal(static_cast<long long>(n)), 2) : "  ";
      sc.write(row, in.left + 2 + 7 * wd, text, colour);
    }
  }
}

}  // namespace

// Returns false only when closed with Esc. The status bar and the cursor shape are put back either
// way.
bool FOLHINHA(ui::Ui& ui, store::Session& s, AgendaDays& days) {
  settle(s, days);
  const bool bar = ui.has_status_bar();
  ui.set_status_bar(true);
  ui::Dialog dlg(ui, {4, 16, 21, 65}, "Calendário"_cp);
  // No field is read here: the cursor is hidden rather than left on the grid underneath.
  const term::CursorShape cursor = ui.screen().cursor_shape();
  ui.screen().set_cursor_shape(term::CursorShape::HIDDEN);
  ui.message_line("Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai"_cps);
  const term::Rect in = dlg.inside();
  bool closed_with_esc = false;
  // Keys with no effect skip the next redraw. The flag goes back to true after each key, so every
  // key that is read later redraws.
  for (bool redraw = true;;) {
    if (redraw) draw_calendar(ui, days, in);
    redraw = true;
    const int key = ui.terminal().read_key();
    if (key == k::ENTER || key == ' ' || key == k::ESC) {
      closed_with_esc = key == k::ESC;
      break;
    }
    switch (key) {
      case k::RIGHT: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::RIGHT); break;
      case k::LEFT: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::LEFT); break;
      case k::DOWN: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::DOWN); break;
      case k::UP: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::UP); break;
      case k::PGDN: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::PAGE_DOWN); break;
      case k::PGUP: days.DATCALEN = move_day(days.DATCALEN, CalendarMove::PAGE_UP); break;
      // HOME moves both the chosen day and today to the clock's date.
      case k::HOME: days.DATCALEN = days.HOJE = s.clock().today(); break;
      // END makes the chosen day today, without a redraw.
      case k::END: days.HOJE = days.DATCALEN, redraw = false; break;
      case k::F2: birthdays(ui, s, days.DATCALEN); break;
      default: redraw = false; break;
    }
  }
  // Whichever key closed the calendar, including Esc, today is left on the chosen day.
  days.HOJE = days.DATCALEN;
  dlg.close();
  ui.screen().set_cursor_shape(cursor);
  ui.set_status_bar(bar);
  return !closed_with_esc;
}

void MARCAEVENTO(ui::Ui& ui, store::Session& s, AgendaDays& days, int option) {
  settle(s, days);
  switch (option) {
    case 1:
      // Grid 48 again and again: F1 opens the calendar and comes back on the day chosen, unless
      // the calendar was closed with Esc; Esc leaves.
      for (;;) {
        const int key = run_grid(ui, s, days, Grid::NOTES);
        if (key == k::ESC) break;
        if (key == k::F1 && !FOLHINHA(ui, s, days)) break;
      }
      break;
    case 2:
      // Grid 49 opens the calendar at most once, on F1, and does not reopen the grid afterwards.
      if (run_grid(ui, s, days, Grid::TIMED) == k::F1) FOLHINHA(ui, s, days);
      break;
    case 3: {
      base::Mens m;
      m.mode = 4;
      m.text = "Informe o nome do Usuario";
      m.row = 15;
      m.column = "18";
      m.input_width = 22;
      m.mask = "@!";
      m.value = std::string(base::RTRIM(s.config.NOMEAG));
      // The typed name passes through operator_name and is kept padded to 22 characters, the width
      // of the input.
      s.config.NOMEAG = base::PADR(operator_name(s, ui.MENS(m)), 22);
      break;
    }
    case 4: run_grid(ui, s, days, Grid::ALL); break;
    case 5: {
      const Date day = days.DATCALEN;
      // Refusing returns at once, so ENCHEAG is not called.
      if (ui.AVISOSN({"Exclui compromissos anteriores ao dia " + day.DTOC() + "?"}, base::BOX_YES_NO) != "S") return;
      auto n = purge_before(s, who(s), day);
      if (!n)
        ui.AVISOSN(base::explain("Nenhum compromisso foi excluído."_cps, n.status()), base::BOX_ERROR);
      else
        ui.AVISOSN({purge_message(*n)});
      break;
    }
    // Unknown options also return before ENCHEAG.
    default: ui.not_available(); return;
  }
  // Each option that runs to its end calls ENCHEAG with the operator's name, which option 3 may
  // just have changed.
  ENCHEAG(s, s.config.NOMEAG);
}

void AGENDE(ui::Ui& ui, store::Session& s, AgendaDays& days) {
  settle(s, days);
  const bool bar = ui.has_status_bar();
  ui.set_status_bar(true);
  // The whole screen and the message line are saved so that leaving the agenda puts back what was
  // underneath.
  const term::SavedArea under = ui.screen().save({0, 0, 24, 79});
  const std::string message = ui.message();
  static const char* const kItems[] = {"Marca um evento", "Agenda com horário", "Cria ou escolhe usuário",
                                       "Lista todos eventos", "Exclui eventos", nullptr, "Sair"};
  constexpr int kLast = 7, kWindow = 3, kWidth = 25;
  ui::Chooser chooser;
  // One hot key per menu line, with '-' at the separator's place.
  chooser.OPCOES = "MACLE-S";
  for (;;) {
    const unsigned char colour = static_cast<unsigned char>(ui.colours().COR_MENS);
    // The frame is redrawn on every pass because the screens of the chosen option draw over it.
    ui.draw_frame({0, 0, 24, 79}, colour, colour, "Agenda - "_cps + who(s));
    // The menu: a column of items in window 3 near the top left, a separator before "Sair".
    ui::WindowTable& w = ui.windows();
    w.REDEFJAN(kWindow, ui.colours().COR_TEL1, ui.colours().COR_TEL2, ui.colours().COR_TEL2, 2, 2, 2 + kLast + 1,
               2 + kWidth + 2, 2);
    w.ABREJAN(kWindow);
    for (int i = 0; i < kLast; ++i) {
      // A null item is the separator, drawn as a rule one character wider than the item width.
      const std::string text = kItems[i] ? " "_cps + base::utf8_to_cp850(kItems[i]) : std::string(size_t(kWidth + 1), char(0xC4));
      w.ESCRLCOL(kWindow, i + 2, 2, base::PADR(text, size_t(kWidth + 1)));
    }
    ui.message_line("");
    const int chosen = ui.ESC_OPCAO(kWindow, kLast, 2, kWidth + 1, 1, false, false, chooser);
    w.FECHAJAN(kWindow);
    if (chosen == 0 || chosen == kLast) break;  // Esc, or "Sair" (an Esc for the window)
    if (chosen == 6) continue;                  // the separator
    MARCAEVENTO(ui, s, days, chosen);
  }
  // On leaving, the agenda's slot is closed before the screen, message and status bar are put
  // back.
  s.close_slot(kAgendaSlot);
  ui.screen().restore(under);
  ui.message_line(message);
  ui.set_status_bar(bar);
}

}  // namespace kardo::agenda
