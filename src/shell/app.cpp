/*
 * Starts the program for one terminal and runs the main menu until it is left. run_program puts
 * the terminal number, data folder and printer default into the session, then takes the terminal's
 * mark and loads the colours, configuration and DEFINE. It checks the version and settles the
 * declarations and work folders. It then completes any interrupted save, CPF change, restore or
 * deletion, installs missing reference tables and opens the general tables. main_loop waits on the
 * terminal, sends menu keys and bar clicks to MENUSELECT or ROTSAIDA, fires due reminders and
 * redraws the bar until ROTSAIDA sets leaving.
 */
#include "shell/app.h"

#include <sys/vfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "agenda/agenda.h"
#include "backup/backup.h"
#include "base/codepage.h"
#include "check/maintenance.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/deletions.h"
#include "screens/decl/screens.h"
#include "screens/entry/forms.h"
#include "decl/workset.h"
#include "shell/menu.h"
#include "shell/reference_data.h"
#include "shell/version_check.h"
#include "store/files.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "store/records.h"
#include "ui/field.h"
#include "ui/screen_operator.h"

namespace kardo::shell {

using namespace base::literals;
namespace k = term::key;

namespace {

using store::is_folder;
using store::with_slash;
using store::without_slash;
using base::trimmed;
// Accepts one or two digits only: "7" and "07" pass, while "" and "123" do not.
bool is_terminal_number(std::string_view s) { return !s.empty() && s.size() <= 2 && base::all_digits(s); }
// Pads a single digit with a leading zero: "7" becomes "07"; two digits are returned as given.
std::string two_digits(std::string_view s) { return s.size() == 1 ? "0" + std::string(s) : std::string(s); }

void load_colours(ui::Colours& c, const store::cores::Record& r) {
  // A zero colour number or a blank name in the stored record keeps the default already in c.
  auto n = [](const base::Decimal& d, int fallback) { return d.is_zero() ? fallback : int(d.whole()); };
  auto p = [](const std::string& s, const std::string& fallback) {
    std::string t = trimmed(s);
    return t.empty() ? fallback : t;
  };
  c.COR_TEL1 = n(r.COR_TEL1, c.COR_TEL1);
  c.COR_TEL2 = n(r.COR_TEL2, c.COR_TEL2);
  c.COR_TEL3 = n(r.COR_TEL3, c.COR_TEL3);
  c.COR_MENS = n(r.COR_MENS, c.COR_MENS);
  c.COR_PEGA = n(r.COR_PEGA, c.COR_PEGA);
  c.COR_HELP = n(r.COR_HELP, c.COR_HELP);
  c.COR_FERID = n(r.COR_FERID, c.COR_FERID);
  c.COR_ESCOL = n(r.COR_ESCOL, c.COR_ESCOL);
  c.COR_ENCHE = n(r.COR_ENCHE, c.COR_ENCHE);
  c.COR_1_CLI = p(r.COR_1_CLI, c.COR_1_CLI);
  c.COR_2_CLI = p(r.COR_2_CLI, c.COR_2_CLI);
  c.COR_INI = p(r.COR_INI, c.COR_INI);
  c.COR_SAY = p(r.COR_SAY, c.COR_SAY);
  c.COR_GET = p(r.COR_GET, c.COR_GET);
  c.COR_CLI_HE = p(r.COR_CLI_HE, c.COR_CLI_HE);
  c.COR_ESC_CL = p(r.COR_ESC_CL, c.COR_ESC_CL);
  c.COR_ENCH_C = p(r.COR_ENCH_C, c.COR_ENCH_C);
}

// The terminal question of a network drive: the number typed, two digits.
std::string ask_terminal(ui::Ui& ui, const Getenv& env) {
  // USUAR goes into the prompt. EQUIP proposes the number, but it is dropped when it is not a
  // terminal number or is zero.
  std::string user = env("USUAR").value_or("");
  std::string proposed = env("EQUIP").value_or("");
  if (!is_terminal_number(proposed) || proposed == "0" || proposed == "00") proposed.clear();
  ui::Dialog d(ui, {1, 3, 8, 40}, "Terminal");
  term::Rect in = d.inside();
  std::string line = user + (proposed.empty() ? " Informe" : " Confirme") + " o nro. do terminal.";
  ui.screen().write(in.top + 1, in.left + 1, base::PADR(line, size_t(in.right - in.left - 1)), uint8_t(ui.colours().COR_TEL1));
  std::vector<ui::Field> fields{ui::Field::Text(in.top + 3, in.left + 16, base::PADR(proposed, 2), 2, "99")};
  // The field accepts empty text or digits only.
  fields[0].valid = [](ui::Field& f) {
    std::string t = trimmed(f.text);
    return t.empty() || base::all_digits(t);
  };
  for (;;) {
    ui::Reader r(ui, fields);
    r.run();
    std::string t = trimmed(fields[0].text);
    // An empty answer falls back to terminal 00; any other accepted answer is padded to two
    // digits.
    if (t.empty()) return "00";
    if (is_terminal_number(t)) return two_digits(t);
  }
}


void backup_reminder(App& app) {
  int days = 0;
  if (!backup_due(app.s.clock().today(), app.s.config.ULTBACK, &days)) return;
  base::Box box;
  box.lines = {" Atenção "_cps + base::STR(days, 3) + " dias sem fazer o Backup completo."};
  box.mode = base::BOX_BUTTONS;
  box.buttons = {" Sim - Faça o Backup agora. "_cps, " Não - Avise daqui a 4 dias. "_cps};
  std::string answer = app.ui.AVISOSN(box);
  // The answer is the button's number as text. Any answer other than "1" or "2" leaves ULTBACK
  // alone, so the reminder comes again at the next start.
  if (answer == "1") {
    // The copy of every listed folder; ULTBACK changes only when it succeeds.
    MENUSELECT(app, 71, 1, 2);
  } else if (answer == "2") {
    // Storing today as the last backup silences the reminder for 4 days, because backup_due needs
    // n to be at least 4.
    app.s.config.ULTBACK = app.s.clock().today();
    store::store_config(app.s);
  }
}

// A menu choice; Alt I and Alt T pressed with a menu down act as they do on the bar.
void run_choice(App& app, const Command& c) {
  // A menu item with a command runs that command. Otherwise the key that closed the menu is
  // checked for Alt T and Alt I.
  if (c.command)
    MENUSELECT(app, c.command, c.a, c.b);
  else if (c.key == k::alt('T'))
    MENUSELECT(app, 91);
  else if (c.key == k::alt('I'))
    MENUSELECT(app, 11);
}

void main_loop(App& app) {
  while (!app.leaving) {
    // No field is read on the bar: the cursor the last command left is hidden.
    app.ui.screen().set_cursor_shape(term::CursorShape::HIDDEN);
    // The wait has a limit of 1000, so the loop also turns without input, firing reminders and
    // redrawing the bar.
    term::Event e = app.ui.terminal().wait(1000);
    if (e.type == term::Event::Type::KEY) {
      if (e.key == k::alt('T')) {
        MENUSELECT(app, 91);
      } else if (e.key == k::alt('I')) {
        MENUSELECT(app, 11);
      } else if (e.key == k::ESC) {
        ROTSAIDA(app, 91);
      } else if (e.key == k::F10 || (e.key & k::ALT)) {
        int first = app.NPOSMENU;
        if (e.key & k::ALT) first = ui::bar_item_of_letter(main_menu(app), char(k::base(e.key)));
        if (first > 0) {
          run_choice(app, choose_from_menu(app, first));
        }
      }
    } else if (e.type == term::Event::Type::MOUSE && e.mouse == term::Event::Mouse::CLICK && e.row == 0) {
      if (int item = ui::bar_item_at(main_menu(app), e.col); item > 0) {
        run_choice(app, choose_from_menu(app, item));
      }
    }
    // Skipped after ROTSAIDA, so the cleared screen is not drawn over.
    if (!app.leaving) {
      fire_reminders(app.ui, app.s.reminders);
      choose_from_menu(app, -1);  // redraws the bar
    }
  }
}

}  // namespace

void draw_background(App& app) {
  term::Screen& sc = app.ui.screen();
  sc.fill({1, 0, 23, 79}, 0xB0, uint8_t(app.ui.colours().COR_ENCHE));
  // The title is centred on row 12 by halving its length. The fills before and after it paint rows
  // 1 to 23 and row 24.
  std::string title = "Kardo"_cps + std::string(base::CANOATUAL) + " - " + std::string(base::RTRIM(app.s.config.NOMEAG));
  sc.write(12, int(40 - title.size() / 2), title, uint8_t(app.ui.colours().COR_TEL1));
  sc.fill({24, 0, 24, 79}, ' ', uint8_t(app.ui.colours().COR_MENS));
}

// A non-empty TERMINAL wins when it is a terminal number. An invalid one adds a note, and the
// argument then decides. An invalid argument leaves number empty. With neither source, 00 is set
// and ask is true. For example, TERMINAL "x" with argument "5" gives "05" plus the note.
TerminalChoice choose_terminal(const std::optional<std::string>& argument, const std::optional<std::string>& terminal_var) {
  TerminalChoice c;
  if (terminal_var && !terminal_var->empty()) {
    if (is_terminal_number(*terminal_var)) {
      c.number = two_digits(*terminal_var);
      return c;
    }
    c.note = "TERMINAL=" + *terminal_var + " ignorado (não é um número de terminal)"_cps;
  }
  if (argument) {
    if (!is_terminal_number(*argument)) return c;
    c.number = two_digits(*argument);
    return c;
  }
  c.number = "00";
  c.ask = true;
  return c;
}

std::string official_program_folder(const store::config::Record& config) {
  // A blank ROTAJAVA gives an empty folder; otherwise the value is trimmed and given a trailing
  // slash.
  return base::is_blank(config.ROTAJAVA) ? "" : with_slash(trimmed(config.ROTAJAVA));
}

bool on_network_drive(const std::string& folder) {
  struct statfs st{};
  // A folder that statfs cannot read counts as not on a network drive.
  if (::statfs(folder.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
      return true;
    default:
      return false;
  }
}

bool backup_due(const base::Date& today, const base::Date& last_backup, int* days) {
  // No last backup counts as 999 days. The count handed back is capped at 999, so a backup 1200
  // days ago reports 999.
  long n = last_backup.empty() ? 999 : long((today.days() - last_backup.days()).count());
  if (days) *days = int(std::min(n, 999L));
  // A backup is due only when today's year equals NANOATUAL, the month is below 5 and n is at
  // least 4. For example, a backup 6 days ago in such a month is due, with days set to 6.
  return today.year() == base::NANOATUAL && today.month() < 5 && n >= 4;
}

void fire_reminders(ui::Ui& ui, std::vector<Reminder>& list) {
  const long now = ui.clock().seconds_of_day();
  // Converts seconds since midnight to HHMM: 47100 seconds is 13 hours 5 minutes, which gives
  // 1305.
  const int hhmm = int(now / 3600) * 100 + int(now / 60 % 60);
  // i advances only when nothing is erased, so the element that moves into slot i is checked too.
  // Each due reminder fires once and is then removed.
  for (size_t i = 0; i < list.size();) {
    if (list[i].hhmm <= hhmm) {
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d", hhmm / 100, hhmm % 100);
      // The box shows the current time, not the reminder's own hhmm.
      ui.AVISOSN({"ATENÇÃO - "_cps + clock + " " + list[i].note}, base::BOX_ERROR);
      list.erase(list.begin() + long(i));
    } else {
      ++i;
    }
  }
}

// A data folder without the reference tables gets them from the tables shipped with the
// program, which is its own installer. A table that cannot be written is left to the opening
// that follows, which says so ("… não foi criado! Reveja a instalação!").
static void install_missing_reference_tables(ui::Ui& ui, store::Session& s) {
  // Nothing is done when no table is missing, or below, when no shipped reference folder is found.
  if (store::missing_reference_tables(s).empty()) return;
  const std::string source = reference_data_folder();
  if (source.empty()) return;
  ui.message_line("Instalando as tabelas de referência..."_cps);
  store::InstallReport report = store::install_reference_tables(s, source);
  if (report.installed.empty()) {
    ui.message_line("");
    return;
  }
  std::string names;
  for (const std::string& n : report.installed) names += (names.empty() ? "" : ", ") + n;
  // The list is cut to 80 characters to fit the message line.
  ui.message_line(("Tabelas de referência instaladas: "_cps + names).substr(0, 80));
}

void draw_main_screen(App& app) {
  draw_background(app);
  choose_from_menu(app, -1);
}

void open_declaration(App& app) {
  decl::ScreenContext c{app.ui, app.s, {}, entry::GIRO};
  decl::DECLARA(c, 11);
  // The background is redrawn when the declaration screens return.
  draw_background(app);
}

void check_declaration(App& app) {
  decl::ScreenContext c{app.ui, app.s, {}, entry::GIRO};
  decl::DECLARA(c, 13);
  draw_background(app);
}

bool ROTSAIDA(App& app, int option) {
  // Only option 91 asks for confirmation; any other option leaves at once.
  if (option == 91 && app.ui.AVISOSN({"Confirma saída do programa?"_cps}, base::BOX_YES_NO, "Saida do Programa") != "S")
    return false;
  // The configuration is stored before every file is closed.
  store::store_config(app.s);
  app.s.close_all();
  app.ui.screen().clear();
  // leaving ends main_loop after its current turn.
  app.leaving = true;
  return true;
}

int run_program(ui::Ui& ui, store::Session& s, const StartArgs& args) {
  ui.windows().define_start_windows();
  ui.caption = "Kardo"_cps + std::string(base::CANOATUAL) + " - Trel Informatica";
  ui.screen().clear();

  // The terminal number.
  std::optional<std::string> argument;
  if (!args.args.empty()) argument = args.args[0];
  TerminalChoice tc = choose_terminal(argument, args.env("TERMINAL"));
  if (!tc.number) {
    // choose_terminal leaves number empty only when an argument was given that is not a terminal
    // number, so argument holds a value here.
    ui.AVISOSN({"Número de terminal inválido: "_cps + *argument, "Use um ou dois dígitos."_cps}, base::BOX_ERROR);
    return 1;
  }

  // The data folder.
  std::string data = args.current_folder;
  // The data-folder variable replaces the current folder only when it names an existing folder.
  std::string dir = args.env(std::string(base::DATA_FOLDER_VARIABLE)).value_or("");
  if (!dir.empty()) {
    if (is_folder(dir))
      data = dir;
    else
      ui.AVISOSN({"<Dir> "_cps + dir + "não encontrado. Assumindo o padrão!"_cps}, base::BOX_INFO);
  }
  {
    std::error_code ec;
    // The data folder is stored without a trailing slash; ARQDEF gets it back with one.
    data = without_slash(std::filesystem::absolute(data, ec).lexically_normal().string());
  }
  s.folders.ARQDEF = with_slash(data);
  s.home = args.env("HOME").value_or("");
  s.startup_folder = dir;
  s.default_printer = args.env("PRINTER").value_or("");
  if (!tc.note.empty()) ui.message_line(tc.note);
  if (tc.ask) {
    // Only a terminal still to be asked for is prompted, and only on a network drive; a local
    // folder keeps 00. args.is_network_folder, when set, replaces the statfs check.
    bool network = args.is_network_folder ? args.is_network_folder(data) : on_network_drive(data);
    if (network) tc.number = ask_terminal(ui, args.env);
  }
  s.NUSU = *tc.number;

  // The terminal's mark first: a second copy on this number stops before touching anything.
  if (base::Status mark = store::take_terminal_mark(s); !mark) {
    // LOCKED means another copy holds this terminal's mark; any other failure is explained with
    // its status.
    if (mark.code() == base::Code::LOCKED)
      ui.AVISOSN({"O programa Kardo"_cps + std::string(base::CANOATUAL) + " no terminal " + s.NUSU + " está em uso"_cps},
                 base::BOX_ERROR);
    else
      ui.AVISOSN(base::explain("Não foi possível abrir a lista de pastas do terminal."_cps, mark), base::BOX_ERROR);
    return 1;
  }

  // The colours load only when the cores record loads; otherwise the defaults stay.
  if (base::Status c = store::load_cores(s); c) load_colours(ui.colours(), s.cores);
  if (!store::CONFIGURA(s)) return 1;
  // A blank NOMEAG gets a name built from the terminal number, padded to 22.
  if (base::is_blank(s.config.NOMEAG)) s.config.NOMEAG = base::PADR("USUARIO DO TERMINAL " + s.NUSU, 22);

  App app{ui, s, false, 0, 1, false, {}, {}, {}};
  app.open_declaration = open_declaration;
  draw_background(app);
  if (!store::load_define(s)) {
    ui.AVISOSN({"Arquivo DEFINE não pode ser aberto"_cps}, base::BOX_ERROR);
    return 1;
  }
  // The version check runs unless VER_ATUAL, trimmed and uppercased, is "N".
  if (base::UPPER(base::ALLTRIM(s.define.VER_ATUAL)) != "N") {
    ui::ScreenOperator op(ui);
    std::optional<VersionServer> server = VersionServer::of_installation(s, args.env);
    // LEAVE_TO_UPDATE closes every file and ends start-up with 0.
    if (server && check_version(s, op, *server, false) == VersionOutcome::LEAVE_TO_UPDATE) {
      s.close_all();
      return 0;
    }
  }

  // ROTADOANO is resolved against ARQDEF. When that folder is missing, the operator may adopt the
  // data folder, which is then stored back as ROTADOANO.
  std::string declarations = store::folder_in_use(s.folders.ARQDEF, s.config.ROTADOANO);
  if (!is_folder(declarations)) {
    base::Box q;
    q.lines = {"A Pasta "_cps + declarations + " não foi encontrada!"_cps};
    q.mode = base::BOX_BUTTONS;
    q.buttons = {"Sim - Assume: "_cps + without_slash(data), "Não - Sai do programa!"_cps};
    if (ui.AVISOSN(q) != "1") {
      s.close_all();
      return 1;
    }
    declarations = without_slash(data);
    s.config.ROTADOANO = base::PADR(store::stored_folder(s.folders.ARQDEF, declarations), 80);
    store::store_config(s);
  }
  std::string work = store::folder_in_use(s.folders.ARQDEF, s.config.dirtrab);
  // A missing work folder falls back to the declarations folder, and that fallback is not stored.
  if (!is_folder(work)) work = declarations;
  s.folders.LOCARQ = with_slash(declarations);
  s.folders.LOCTRAB = with_slash(work);
  s.folders.DIRORIG = s.folders.LOCARQ;
  s.folders.LOCIRPF = official_program_folder(s.config);

  // A save that a crash interrupted is completed before anything reads the declarations.
  if (base::Status r = decl::recover_interrupted_save(s); !r)
    ui.AVISOSN(base::explain("Não foi possível completar a gravação interrompida."_cps, r), base::BOX_ERROR);
  // So is a CPF change of the current folder.
  if (base::Status r = check::complete_cpf_change(s); !r)
    ui.AVISOSN(base::explain("Não foi possível completar a troca de CPF interrompida."_cps, r), base::BOX_ERROR);
  // And a restore into it that had begun to replace its tables.
  if (base::Status r = backup::complete_restores(s, s.folders.LOCARQ); !r)
    ui.AVISOSN(base::explain("Não foi possível completar a recuperação do backup interrompida."_cps, r), base::BOX_ERROR);
  // And a deletion or a recovery of the current folder left half done.
  if (base::Status r = decl::settle_deletions(s); !r)
    ui.AVISOSN(base::explain("Não foi possível completar a exclusão interrompida."_cps, r), base::BOX_ERROR);
  // Every file but the terminal's mark is closed here, after the recovery steps and before the
  // printer list loads.
  store::close_all_but_mark(s);

  store::load_listaimp(s);
  install_missing_reference_tables(ui, s);

  if (base::Status b = store::global_bundle(s); !b) {
    // LOCKED is reported as another copy in use only when this process does not hold the
    // terminal's mark; otherwise the status is explained.
    if (b.code() == base::Code::LOCKED && !store::holds_terminal_mark(s))
      ui.AVISOSN({"O programa Kardo"_cps + std::string(base::CANOATUAL) + " no terminal " + s.NUSU + " está em uso"_cps},
                 base::BOX_ERROR);
    else
      ui.AVISOSN(base::explain("As tabelas gerais não puderam ser abertas."_cps, b), base::BOX_ERROR);
    s.close_all();
    return 1;
  }
  store::select_folder_row(s);
  agenda::ENCHEAG(s, s.config.NOMEAG);
  // Files are closed again after the folder row and the agenda are loaded, before the layouts are
  // checked.
  store::close_all_but_mark(s);
  store::check_layouts(s);
  backup_reminder(app);
  // Draws the bar before the loop's first wait.
  choose_from_menu(app, -1);
  main_loop(app);
  return 0;
}

}  // namespace kardo::shell
