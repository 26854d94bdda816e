/*
 * Runs the backup menu's commands from the screen. BACKUP_MENU picks, by the command and its
 * sub-options a and b, either the folder dialog TRANOME or the drive prompt ask_root, then hands
 * the chosen folders to the backup engine together with options that report each item on the
 * message line. ask_root sets s.config.XDRIVE and keeps each drive's root folder in KARDO.CFG,
 * while TRANOME leaves the backup folder in ROTABACK. Commands 74 (sub-option other than 2), 75
 * and 76 call global_bundle after restoring, and the config record is stored only at the end of
 * BACKUP_MENU.
 */
#include "screens/backup/backup_menu.h"

#include "backup/backup.h"
#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/folders.h"
#include "browse/lists.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::backup {

using namespace base::literals;
namespace k = term::key;
using base::Status;

namespace {

using base::trimmed;

// The title passed to make_folder when a missing destination has to be created.
std::string kardo_year() { return " Kardo" + std::string(base::CANOATUAL); }

// "Informe a letra do Drive" and the root folder it stands for (asked and kept in KARDO.CFG the
// first time the letter is used); "" when the operator gave up. A blank letter means "A" and
// cancels, as the letter field always did.
std::string ask_root(ui::Ui& ui, store::Session& s, const std::string& hint) {
  base::Mens m;
  m.mode = 4;
  m.text = "Informe a letra do Drive";
  m.value = " ";
  m.input_width = 1;
  m.mask = "@!";
  m.hint = hint;
  // Trimmed and uppercased, so blank input comes back empty.
  const std::string letter = base::UPPER(trimmed(ui.MENS(m)));
  if (letter.empty()) {
    s.config.XDRIVE = "A";
    return "";
  }
  // Anything but a letter gives up and leaves XDRIVE as it was.
  if (letter[0] < 'A' || letter[0] > 'Z') return "";
  s.config.XDRIVE = letter.substr(0, 1);
  // A letter whose root is already known returns at once, without asking for the folder.
  if (auto root = drive_root(s, s.config.XDRIVE)) return *root;
  base::Mens r;
  r.mode = 4;
  r.text = "Pasta do drive " + s.config.XDRIVE + ":";
  r.value = std::string(80, ' ');
  r.input_width = 80;
  r.mask = "@S60";
  const std::string root = store::without_slash(trimmed(ui.MENS(r)));
  if (root.empty()) return "";
  // A failed write is only warned about: the root is still returned, so this run goes on with it
  // and the folder is asked again next time.
  if (Status st = store_drive_root(s, s.config.XDRIVE, root); !st)
    ui.AVISOSN({"Não foi possível gravar o drive em KARDO.CFG"_cps, st.message()}, base::BOX_ERROR);
  return root;
}

// Asking the operator's questions, each table or folder done told on the message line.
Options screen_options(ui::Ui& ui) {
  Options o;
  o.ask = true;
  o.report = [&ui](const Item& it) {
    // Indexed by it.kind, so the kinds must run from 0 to 5 in this order.
    static const char* const kDone[] = {"copiado", "recuperado", "compactado", "descompactado", "saltado", "falhou"};
    ui.message_line(it.name + " " + kDone[it.kind]);
  };
  return o;
}

}  // namespace

bool TRANOME(ui::Ui& ui, store::Session& s, int mode, bool archiving, std::string& origin, std::string& destination) {
  const bool making = mode == MAKE_KARDO || mode == MAKE_RECEITA;
  const std::string back = store::without_slash(trimmed(s.config.ROTABACK));
  const std::string kardo = store::without_slash(s.folders.LOCARQ), receita = receita_folder(s);
  // Making reads from the data or the official program's folder and writes to ROTABACK, and
  // restoring goes the other way. For example, RESTORE_RECEITA gives origin ROTABACK and
  // destination receita_folder.
  origin = mode == MAKE_KARDO ? kardo : mode == MAKE_RECEITA ? receita : back;
  destination = making ? back : mode == RESTORE_KARDO ? kardo : receita;
  ui::Dialog dlg(ui, {8, 0, 14, 79}, making ? "Faz o Backup" : "Recupera o Backup");
  term::Rect in = dlg.inside();
  ui.screen().write_chars(in.top, in.left + 1, "Pasta de origem:");
  ui.screen().write_chars(in.top + 2, in.left + 1, "Pasta de destino:");
  std::vector<ui::Field> f{ui::Field::Text(in.top + 1, in.left + 1, base::PADR(origin, 80), 80, "@KS76"),
                           ui::Field::Text(in.top + 3, in.left + 1, base::PADR(destination, 80), 80, "@KS76")};
  for (ui::Field& field : f)
    field.valid = [&ui](ui::Field& v) {
      // Always true, so a blank field is accepted here; the loop below asks the whole dialog again
      // instead.
      if (base::is_blank(v.text)) ui.AVISOSN({"Informe a pasta solicitada!"});  // a warning, not a refusal
      return true;
    };
  ui::Reader::Options ro;
  browse::LookupState lookup;
  // F1 fills the current field with the folder of the chosen DIRETOR. Other keys return false and
  // are left to the reader.
  ro.on_key = [&](int key, ui::Reader& r) {
    if (key != k::F1) return false;
    auto chosen = browse::GERAL3(ui, s, lookup);
    if (chosen && chosen->count("DIRETOR")) {
      r.field().text = base::PADR(store::folder_in_use(s.folders.ARQDEF, trimmed((*chosen)["DIRETOR"])), 80);
      r.reload();
    }
    return true;
  };
  for (;;) {
    ui::Reader r(ui, f, ro);
    if (r.run() == k::ESC) return false;
    origin = store::without_slash(trimmed(f[0].text));
    destination = store::without_slash(trimmed(f[1].text));
    if (origin.empty() || destination.empty()) continue;
    // An archiving run may write its compressed file into the folder it reads, so equal folders
    // are refused only when copying.
    if (!archiving && origin == destination) {
      ui.AVISOSN({"ATENÇÃO! As Pastas não podem ser iguais"_cps}, base::BOX_ERROR);
      continue;
    }
    if (!store::is_folder(origin)) {
      ui.AVISOSN({"Pasta de  origem " + origin + " inexistente !!"}, base::BOX_ERROR);
      continue;
    }
    // Destinations of three characters or fewer are never created; a refused creation asks again.
    if (destination.size() > 3 && !browse::make_folder(ui, destination, kardo_year())) continue;
    break;
  }
  // Padded to 80 to match the dialog's field width, and always the backup side of the pair.
  s.config.ROTABACK = base::PADR(making ? destination : origin, 80);
  return true;
}

void BACKUP_MENU(ui::Ui& ui, store::Session& s, int command, int a, int b) {
  std::string origin, destination;
  // The report lambda holds ui by reference, so these options are only valid during this call.
  const Options o = screen_options(ui);
  switch (command) {
    case 71:
      // Sub-option 2 works on the official program's folder; b == 2 copies every folder under one
      // drive root.
      if (a == 2) {
        if (TRANOME(ui, s, MAKE_RECEITA, false, origin, destination)) COPI_RECEITA(s, origin, destination, o);
      } else if (b == 2) {
        const std::string root = ask_root(ui, s, "Copia de todas Pastas");
        if (!root.empty()) copy_all_folders(s, root, o);
      } else {
        ui.AVISOSN({"Essa opção faz uma cópia direta dos dados"_cps, "Somente de uma pasta escolhida."_cps});
        if (TRANOME(ui, s, MAKE_KARDO, false, origin, destination)) FAZ_COPIA(s, origin, destination, o);
      }
      break;
    case 72: {
      const std::string root = ask_root(ui, s, "Backup Compactado das pastas");
      if (!root.empty()) BKAUTOMA(s, root, o);
      break;
    }
    case 73:
      if (TRANOME(ui, s, a == 2 ? MAKE_RECEITA : MAKE_KARDO, true, origin, destination))
        BKMANUAL(s, a == 2 ? Data::RECEITA : Data::KARDO, origin, destination, o);
      break;
    case 74:
      if (a == 2) {
        if (TRANOME(ui, s, RESTORE_RECEITA, false, origin, destination)) COPI_RECEITA(s, origin, destination, o);
        break;
      }
      // Any answer but "S", Cancel included, leaves without restoring.
      if (ui.AVISOSN({"Atenção! Recuperar uma cópia significa copiar TODOS os CPF"_cps,
                      "contidos na pasta de origem sobre a pasta destino. "_cps,
                      "Se a intenção é copiar apenas alguns CPFs feito em outro local"_cps,
                      "deve ser usada em Opção / Transfere declaração. Continua?"_cps},
                     base::BOX_YES_NO) != "S")
        break;
      if (TRANOME(ui, s, RESTORE_KARDO, false, origin, destination)) {
        TRAZ_COPIA(s, origin, destination, o);
        store::global_bundle(s);
      }
      break;
    case 75: {
      const std::string root = ask_root(ui, s, "");
      if (!root.empty()) {
        VOAUTOMA(s, root, o);
        store::global_bundle(s);
      }
      break;
    }
    case 76:
      if (TRANOME(ui, s, a == 2 ? RESTORE_RECEITA : RESTORE_KARDO, false, origin, destination)) {
        VOMANUAL(s, a == 2 ? Data::RECEITA : Data::KARDO, origin, destination, o);
        store::global_bundle(s);
      }
      break;
    case 77: {
      // PROCESSA "S" stands for 32 bits here; a Yes flips it between "S" and "N".
      const bool bits32 = base::RTRIM(s.define.PROCESSA) == "S";
      if (ui.AVISOSN({"O programa para compactar esta configurado para ser ",
                      std::string("usado em processador de ") + (bits32 ? "32" : "64") + " bits. Troca para " + (bits32 ? "64" : "32") +
                          " bits?"},
                     base::BOX_YES_NO) == "S")
        store::update_define(s, [&](store::define::Record& d) { d.PROCESSA = bits32 ? "N" : "S"; });
      break;
    }
    default: break;
  }
  // Clears the last item name written by the report.
  ui.message_line("");
  // Only these commands with sub-option 1 store the config, so an XDRIVE set by ask_root in
  // commands 72 or 75 stays unsaved here.
  if ((command == 71 || command == 73 || command == 74) && a == 1) store::store_config(s);
}

}  // namespace kardo::backup
