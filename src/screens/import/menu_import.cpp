/*
 * Runs the import menu: import_command shows the two submenus built by import_menu and dispatches
 * each chosen command, sending the official-program options to import_files, the two conversions
 * to their own screens and the remaining commands to plain_import_menu. import_files takes the
 * folders from PEGAOSDIR, scans the origin with LEIA_DISCO, lets the operator mark taxpayers in
 * the selection grid and hands the marked ones to FAZCONV_files, counting each outcome its
 * callback reports. PEGAOSDIR and proposed_origin share the rule of uses_dirprov, so the origin
 * proposed for an option is read from and saved back to the same setting, DIRPROV or ROTAREANT.
 */
#include "screens/import/menu_import.h"

#include "screens/import/menu_import_plain.h"

#include <filesystem>
#include <optional>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/progress.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/select.h"
#include "import/import.h"
#include "screens/import/menu_convert.h"
#include "screens/import/selection_list.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "ui/field.h"
#include "ui/screen_operator.h"

namespace kardo::import {

using namespace base::literals;
namespace k = term::key;
using base::Status;

namespace {

// Command of the last item of both submenus; import_command leaves its loop on it as on 0.
constexpr int kLeave = 99;

// Two digits with a leading zero kept: 2024 gives "2" and "4", so "24"; 2005 gives "05".
std::string year2(int y) { return std::to_string(y % 100 / 10) + std::to_string(y % 10); }

// Options whose proposed and saved origin is DIRPROV; every other option, 0 included, uses
// ROTAREANT.
bool uses_dirprov(int option) { return option == 2 || option == 4 || option == 5 || option == 8; }

// PEGAOSDIR: the origin (80 characters shown in 73) and the destination (the current folder).
// False when the operator gave up.
bool PEGAOSDIR(ui::Ui& ui, store::Session& s, int option, std::string& origin, std::string& destination) {
  ui::Dialog dlg(ui, {8, 0, 14, 79}, "Importacao de dados ");
  term::Rect in = dlg.inside();
  ui.screen().write_chars(in.top, in.left + 1, "Pasta de origem:");
  ui.screen().write_chars(in.top + 2, in.left + 1, "Pasta de destino:");
  std::vector<ui::Field> f{
      ui::Field::Text(in.top + 1, in.left + 1, base::PADR(proposed_origin(s, option), 80), 80, "@KS73"),
      ui::Field::Text(in.top + 3, in.left + 1, base::PADR(store::without_slash(s.folders.LOCARQ), 80), 80, "@KS73")};
  for (;;) {
    ui::Reader r(ui, f);
    if (r.run() == k::ESC) return false;
    origin = std::string(base::ALLTRIM(f[0].text));
    destination = std::string(base::ALLTRIM(f[1].text));
    // The loop ends only on a non-empty origin that is an existing folder; a wrong one shows a
    // notice and then asks, and any answer but "S" gives up.
    if (!origin.empty() && store::is_folder(origin)) break;
    ui.AVISOSN({"Drive e/ou Pasta de Origem inexistente !!"});
    if (ui.AVISOSN({"Continua procurando?"}, base::BOX_YES_NO) != "S") return false;
  }
  // An emptied destination falls back to the current folder; a missing one is created with its
  // parents, and a failure shows the system's reason.
  if (destination.empty()) destination = store::without_slash(s.folders.LOCARQ);
  std::error_code ec;
  if (!store::is_folder(destination) && !std::filesystem::create_directories(destination, ec)) {
    ui.AVISOSN({"Não foi possível criar a pasta "_cps + destination, ec.message()}, base::BOX_ERROR);
    return false;
  }
  // LOCARQ is compared with the slash-terminated destination, so a folder typed without the slash
  // still counts as the current one and is not made current again.
  if (store::with_slash(destination) != s.folders.LOCARQ)
    if (Status st = store::make_current_folder(s, destination); !st) {
      ui.AVISOSN({"Pasta de destino: "_cps + destination, st.message()}, base::BOX_ERROR);
      return false;
    }
  // The origin goes back to the setting it was proposed from.
  (uses_dirprov(option) ? s.config.DIRPROV : s.config.ROTAREANT) = base::PADR(origin, 80);
  // The origin is stored, padded to 80, only after both folders are usable, so a dialog given up
  // or failed leaves the settings as they were.
  store::store_config(s);
  return true;
}

void import_files(ui::Ui& ui, store::Session& s, int option) {
  std::string origin, destination;
  if (!PEGAOSDIR(ui, s, option, origin, destination)) return;
  ui.message_line("Processando...");
  import::Scan scan = import::LEIA_DISCO(origin, option, [&](const std::string& t) { ui.message_line(t); });
  if (!scan.refusal.empty()) {
    ui.message_line("");
    ui.AVISOSN({scan.refusal});
    return;
  }
  ui.message_line("");
  std::vector<import::Listed> listed;
  // Files the scan gave a drop reason are left out of the grid.
  for (const import::Listed& l : scan.files)
    if (l.dropped.empty()) listed.push_back(l);
  browse::SelectOptions so;
  so.grid.caption = "Marque com S os contribuintes a importar";
  so.columns = {{"Sel", "IMPRE", 3, {}},
                {"Nome", "NOMECONTR", 30, {}},
                {"CPF", "CPF", 11, {}},
                {"Origem", "ORIGEM", 12, {}},
                {"Arquivo", "NOMEARQ", 18, {}}};
  so.orders[0] = 1;
  so.orders[1] = 2;
  // Fills one grid row from a scanned file; TIPO is written although it is not a shown column.
  auto list_row = [](xbase::Table& t, const import::Listed& l) {
    t.set_text(t.field_index("NOMEARQ"), l.file);
    t.set_text(t.field_index("CPF"), l.cpf);
    t.set_text(t.field_index("NOMECONTR"), l.name);
    t.set_text(t.field_index("ORIGEM"), l.origem);
    t.set_text(t.field_index("TIPO"), l.tipo);
  };
  std::optional<std::vector<import::Listed>> choice = choose_in_list(ui, s, listed, list_row, so);
  // No value means the grid was left without a choice; an empty list means nothing was marked,
  // which gets its own notice.
  if (!choice) return;
  std::vector<import::Listed>& chosen = *choice;
  if (chosen.empty()) {
    ui.AVISOSN({"Nenhum contribuinte foi marcado para a importação."_cps,
                    "Marque com S (sim) nos que deseja importar.    "_cps});
    return;
  }
  import::ImportSettings settings;
  settings.option = option;
  // Asked by the import with the file's kind in the text; only "S" imports it as a rectifying
  // declaration.
  settings.rectify = [&](const import::Listed& l) {
    return ui.AVISOSN({"Essa foi uma declaracao " + l.kind + ".", "Deseja importar para uma retificacao?"},
                          base::BOX_YES_NO) == "S";
  };
  settings.create_incomplete = [&](const import::Listed&) {
    return ui.AVISOSN({"O contribuinte não foi localizado em nenhum das pastas "_cps,
                           "indicadas. Cria assim mesmo com um cadastro incompleto?   "_cps},
                          base::BOX_YES_NO) == "S";
  };
  // "n de N" and the taxpayer on the message line; Esc between two files asks and stops, each
  // taxpayer imported whole or not at all. The second pass (taxpayers registered in another
  // folder) only polls for the stop.
  ui::ScreenOperator op(ui);
  std::optional<base::TaxpayerProgress> progress;
  progress.emplace(op, "Importação de dados"_cps, chosen.size(), "Abandona a importação dos dados? S/N"_cps);
  size_t next_file = 0;
  // Called before each file: while marked files remain it moves the progress to the next taxpayer
  // and stops when next returns false; once next_file has passed the last one, it only reports an
  // earlier stop or, on Esc, asks and stops on a yes.
  settings.stop = [&]() {
    if (next_file >= chosen.size()) return progress->stopped() || (op.escape_pressed() && op.ask_yes({"Abandona a importação dos dados? S/N"_cps}));
    const import::Listed& l = chosen[next_file++];
    return !progress->next(l.cpf + " " + l.name);
  };
  int imported = 0, not_imported = 0, failed = 0;
  std::vector<std::string> problems, elsewhere, nowhere;
  static const base::Mask cpf_mask = base::Mask::parse("@R 999.999.999-99");
  // Each outcome counts once as imported, not imported or error; a reason goes to nowhere when the
  // taxpayer cannot be saved, otherwise to problems for any kind short of imported, and a folder
  // name adds a line to elsewhere whatever the kind.
  Status st = import::FAZCONV_files(s, chosen, settings, [&](const import::Outcome& o) {
    if (o.kind == import::Outcome::IMPORTED) ++imported;
    else if (o.kind == import::Outcome::NOT_IMPORTED) ++not_imported;
    else ++failed;
    // A taxpayer in no folder goes into the closing box, not a box of its own that stops the run.
    if (!o.unsaved.empty())
      nowhere.push_back("  " + cpf_mask.format(o.cpf) + " " + o.name + ": não será possível gravar "_cps + o.unsaved);
    else if (o.kind != import::Outcome::IMPORTED)
      problems.push_back(o.file + ": " + o.why);
    if (!o.folder.empty()) elsewhere.push_back(o.file + ": importado na pasta " + o.folder);
  });
  store::close_all_but_mark(s);
  // The stop and the number begun are read before progress.reset(), which ends the progress and
  // clears the message line.
  const bool stopped = progress->stopped();
  const size_t begun = progress->begun();
  progress.reset();  // the message line cleared
  // A failed status means the run never started, so no counts are shown.
  if (!st) {
    ui.AVISOSN({"A importação não pôde começar."_cps, st.message()}, base::BOX_ERROR);
    return;
  }
  std::vector<std::string> lines = {"Importados: " + std::to_string(imported),
                                    "Não importados: "_cps + std::to_string(not_imported),
                                    "Com erro: " + std::to_string(failed)};
  // Example: with begun at 4 and 10 marked the box ends with "Interrompido pelo operador depois de
  // 4 de 10.".
  if (stopped)
    lines.push_back("Interrompido pelo operador depois de "_cps + std::to_string(begun) + " de " +
                    std::to_string(chosen.size()) + ".");
  if (!nowhere.empty()) {
    lines.push_back("Não localizados em nenhuma das pastas: "_cps + std::to_string(nowhere.size()));
    lines.insert(lines.end(), nowhere.begin(), nowhere.end());
  }
  // Where a taxpayer of another folder went, and every reason whole: the box wraps a long line
  // and scrolls when they are many.
  lines.insert(lines.end(), elsewhere.begin(), elsewhere.end());
  lines.insert(lines.end(), problems.begin(), problems.end());
  ui.AVISOSN(lines, base::BOX_INFO, "Importacao de dados ");
}

}  // namespace

// Example: with the setting blank and NANOANTER 2023, the proposal is home +
// "/ProgramasRFB/IRPF2023/gravadas".
std::string proposed_origin(const store::Session& s, int option) {
  std::string stored(base::ALLTRIM(uses_dirprov(option) ? s.config.DIRPROV : s.config.ROTAREANT));
  if (!stored.empty()) return stored;
  return s.home + "/ProgramasRFB/IRPF" + std::to_string(base::NANOANTER) + "/gravadas";
}

std::vector<ui::MenuItem> import_menu() {
  const std::string last = year2(base::NANOANTER), now = year2(base::NANOATUAL);
  using ui::MenuItem;
  // Commands 201 to 212 and kLeave are literals that must match the cases of import_command and
  // plain_import_menu; items with command 0 only open their submenu.
  MenuItem trel{" &Buscar de programas da Trel", 0, 0, 0, {}, "", ""};
  trel.items = {
      {"&Kardo" + last, 201, 0, 0, {}, "", ""},
      {"&Quorvo - VQZ2", 202, 0, 0, {}, "", ""},
      {"&Arquivos Auxiliares", 203, 0, 0, {}, "", ""},
      {"Bens no formato &TXT", 0, 0, 0,
       {{"Arquivo só com os Imóveis"_cps, 204, 0, 0, {}, "", ""}, {"Arquivo com todos os Bens", 205, 0, 0, {}, "", ""}}, "", ""},
      {"Bens no formato &XML", 206, 0, 0, {}, "", ""},
      {"&Comprovante", 0, 0, 0,
       {{" &Importar dados   ", 207, 0, 0, {}, "", ""},
        {" &Editar individual", 208, 0, 0, {}, "", ""},
        {" editar &Grupo     ", 209, 0, 0, {}, "", ""},
        {" &Transferir dados ", 210, 0, 0, {}, "", ""}}, "", ""},
      {"&C.Leao txt", 0, 0, 0,
       {{" &Importar dados ", 211, 0, 0, {}, "", ""}, {" &Instruções"_cps, 212, 0, 0, {}, "", ""}}, "", ""},
      {"&Terminar ", kLeave, 0, 0, {}, "", ""}};
  MenuItem receita{" &Buscar de programas da Receita", 0, 0, 0, {}, "", ""};
  // Labels carry the two-digit years, e.g. last 23 and now 24 give "&Receita 2023 ou 2024"; the
  // rural cash-book item uses the literal command 11.
  receita.items = {
      {"&Receita 20" + last + " ou 20" + now, import::FULL, 0, 0, {}, "", ""},
      {"&G. Capital 20" + now, import::GAINS_ONLY, 0, 0, {}, "", ""},
      {"&Nro. Recibo 20" + last + " ou 20" + now, import::RECEIPTS, 0, 0, {}, "", ""},
      {"&So a Atividade Rural 20" + now, import::RURAL_ONLY, 0, 0, {}, "", ""},
      {"&Rascunho da Receita  20" + now, import::DRAFT, 0, 0, {}, "", ""},
      {"Rendimento P.Fisica 20" + now, import::INDIVIDUALS, 0, 0, {}, "", ""},
      {"Carne Leão 20"_cps + last, import::CARNE_LEAO, 0, 0, {}, "", ""},
      {"Livro Caixa Rural 20" + last, 11, 0, 0, {}, "", ""},
      {"&Fim ", kLeave, 0, 0, {}, "", ""}};
  return {trel, receita};
}

void import_command(ui::Ui& ui, store::Session& s) {
  const std::string last = year2(base::NANOANTER), now = year2(base::NANOATUAL);
  const std::vector<ui::MenuItem> bar = import_menu();
  // The dialog frames the whole screen while the menu loop runs and closes when the function
  // returns.
  ui::Dialog dlg(ui, {1, 0, 23, 79}, "Importacao de dados ");
  for (;;) {
    ui::MenuChoice c = ui::choose_from_bar(ui, bar, 2);
    // A command of 0 or kLeave leaves the menu; every other command returns to the bar after its
    // screen.
    if (c.command == 0 || c.command == kLeave) break;
    switch (c.command) {
      case import::FULL:
      case import::DRAFT:
      case import::RURAL_ONLY:
      case import::RECEIPTS:
      case import::CARNE_LEAO:
        import_files(ui, s, c.command);
        break;
      case import::GAINS_ONLY:
        // The notice is only shown: the import follows whatever key closes it.
        ui.AVISOSN({"Aviso! Importa os ganhos de capital do IRPF20" + now + " para o Kardo" + now,
                        "O ganho deve ter sido antes transportado do GCAP20" + last + " para o IRPF20" + now,
                        "Após isso deve ser feita uma cópia de segurança do IRPF"_cps + now,
                        "O Trel irá buscar os ganhos nessa pasta onde foi gravada a cópia de segurança."_cps,
                        "Os ganhos de capital feitos anteriormente no programa Kardo" + now + " serão excluidos! "_cps});
        import_files(ui, s, c.command);
        break;
      case import::INDIVIDUALS:
        ui.AVISOSN({"Aviso! Importa os Rendimentos P.Física contidos no IRPF20"_cps + last + " para o Kardo" + now,
                        "Os valores devem ter sido antes importado do Livro Caixa da receita para o IRPF20" + now,
                        "Após isso a declaração deve ser gravada ou feita uma cópia de segurança."_cps,
                        "Coloque na pasta de origem onde foi feito a gravação ou a cópia de segurança."_cps,
                        "Os Rendimentos feitos anteriormente no Kardo" + now + " não serem excluidos! "_cps});
        import_files(ui, s, c.command);
        break;
      case 201:
        convert_previous_year(ui, s);
        break;
      case 202:
        convert_cash_books(ui, s);
        break;
      case 11:
        // Command 11 shows this notice and imports nothing.
        ui.AVISOSN({"Aviso! Opção ainda não terminada. Por enquanto importe  o livro caixa"_cps,
                        "rural no programa da receita. Após isso faça uma cópia de segurança "_cps,
                        "dessa declaração no programa da receita "_cps,
                        "Use depois a opção de importar só o AAR apontando a pasta de origem"_cps,
                        "para o local onde foi feito a cópia de segurança."_cps});
        break;
      default:
        // Commands plain_import_menu does not handle fall back to not_available.
        if (!plain_import_menu(ui, s, c.command)) ui.not_available();
        break;
    }
  }
}

}  // namespace kardo::import
