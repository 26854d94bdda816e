// The DARF menu, the period questions, the DARF-shaped window with its date rules, the free
// slip and the quota due dates of the data folder.
#include "screens/entry/darf_window.h"

#include <algorithm>
#include <cctype>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "darf/late.h"
#include "darf/selic.h"
#include "screens/entry/choose.h"
#include "print/darf_print.h"
#include "print/files.h"
#include "print/run.h"
#include "store/configura.h"
#include "term/keys.h"
#include "ui/colours.h"
#include "ui/field.h"

namespace kardo::entry {

using base::Date;
using base::Decimal;
using namespace base::literals;
namespace k = term::key;

namespace {

std::string stale_text() { return "Atenção! O cadastro da Selic está desatualizado."_cps; }

std::string money(Decimal v) { return base::Mask::parse("@Ez 99,999,999.99").format(v, 13, 2); }
std::string small_money(Decimal v) { return base::Mask::parse("@Ez 999,999.99").format(v, 10, 2); }
std::string percent(Decimal v) {
  // A zero percent leaves 6 blanks, the width of a 5-character rate and its '%', so the amount
  // after it keeps its column.
  return v.is_zero() ? std::string(6, ' ') : base::Mask::parse("@EZ 99.99").format(v, 5, 2) + "%";
}
// True only for the answer "S"; any other answer, including cancel, counts as no.
bool yes(ui::Ui& ui, std::vector<std::string> lines) { return ui.AVISOSN(std::move(lines), base::BOX_YES_NO) == "S"; }
void error(ui::Ui& ui, std::vector<std::string> lines) { ui.AVISOSN(std::move(lines), base::BOX_ERROR); }

// Splits on '\n': "a\nb" gives {"a", "b"}, a trailing newline adds an empty last line, and empty
// text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    // With npos as the length, substr takes the rest of the text.
    out.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

// A small number asked in a window; nullopt on Esc or a blank answer.
std::optional<int> ask_number(ui::Ui& ui, const std::string& text, int initial, int width) {
  base::Mens m;
  m.mode = 4;
  m.text = text;
  m.input = base::Mens::Input::NUMBER;
  // A zero initial value shows an empty box instead of "0".
  m.value = initial ? std::to_string(initial) : std::string();
  m.input_width = width;
  m.mask = width == 1 ? "@z 9" : "@z 99";
  const std::string answer(base::ALLTRIM(ui.MENS(m)));
  if (answer.empty()) return std::nullopt;
  auto n = Decimal::parse(answer);
  // Zero counts as blank, so period or quota 0 can never be asked for.
  if (!n || n->is_zero()) return std::nullopt;
  return int(n->whole());
}

// The month 30 days before today, for the stale-rates warning.
darf::YearMonth month_ago(ui::Ui& ui) {
  // For example, 15 March of a non-leap year goes back to 13 February, so the result is February
  // of that year.
  const Date d = ui.clock().today().plus_days(-30);
  return {d.year(), int(d.month())};
}

// The window's fixed parts and the slip's boxes.
constexpr term::Rect kWindow{2, 1, 21, 78};

// Draws the whole window again on each call, so it also serves as the repaint after every field
// change.
void paint(ui::Ui& ui, const darf::Slip& s, int index, int count) {
  const unsigned char text = static_cast<unsigned char>(ui.colours().COR_TEL1);
  const unsigned char frame = static_cast<unsigned char>(ui.colours().COR_TEL2);
  term::Screen& sc = ui.screen();
  ui.draw_frame(kWindow, frame, text, "DARF");
  // A divider at column 42, rows 3 to 12, separates the name and text boxes from the numbered
  // boxes on the right.
  for (int r = 3; r <= 12; ++r) sc.write(r, 42, "\xb3", frame);
  auto right = [&](int row, const std::string& label, const std::string& value, int col) {
    sc.write(row, 43, label, text);
    sc.write(row, col, value, text);
  };
  sc.write(3, 3, "01 Nome / Telefone", text);
  sc.write(4, 3, base::PADR(s.name, 35), text);
  // An empty phone is padded blank instead of being run through the mask.
  sc.write(5, 3, base::PADR(s.phone.empty() ? "" : base::Mask::parse("@R 99999-9999").format(s.phone), 14), text);
  for (int i = 0; i < 5; ++i) sc.write(7 + i, 3, base::PADR(s.text[size_t(i)], 35), text);
  right(3, "02 Período de apuração"_cps, s.period.DTOC(), 67);
  right(4, "03 CPF/CNPJ", base::PADR(base::Mask::parse("@R 999.999.999-99").format(s.cpf), 14), 63);
  right(5, "04 Código da receita"_cps, base::PADR(s.code, 4), 67);
  right(6, "05 Referência"_cps, base::PADR(s.reference, 16), 61);
  right(7, "06 Data de Vencimento", s.due.DTOC(), 67);
  right(8, "07 Valor do principal", money(s.principal), 64);
  right(9, "08 Valor da Multa", percent(s.charges.fine_percent) + small_money(s.charges.fine), 62);
  right(10, "09 Valor dos juros", percent(s.charges.interest_percent) + small_money(s.charges.interest), 62);
  right(11, "10 Valor Total", money(s.charges.total), 64);
  sc.write(14, 3, "Data Pgto.", text);
  sc.write(14, 14, s.paid.DTOC(), text);
  sc.write(14, 36, "Prim. dia útil após Vcto "_cps, text);
  sc.write(14, 61, s.first_late_day.DTOC(), text);
  // The position and PgUp/PgDn hint show only when there are several slips; otherwise 60 blanks
  // erase an earlier hint.
  sc.write(16, 3, count > 1 ? base::PADR("DARF " + std::to_string(index + 1) + " de " + std::to_string(count) +
                                              "   PgUp/PgDn: outro DARF",
                                          60)
                            : std::string(60, ' '),
           text);
}

// Kind 10: the eight quota due dates and the dollar rate, stored in DEFINE under its lock.
void due_dates(decl::ScreenContext& c, DarfRun& run) {
  ui::Ui& ui = c.ui;
  ui::Dialog box(ui, {5, 20, 16, 58}, "Data vencimento do DARF");
  const unsigned char text = static_cast<unsigned char>(ui.colours().COR_TEL1);
  std::vector<ui::Field> f;
  for (int q = 0; q < 8; ++q) {
    ui.screen().write(6 + q, 23, "Quota " + std::to_string(q + 1), text);
    f.push_back(ui::Field::DateField(6 + q, 33, run.quota_due[size_t(q)]));
  }
  ui.screen().write(14, 23, "Dólar"_cps, text);
  // The dollar field is bound straight to the session's VAL_DOLAR; the quota dates start from the
  // run's copy.
  f.push_back(ui::Field::Number(14, 33, c.s.define.VAL_DOLAR, 8, 4, "@z 99.9999"));
  ui::Reader reader(ui, f);
  // Esc leaves DEFINE and the run's dates unchanged.
  if (reader.run() == k::ESC) return;
  const base::Status st = store::update_define(c.s, [&](store::define::Record& r) {
    r.VCTO1 = f[0].date, r.VCTO2 = f[1].date, r.VCTO3 = f[2].date, r.VCTO4 = f[3].date;
    r.VCTO5 = f[4].date, r.VCTO6 = f[5].date, r.VCTO7 = f[6].date, r.VCTO8 = f[7].date;
    r.VAL_DOLAR = f[8].number;
  });
  // On a failed update the run keeps its old due dates, so the screen never shows dates that were
  // not stored.
  if (!st) {
    error(ui, {st.message()});
    return;
  }
  for (int q = 0; q < 8; ++q) run.quota_due[size_t(q)] = f[size_t(q)].date;
}

}  // namespace

int ask_vertical_offset(ui::Ui& ui) {
  base::Mens m;
  m.mode = 4;
  m.text = "Informe deslocamento vertical: ";
  m.input = base::Mens::Input::NUMBER;
  m.value = "0";
  m.input_width = 2;
  m.mask = "99";
  // The field starts at "0", so accepting it as shown gives no offset.
  return int(base::CAR_TO_VAL(base::ALLTRIM(ui.MENS(m))).whole());
}

namespace {

// The confirmed slips added to the terminal's print file on the paper of the print selection
// (plain paper: two copies to a page), with its copies, and the count of DARFs made. The print
// run that opened the window empties the file first and sends it when the window closes, so
// every choice confirmed meanwhile is printed, each from a new page.
void print_slips(ui::Ui& ui, store::Session& s, const std::vector<darf::Slip>& slips, bool future) {
  // The configured paper is forced into the range from PLAIN to PRE_PRINTED; a value above that
  // range prints as PRE_PRINTED.
  const int paper = std::clamp(int(s.config.quemod.whole()), int(print::PLAIN), int(print::PRE_PRINTED));
  // Only pre-printed paper asks for a vertical offset.
  const int offset = paper == print::PRE_PRINTED ? ask_vertical_offset(ui) : 0;
  print::Report report;
  const int made = print::FAZ_DARF(report, slips, {.paper = paper, .copies = s.NRO_VIAS, .offset = offset, .future = future});
  report.finish();
  std::string text = report.take();
  // Dropping the trailing form feed, then adding one in front only when both the file and the new
  // text are non-empty, puts a page break only between choices, never a blank page at the start or
  // the end.
  print::drop_trailing_form_feed(text);
  const std::string file = print::print_file_path(s);
  base::Result<std::string> before = print::read_file(file);
  if (before && !before->empty() && !text.empty()) text.insert(0, 1, print::FORM_FEED);
  if (base::Status st = print::append_file(file, text); !st) {
    // A failed append shows the error and skips the count of DARFs made.
    error(ui, lines_of(st.message()));
    return;
  }
  ui.AVISOSN({print::darfs_done_message(made)}, base::BOX_INFO);
}

// The window over the slips of one choice. `free` makes every box typed. False: the operator
// left the menu.
bool window(decl::ScreenContext& c, const decl::Declaration& d, const darf::SelicTable& selic, DarfRun& run,
            darf::Request req, std::vector<darf::Slip> slips, bool free) {
  ui::Ui& ui = c.ui;
  // at is the index of the slip shown; PgUp and PgDn move it within slips.
  size_t at = 0;
  Date late_day;  // the first business day after the due date as the operator corrected it
  for (;;) {
    // s is an edited copy; in a free slip it goes back to slips only when the operator leaves with
    // a key other than Esc, PgUp or PgDn.
    darf::Slip s = slips[at];
    // The computed slip again from the dates of the run.
    auto refresh = [&] {
      if (free) {
        // A free slip prices itself from the typed percentages; its first late day is the next
        // business day after the typed due date, or empty when there is none.
        s.charges = free_slip_charges(s.principal, s.charges.fine_percent, s.charges.interest_percent);
        s.first_late_day = s.due.empty() ? Date() : darf::PROX_DIA(s.due);
        return;
      }
      req.paid = run.paid;
      req.quota_due = run.quota_due;
      // The slips are built again from the run's payment and quota dates; the result replaces the
      // list only while it still has a slip at index at.
      auto again = darf::FAZ_O_DARF(d, selic, req);
      if (again && at < again->size()) {
        slips = *again;
        s = slips[at];
      }
      // A first late day corrected by the operator replaces the computed one, and the fine
      // percent, fine and total are derived again from it; the interest is kept as computed.
      if (!late_day.empty() && s.paid > s.due && req.kind != darf::LATE_FILING) {
        s.first_late_day = late_day;
        s.charges.fine_percent = darf::fine_percent(s.due, s.paid, late_day);
        s.charges.fine = base::DESPREZA(s.charges.fine_percent * s.principal / Decimal(100));
        s.charges.total = s.principal + s.charges.fine + s.charges.interest;
      }
      // Either warns that the Selic rates are stale or clears the message line.
      ui.message_line(s.charges.selic_outdated ? stale_text() : std::string());
    };
    refresh();
    paint(ui, s, int(at), int(slips.size()));

    std::vector<ui::Field> f;
    // store[i] writes field i back; f and store grow together through add, so the indexes always
    // match.
    std::vector<std::function<void(const ui::Field&)>> store;
    auto add = [&](ui::Field field, std::function<void(const ui::Field&)> put) {
      f.push_back(std::move(field));
      store.push_back(std::move(put));
    };
    if (free) {
      add(ui::Field::Text(4, 3, base::PADR(s.name, 35), 35, "@!"), [&](const ui::Field& x) { s.name = x.text; });
      add(ui::Field::DateField(3, 67, s.period), [&](const ui::Field& x) { s.period = x.date; });
      add(ui::Field::Text(4, 63, base::PADR(s.cpf, 11), 11, "@R 999.999.999-99"),
          [&](const ui::Field& x) { s.cpf = std::string(base::RTRIM(x.text)); });
      add(ui::Field::Text(5, 67, base::PADR(s.code, 4), 4, "9999"), [&](const ui::Field& x) { s.code = x.text; });
      add(ui::Field::Text(6, 61, base::PADR(s.reference, 16), 16, "@r 9999999999999999"),
          [&](const ui::Field& x) { s.reference = std::string(base::RTRIM(x.text)); });
      add(ui::Field::DateField(7, 67, s.due), [&](const ui::Field& x) { s.due = x.date; });
      add(ui::Field::Number(8, 64, s.principal, 13, 2, "@E 99,999,999.99"),
          [&](const ui::Field& x) { s.principal = x.number; });
      add(ui::Field::Number(9, 62, s.charges.fine_percent, 5, 2, "@E 99.99"),
          [&](const ui::Field& x) { s.charges.fine_percent = x.number; });
      add(ui::Field::Number(10, 62, s.charges.interest_percent, 5, 2, "@E 99.99"),
          [&](const ui::Field& x) { s.charges.interest_percent = x.number; });
      for (size_t i = 0; i < 5; ++i)
        add(ui::Field::Text(7 + int(i), 3, base::PADR(s.text[i], 35), 35),
            [&, i](const ui::Field& x) { s.text[i] = x.text; });
    } else if (req.kind == darf::QUOTA) {
      // A quota's due date goes into the run at period_number - 1 (quota 3 goes to index 2), so
      // refresh reprices it from the new date.
      add(ui::Field::DateField(7, 67, s.due), [&](const ui::Field& x) {
        run.quota_due[size_t(s.period_number - 1)] = x.date;
      });
    }
    // The indexes are kept for the shared valid hook, which tells fields apart by position.
    const size_t paid_at = f.size();
    add(ui::Field::DateField(14, 14, s.paid), [&](const ui::Field& x) { run.paid = x.date; });
    // Editable only when the payment is late (a holiday moves it on).
    const size_t late_at = f.size();
    if (!free && req.kind != darf::LATE_FILING) {
      add(ui::Field::DateField(14, 61, s.first_late_day), [&](const ui::Field& x) { late_day = x.date; });
      // Asked only while the payment date is after the due date.
      f.back().when = [&](const ui::Field&) { return s.paid > s.due; };
    }
    for (size_t i = 0; i < f.size(); ++i) {
      // Each accepted field is checked, stored, repriced and repainted, so every box shows the new
      // totals before the next field.
      f[i].valid = [&, i](ui::Field& x) {
        // The late day must fall after the due date and no later than the payment date; with a due
        // date on the 10th and payment on the 20th, the 11th to the 20th are accepted.
        if (i == late_at && (x.date.empty() || x.date <= s.due || x.date > s.paid)) {
          error(ui, {"O primeiro dia útil após o vencimento deve estar entre "_cps + s.due.plus_days(1).DTOC() +
                     " e " + s.paid.DTOC()});
          return false;
        }
        if (i == paid_at) {
          const PaymentDate p = VALI_DATA(ui, s.due, x.date, late_day);
          if (!p.accepted) {
            // A weekend date is replaced in the box by the next business day and refused once, so
            // the operator sees the moved date and confirms it.
            if (!p.date.empty()) x.date = p.date;
            return false;
          }
        }
        store[i](x);
        if (!free && i == paid_at) s.paid = x.date;
        refresh();
        paint(ui, s, int(at), int(slips.size()));
        return true;
      };
    }
    ui::Reader::Options options;
    // PgUp and PgDn also end reading, so the loop can show another slip.
    options.is_exit_key = [](int key) { return key == k::PGUP || key == k::PGDN || ui::Reader::usual_exit_key(key); };
    ui::Reader reader(ui, f, options);
    const int key = reader.run();
    // Esc leaves this choice without printing and keeps the menu open.
    if (key == k::ESC) return true;
    if (key == k::PGDN && at + 1 < slips.size()) {
      ++at;
      continue;
    }
    if (key == k::PGUP && at > 0) {
      --at;
      continue;
    }
    // PgUp on the first slip or PgDn on the last one reads the same slip again.
    if (key == k::PGUP || key == k::PGDN) continue;
    if (free) slips[at] = s;
    const std::string answer = ui.AVISOSN({"Confirma a alteração ?"_cps}, base::BOX_YES_NO_CANCEL);
    // "N" goes back to editing; any answer other than "S", such as cancel, returns to the menu
    // without printing.
    if (answer == "N") continue;
    if (answer != "S") return true;
    print_slips(ui, c.s, slips, run.future_interest);
    // Declining another DARF returns false, which closes the menu in DARF.
    return yes(ui, {"Outro tipo de DARF? "});
  }
}

// Kinds 2–5: the holder's or a dependant's slip, among the people with records of the kind
// (carnê-leão, gains, variable income, funds). Empty: the holder; nullopt: given up.
std::optional<std::string> holder_or_dependant(ui::Ui& ui, const decl::Declaration& d, int kind) {
  const darf::People people = darf::people_of(d, kind);
  // With no dependants holding records of the kind, the holder's slip is made without asking.
  if (people.dependants.empty()) return std::string();
  // The holder question is asked only when the holder has records of the kind; otherwise a
  // dependant's CPF is asked straight away.
  if (people.holder && yes(ui, {"Responda com Sim para Darf do Titular", " Não para Darf do Dependente."_cps}))
    return std::string();
  for (;;) {
    base::Mens m;
    m.mode = 4;
    m.text = "CPF: ";
    m.input_width = 11;
    m.mask = "@R 999.999.999-99";
    m.caption = "CPF do Dependente";
    std::string cpf;
    // Only the digits of the answer are kept, so the mask's punctuation never reaches the
    // comparison.
    for (char ch : ui.MENS(m))
      if (std::isdigit(static_cast<unsigned char>(ch))) cpf += ch;
    if (cpf.empty()) return std::nullopt;
    if (std::find(people.dependants.begin(), people.dependants.end(), cpf) != people.dependants.end()) return cpf;
    error(ui, {"Esse dependente não tem rendimentos!"_cps});
  }
}

}  // namespace

darf::Charges free_slip_charges(Decimal principal, Decimal fine_percent, Decimal interest_percent) {
  darf::Charges ch;
  ch.fine_percent = fine_percent;
  ch.interest_percent = interest_percent;
  ch.fine = base::DESPREZA(fine_percent * principal / Decimal(100));
  // For example, principal 1000.00 with 0.33% and 1.50% gives a fine of 3.30, interest of 15.00
  // and a total of 1018.30.
  ch.interest = (interest_percent * principal / Decimal(100)).rounded(2);
  ch.total = principal + ch.fine + ch.interest;
  return ch;
}

PaymentDate VALI_DATA(ui::Ui& ui, Date due, Date typed, Date first_late_day) {
  // A refused date comes back as {}: not accepted, with an empty date, so the field keeps what was
  // typed.
  if (typed.empty()) {
    error(ui, {"Informe a data do pagamento"});
    return {};
  }
  const int dow = typed.DOW();
  // Day 1 (Sunday) moves 1 day on and day 7 (Saturday) 2 days on, both to the following Monday.
  if (dow == 1 || dow == 7) {
    ui.AVISOSN({dow == 1 ? "O dia lançado para pagamento é um Domingo"_cps : "O dia lançado para pagamento é um Sabado"_cps,
                "será alterado para próximo dia útil!"_cps});
    return {typed.plus_days(dow == 1 ? 1 : 2), false};
  }
  // A corrected first late day wins; without one, it is the next business day after the due date.
  const Date first = first_late_day.empty() && !due.empty() ? darf::PROX_DIA(due) : first_late_day;
  // A payment after the due date but before the first late day is refused; with a due date on the
  // 10th and a first late day on the 13th, the 11th and 12th are refused.
  if (!due.empty() && typed > due && typed < first) {
    error(ui, {"O dia p/ pagamento deve ser maior ou igual a " + first.DTOC()});
    return {};
  }
  return {typed, true};
}

DarfRun start_darf_run(decl::ScreenContext& c) {
  DarfRun run;
  // The payment date starts at today, and the quota due dates at the eight VCTO fields of the
  // session's DEFINE record.
  run.paid = c.ui.clock().today();
  const auto& def = c.s.define;
  run.quota_due = {def.VCTO1, def.VCTO2, def.VCTO3, def.VCTO4, def.VCTO5, def.VCTO6, def.VCTO7, def.VCTO8};
  return run;
}

// Returns false only when the window's last question, whether to make another DARF, is declined;
// every other ending keeps the menu.
bool FAZ_O_DARF(decl::ScreenContext& c, const decl::Declaration& d, DarfRun& run, int kind, bool several) {
  ui::Ui& ui = c.ui;
  // Kind 10 only edits the due dates, so it runs before the Selic table is read.
  if (kind == 10) {
    due_dates(c, run);
    return true;
  }
  auto selic = darf::read_selic(c.s);
  // Without a Selic table no slip can be made; the error is shown and the menu stays.
  if (!selic) {
    error(ui, lines_of(selic.status().message()));
    return true;
  }
  // The free slip (kind 9) starts with the declaration's name and CPF and a payment day derived
  // from the run's date; everything else is typed.
  if (kind == 9) {
    darf::Slip s;
    s.name = base::PADR(base::RTRIM(d.vars.NOMECONTR), 35);
    s.cpf = std::string(base::ALLTRIM(d.vars.CPF));
    s.paid = darf::payment_day(run.paid);
    return window(c, d, *selic, run, {}, {s}, true);
  }
  darf::Request req;
  req.kind = kind;
  req.stale_before = month_ago(ui);
  req.quota_due = run.quota_due;
  // Kinds 2–5 are paid by the last business day of the current month unless the operator says otherwise.
  req.paid = kind >= 2 && kind <= 5 ? darf::default_payment_date(ui.clock().today()) : run.paid;
  if (kind >= darf::CARNE_LEAO && kind <= darf::FUND) {
    auto who = holder_or_dependant(ui, d, kind);
    if (!who) return true;
    req.dependant = *who;
  }
  if (kind == darf::GAIN) {
    for (;;) {
      auto n = ask_number(ui, "Número do ganho: "_cps, 0, 2);
      if (!n) return true;
      // A gain counts only when its number matches, its RVAR_NRO is zero, its TIPO_BEM is not 4,
      // and, for a dependant, it belongs to that dependant.
      const bool exists = std::any_of(d.IMP07.begin(), d.IMP07.end(), [&](const store::imp07::Record& g) {
        return int(g.BEM_NRO.whole()) == *n && g.RVAR_NRO.is_zero() && int(g.TIPO_BEM.whole()) != 4 &&
               (req.dependant.empty() || darf::gain_owner(d, g) == req.dependant);
      });
      if (exists) {
        req.gain = *n;
        break;
      }
      error(ui, {"Não existe ganho com esse número"_cps});
    }
  }
  for (;;) {
    if (kind == darf::QUOTA) {
      // The quota question offers 1; a single quota is both first and last.
      auto first = ask_number(ui, several ? "Quota inicial: " : "Quota: ", 1, 1);
      if (!first) return true;
      req.first = *first;
      req.last = *first;
      if (several) {
        auto last = ask_number(ui, "Quota final: ", *first, 1);
        if (!last) return true;
        req.last = *last;
        // The future-interest answer is asked only for several quotas, and it stays in the run for
        // the print of this and later choices.
        run.future_interest = yes(ui, {"Ao imprimir Darfs com data futura imprime o Juros e o Total?",
                                       "Só utilizar SIM se for pagar mais de uma quota no mesmo mês "_cps,
                                       "ou para a segunda quota, pois o juros será de 1% "});
      }
    } else if (kind >= darf::CARNE_LEAO && kind <= darf::FUND) {
      int offered = 1;
      if (kind == darf::GAIN) {  // the first month with something to pay
        // For gains, a probe request with both periods set to 0 is computed, and the period of the
        // first slip it returns is offered as the month.
        darf::Request probe = req;
        probe.first = probe.last = 0;
        if (auto p = darf::FAZ_O_DARF(d, *selic, probe); p && !p->empty()) offered = p->front().period_number;
      }
      auto first = ask_number(ui, several ? "Mês inicial: "_cps : "Mês: "_cps, offered, 2);
      if (!first) return true;
      req.first = *first;
      req.last = *first;
      if (several) {
        // The final month offers 12.
        auto last = ask_number(ui, "Mês final: "_cps, 12, 2);
        if (!last) return true;
        req.last = *last;
      }
    }
    req.paid = kind >= 2 && kind <= 5 ? req.paid : run.paid;
    auto slips = darf::FAZ_O_DARF(d, *selic, req);
    if (!slips) {
      error(ui, lines_of(slips.status().message()));
      // Kinds from LATE_FILING up ask no period, so an error ends the choice; earlier kinds ask
      // their period again.
      if (kind >= darf::LATE_FILING) return true;  // no period to ask again
      continue;
    }
    if (slips->empty()) return true;
    // The run keeps the payment date of the first slip, so the window and later choices start from
    // it.
    run.paid = (*slips)[0].paid;
    return window(c, d, *selic, run, req, std::move(*slips), false);
  }
}

void DARF(decl::ScreenContext& c, const decl::Declaration& d) {
  DarfRun run = start_darf_run(c);
  const std::vector<std::string> menu = {"0211 - Imposto de renda",     "0190 - Carnê Leão"_cps,
                                         "4600 - Ganhos de Capital ",   "6015 - Renda Variável  "_cps,
                                         "6015 - Fundo Investimento  ", "5320 - Multas",
                                         "3351 - Doação ao ECA"_cps,     "8960 - Moedas em Espécie "_cps,
                                         "Darf Qualquer",               "Altera data Darf",
                                         "Sair"};
  int at = 0;
  for (;;) {
    const int i = choose_item(c.ui, menu, at, "Impressão de Darfes"_cps);
    // Esc or "Sair" (index 10) closes the menu.
    if (i < 0 || i == 10) return;
    // The menu reopens on the last choice made.
    at = i;
    // The kind is the index plus one: "Darf Qualquer" (index 8) is kind 9, "Altera data Darf"
    // (index 9) is kind 10.
    const int kind = i + 1;
    bool several = false;
    // Kinds 1 to 5 first ask for one period or several; Esc there goes back to the main menu.
    if (kind <= 5) {
      const std::vector<std::string> q = kind == 1 ? std::vector<std::string>{"Só uma Quota  "_cps, "Várias Quotas "_cps}
                                                   : std::vector<std::string>{"Só um Mês  "_cps, "Vários Meses "_cps};
      const int n = choose_item(c.ui, q, 0, menu[size_t(i)]);
      if (n < 0) continue;
      several = n == 1;
    }
    if (!FAZ_O_DARF(c, d, run, kind, several)) return;
  }
}

}  // namespace kardo::entry
