/*
 * Runs batch mode. run_batch parses the arguments after --batch into BatchOptions and looks the
 * command up in the registry that batch_commands builds once. It then checks the data and
 * declaration folders and builds a session over a BatchOperator, which prints boxes and messages
 * and answers questions itself. The session's folders come from the options, the environment and
 * the terminal's CONFIG record. The terminal's mark is taken and recovery runs before the command,
 * whose return value becomes the exit status. failure_line turns a status explanation into one
 * UTF-8 line for standard error.
 */
#include "shell/batch.h"

#include "shell/batch_backup.h"
#include "shell/batch_check.h"
#include "shell/batch_transfer.h"
#include "shell/batch_cashbook.h"
#include "shell/batch_darf.h"
#include "shell/batch_decl.h"
#include "shell/batch_export.h"
#include "shell/batch_import.h"
#include "shell/batch_letter.h"
#include "shell/batch_print.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "base/year.h"
#include "shell/batch_init.h"
#include "shell/batch_agenda.h"
#include "shell/batch_cep.h"
#include "shell/batch_files.h"
#include "shell/batch_mail.h"
#include "shell/batch_slips.h"
#include "store/files.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::shell {

using namespace base::literals;

namespace {

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// Options that take no value.
const std::set<std::string> kFlags = {"copy", "rural-only", "no-printer", "marked", "all", "all-folders", "receita", "properties-only", "pending", "remind"};
// Commands whose first word is a subcommand (`import dec`, `slips generate`), and those taking
// plain words after it (`letter show NAME`).
const std::set<std::string> kSubcommands = {"import", "backup", "letter", "cashbook", "slips", "files", "mail", "agenda"};
const std::set<std::string> kPositional = {"letter"};

// A terminal number is one or two digits, and two_digits pads a single digit, so "7" becomes "07".
bool is_terminal_number(std::string_view s) { return !s.empty() && s.size() <= 2 && base::all_digits(s); }

std::string two_digits(std::string_view s) { return s.size() == 1 ? "0" + std::string(s) : std::string(s); }

using store::is_folder;
using store::with_slash;

// The session's folders and the defaults of new settings records, from the options, the
// environment and the terminal's CONFIG record when it has one.
void set_up_session(store::Session& s, const BatchOptions& o, const Getenv& env) {
  s.NUSU = o.terminal;
  s.wait_limit = std::chrono::seconds(o.wait_seconds);
  s.home = env("HOME").value_or("");
  s.startup_folder = env(std::string(base::DATA_FOLDER_VARIABLE)).value_or("");
  s.default_printer = env("PRINTER").value_or("");
  std::error_code ec;
  // The data folder is made absolute and normalised without a trailing slash; ARQDEF gets it with
  // one, before the CONFIG record is looked up.
  const std::string data = store::without_slash(std::filesystem::absolute(o.data_folder, ec).lexically_normal().string());
  s.folders.ARQDEF = with_slash(data);
  std::optional<store::config::Record> config = store::find_config(s);
  std::string declarations = o.folder ? *o.folder : "";
  // The declaration folder is --folder when given, else the record's ROTADOANO resolved against
  // the data folder. Any result that is_folder rejects falls back to the data folder.
  if (declarations.empty() && config) declarations = store::folder_in_use(s.folders.ARQDEF, config->ROTADOANO);
  if (!is_folder(declarations)) declarations = data;
  std::string work = config ? store::folder_in_use(s.folders.ARQDEF, config->dirtrab) : data;
  // The work folder is the record's dirtrab, or the data folder when there is no record. If that
  // is not a folder, it falls back to the declaration folder, not to the data folder.
  if (!is_folder(work)) work = declarations;
  s.folders.LOCARQ = with_slash(declarations);
  s.folders.LOCTRAB = with_slash(work);
  s.folders.DIRORIG = s.folders.LOCARQ;
}

void print_commands(std::ostream& err) {
  err << "commands:";
  if (batch_commands().empty()) err << " (none in this build)";
  err << "\n";
  for (const BatchCommand& c : batch_commands()) err << "  " << c.name << " " << c.usage << "\n";
}

}  // namespace

// Each explained line is trimmed, blank lines are dropped, and the rest are joined with single
// spaces. A newline left inside a line also becomes a space, and the whole text is converted from
// code page 850 to UTF-8 at the end. For example, {"Falha.", "", " Tabela X "} becomes "Falha.
// Tabela X".
std::string failure_line(std::string_view headline, const base::Status& st) {
  std::string text;
  for (const std::string& l : base::explain(headline, st)) {
    std::string_view part = base::ALLTRIM(l);
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  for (char& c : text)
    if (c == '\n') c = ' ';
  return utf8(text);
}

std::optional<BatchOptions> parse_batch_arguments(const std::vector<std::string>& args, const Getenv& env,
                                                  const std::string& current_folder, std::ostream& err) {
  BatchOptions o;
  // The first argument must be the command. An empty list, or one that starts with an option,
  // prints the error and the command list.
  if (args.empty() || args[0].starts_with("--")) {
    err << "kardo --batch: a command is needed\n";
    print_commands(err);
    return std::nullopt;
  }
  o.command = args[0];
  std::optional<std::string> data = env(std::string(base::DATA_FOLDER_VARIABLE));
  // The data folder comes from the variable when it is set and not empty, else from the current
  // folder; a later --data replaces it.
  o.data_folder = data && !data->empty() ? *data : current_folder;
  // TERMINAL counts only when it is one or two digits. Otherwise the terminal stays "00" unless
  // --terminal is given.
  if (auto t = env("TERMINAL"); t && is_terminal_number(*t)) o.terminal = two_digits(*t);

  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the word right after a command listed in kSubcommands is taken as its subcommand, so
    // `import dec` sets subcommand "dec". For any other command that word is unexpected.
    if (i == 1 && kSubcommands.count(o.command) && !a.starts_with("--")) {
      o.subcommand = a;
      continue;
    }
    // Plain words from index 2 on are kept only for kPositional commands: `letter show NAME` gives
    // subcommand "show" and arguments {"NAME"}.
    if (i > 1 && kPositional.count(o.command) && !a.starts_with("--")) {
      o.arguments.push_back(a);
      continue;
    }
    // "--" alone is rejected, as is any word that is not an option.
    if (!a.starts_with("--") || a.size() < 3) {
      err << "kardo --batch: unexpected argument '" << a << "'\n";
      return std::nullopt;
    }
    std::string name = a.substr(2);
    std::string value;
    // A value is given as --name=value, or as "yes" for a flag, or else as the next argument when
    // it does not start with "--". So `--cpf 123` consumes both words, while `--copy x` leaves x
    // to be checked as an argument of its own.
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (kFlags.count(name)) {
      value = "yes";  // a flag never takes the next argument: --copy, --all, --no-printer …
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      value = args[++i];
    } else {
      err << "kardo --batch: option --" << name << " needs a value\n";
      return std::nullopt;
    }
    // The four general options fill their fields, and the last one given wins. Any other option
    // goes into extra, where the last value wins, and into repeated, which keeps every value in
    // order.
    if (name == "data") {
      o.data_folder = value;
    } else if (name == "folder") {
      o.folder = value;
    } else if (name == "terminal") {
      if (!is_terminal_number(value)) {
        err << "kardo --batch: --terminal takes one or two digits\n";
        return std::nullopt;
      }
      o.terminal = two_digits(value);
    } else if (name == "wait") {
      // At most six digits, so atoi stays well inside int.
      if (!base::all_digits(value) || value.size() > 6) {
        err << "kardo --batch: --wait takes a number of seconds\n";
        return std::nullopt;
      }
      o.wait_seconds = std::atoi(value.c_str());
    } else {
      o.extra[name] = value;
      o.repeated[name].push_back(value);
    }
  }
  return o;
}

// Error boxes go to standard error and all others to standard output, with their lines trimmed and
// joined by spaces. A question takes the box's batch_answer when it has one. Otherwise it takes
// "N" for yes/no and sim/não/fim boxes, "I" for yes/no/cancel boxes and "0" for the rest. A plain
// box answers "N"; any other box that is not a question answers empty.
std::string BatchOperator::AVISOSN(const base::Box& box) {
  std::ostream& to = box.mode == base::BOX_ERROR ? err_ : out_;
  std::string text;
  for (size_t i = 0; i < box.lines.size(); ++i) text += (i ? " " : "") + std::string(base::ALLTRIM(box.lines[i]));
  std::string answer;
  if (box.is_question()) {
    answer = box.batch_answer;
    if (answer.empty()) {
      if (box.mode == base::BOX_YES_NO || box.mode == base::BOX_SIM_NAO_FIM) answer = "N";
      else if (box.mode == base::BOX_YES_NO_CANCEL) answer = "I";
      else answer = "0";
    }
    to << "? " << utf8(text) << " -> " << utf8(answer) << "\n";
  } else {
    to << (box.mode == base::BOX_ERROR ? "error: " : "") << utf8(text) << "\n";
    if (box.mode == base::BOX_PLAIN) answer = "N";
  }
  return answer;
}

std::string BatchOperator::MENS(const base::Mens& m) {
  // Kind 1 is printed, kind 2 is answered with the last of its letters, and any other kind returns
  // its current value unchanged.
  switch (m.kind()) {
    case 0:
    case 3:
      return "";  // message line and progress windows are not printed
    case 1:
      out_ << utf8(base::ALLTRIM(m.text)) << "\n";
      return "";
    case 2: {
      // For example, letters "SN" answer "N"; with no letters the answer is empty.
      std::string answer = m.letters.empty() ? "" : m.letters.substr(m.letters.size() - 1);
      out_ << "? " << utf8(base::ALLTRIM(m.text)) << " -> " << utf8(answer) << "\n";
      return answer;
    }
    default:
      out_ << "? " << utf8(base::ALLTRIM(m.text)) << " -> (" << utf8(m.value) << ")\n";
      return m.value;  // an input keeps its value
  }
}

const std::vector<BatchCommand>& batch_commands() {
  // The list is built once on the first call. Its order is the order print_commands shows, with
  // init first, and the order run_batch searches.
  static const std::vector<BatchCommand> commands = [] {
    std::vector<BatchCommand> all = {
        {"init", "--data DIR [--folder DIR] [--tables DIR]", run_init},
    };
    for (BatchCommand& c : declaration_commands()) all.push_back(std::move(c));
    for (BatchCommand& c : darf_commands()) all.push_back(std::move(c));
    all.push_back(export_command());
    for (BatchCommand& c : check_commands()) all.push_back(std::move(c));
    all.push_back(transfer_command());
    all.push_back(import_command());
    all.push_back(print_command());
    all.push_back(backup_command());
    all.push_back(letter_command());
    all.push_back(cashbook_command());
    all.push_back(slips_command());
    all.push_back(files_command());
    all.push_back(cep_command());
    all.push_back(mail_command());
    all.push_back(agenda_command());
    return all;
  }();
  return commands;
}

int run_batch(const std::vector<std::string>& args, const Getenv& env, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  // If the current folder cannot be read, ec keeps it from throwing and cwd is left empty.
  std::string cwd = std::filesystem::current_path(ec).string();
  std::optional<BatchOptions> options = parse_batch_arguments(args, env, cwd, err);
  if (!options) return BATCH_CANNOT_RUN;
  const BatchCommand* command = nullptr;
  for (const BatchCommand& c : batch_commands())
    if (options->command == c.name) command = &c;
  if (!command) {
    err << "kardo --batch: unknown command '" << options->command << "'\n";
    print_commands(err);
    return BATCH_CANNOT_RUN;
  }
  // `init` makes the data folder it is given.
  if (command->name == std::string("init") && !std::filesystem::exists(options->data_folder, ec) &&
      !std::filesystem::create_directories(options->data_folder, ec)) {
    err << "kardo --batch: data folder " << options->data_folder << " cannot be created: " << ec.message() << "\n";
    return BATCH_CANNOT_RUN;
  }
  // Every other command needs a data folder that already exists.
  if (!std::filesystem::is_directory(options->data_folder, ec)) {
    err << "kardo --batch: data folder " << options->data_folder << " not found\n";
    return BATCH_CANNOT_RUN;
  }
  if (options->folder && !is_folder(*options->folder)) {
    err << "kardo --batch: declaration folder " << *options->folder << " not found\n";
    return BATCH_CANNOT_RUN;
  }
  base::SystemClock clock;
  BatchOperator op(out, err, clock);
  store::Session session(op, xbase::Env::posix());
  set_up_session(session, *options, env);
  // The mark is taken before recovery and the command run. LOCKED means another run holds this
  // terminal number and prints the "em uso" line; any other failure is explained through
  // failure_line. Both end with exit 2.
  if (base::Status mark = store::take_terminal_mark(session); !mark) {
    if (mark.code() == base::Code::LOCKED)
      err << utf8("O programa Kardo"_cp) << base::CANOATUAL << " no terminal " << session.NUSU
          << utf8(" está em uso"_cp) << "\n";
    else
      err << "kardo --batch: " << failure_line("Não foi possível abrir a lista de pastas do terminal."_cp, mark) << "\n";
    return BATCH_CANNOT_RUN;
  }
  BatchContext ctx{*options, op, clock, out, err, session};
  // Recovery runs before every command, init included. A result other than BATCH_OK becomes the
  // exit status, and the command is not run.
  if (int rc = recover_before_batch(ctx); rc != BATCH_OK) return rc;
  return command->run(ctx);
}

}  // namespace kardo::shell
