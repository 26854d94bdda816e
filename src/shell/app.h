// The interactive program: start-up from the program's arguments and environment to the main
// menu, the main loop, the agenda reminders and leaving (ROTSAIDA). Everything runs over a
// ui::Ui and a store::Session, so the whole start-up runs headless in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screens/agenda/agenda_screens.h"
#include "screens/comms/mail_menu.h"
#include "shell/batch.h"
#include "store/session.h"
#include "ui/ui.h"

namespace kardo::shell {

// What start-up reads from outside the program.
struct StartArgs {
  std::vector<std::string> args;  // the arguments after the program name
  Getenv env;
  std::string current_folder;
  // Whether a folder lies on a network drive; empty: the mount type of the folder (statfs).
  std::function<bool(const std::string&)> is_network_folder;
};

// The terminal number from the argument and the TERMINAL variable, which replaces the argument
// when it is one or two digits; any other TERMINAL value (desktop terminals set it to a
// program name) is ignored and `note` says so. nullopt when the argument is not one or two
// digits. `asked` tells the caller to ask the number (no argument, no usable TERMINAL).
struct TerminalChoice {
  std::optional<std::string> number;  // two digits
  bool ask = false;
  std::string note;
};
TerminalChoice choose_terminal(const std::optional<std::string>& argument, const std::optional<std::string>& terminal_var);

// Whether the folder is on a network file system (NFS, SMB/CIFS, FUSE mounts).
bool on_network_drive(const std::string& folder);

// LOCIRPF: the official program's folder named in the terminal's settings (ROTAJAVA), trimmed,
// ending with a slash; empty when ROTAJAVA is blank (nothing is sent).
std::string official_program_folder(const store::config::Record& config);

// The backup reminder: whether to ask, given today and the last backup date.
bool backup_due(const base::Date& today, const base::Date& last_backup, int* days = nullptr);

using Reminder = store::Reminder;
// Shows every reminder whose minute has come (a minute late included: the list is looked at
// after each key and on the timer tick) and removes it from the list.
void fire_reminders(ui::Ui& ui, std::vector<Reminder>& list);

// The running program's state besides the session.
struct App {
  ui::Ui& ui;
  store::Session& s;
  bool LESTOUNADECL = false;
  int OPCAO_1 = 0;
  int NPOSMENU = 1;
  bool leaving = false;
  // Opening a declaration (command 11 and Alt I); replaced by the declaration screens.
  std::function<void(App&)> open_declaration;
  // The agenda's selected day and the calendar's reference day, kept for the whole run.
  agenda::AgendaDays agenda_days = {};
  // The e-mail "Prepara o Email" filled, for "Envia o Email".
  comms::MailDraft mail = {};
};

// Draws the main background screen and the menu bar.
void draw_main_screen(App& app);
// Draws the background alone: the fill, the title with the current operator, the message line.
void draw_background(App& app);

// Command 11 and Alt I: the taxpayer selection and the open declaration.
void open_declaration(App& app);
// The main menu's "Conferência" (13): the taxpayer selection, then the check of the chosen one.
void check_declaration(App& app);

// ROTSAIDA: option 91 asks "Confirma saída do programa?"; false when the operator said No.
// Stores the terminal's CONFIG fields and closes every table.
bool ROTSAIDA(App& app, int option);

// Runs start-up and the main loop until the program ends; the exit status (0, or 1 when
// start-up ended the program).
int run_program(ui::Ui& ui, store::Session& s, const StartArgs& args);

}  // namespace kardo::shell
