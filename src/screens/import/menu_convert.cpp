/*
 * Runs the two import commands, which both go through convert, with option 1 reading a
 * LastYearFolder and option 2 an IrmFolder. convert gets the folders from ask_folders, which
 * validates them, may create the destination, makes it the current folder and saves ROTAANTER and
 * DIRINST. It then opens the origin, lists its taxpayers for the operator to mark, asks the
 * conversion questions and calls CONVIRTREL. A stop callback advances the TaxpayerProgress before
 * each taxpayer, and a per-taxpayer callback updates the Counter box and collects problems;
 * AJUST_DIR and one summary box close the run. last_year_folders reads the DIRET<terminal>.DBF
 * folder list that F1 browses.
 */
#include "screens/import/menu_convert.h"

#include <filesystem>
#include <optional>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/progress.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/lists.h"
#include "browse/select.h"
#include "import/previous_year.h"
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

// Keeps the last two digits of y, tens then units: 2024 gives "24", and 2005 gives "05" with its
// zero kept.
std::string year2(int y) { return std::to_string(y % 100 / 10) + std::to_string(y % 10); }

std::string last_year_list_file(xbase::Env& env, const std::string& install, const std::string& terminal) {
  return env.resolve_case(store::with_slash(install) + "DIRET" + terminal + ".DBF");
}

// The folder of a row of last year's list: a relative one is taken from the installation.
std::string folder_of_row(const std::string& install, std::string_view stored) {
  std::string f(base::ALLTRIM(stored));
  // Any other entry is resolved under the installation folder with folder_in_use, and its trailing
  // slash is then removed.
  if (f.empty() || f.front() == '/') return f;
  return store::without_slash(store::folder_in_use(store::with_slash(install), f));
}

// F1 over last year's folder list: the folder chosen, or empty.
std::string pick_last_year_folder(ui::Ui& ui, store::Session& s, const std::string& install, bool* cancel) {
  const std::string last = year2(base::NANOANTER);
  // The list is read first to tell a missing list (a box, then back to the dialog) from an
  // unreadable one.
  LastYearFolders list = last_year_folders(s.env, install, s.NUSU);
  if (!list.found) {
    ui.AVISOSN({"Não encontrado o arquivo com as pastas do ano anterior"_cps});
    return "";
  }
  auto t = list.readable ? xbase::Table::open(s.env, last_year_list_file(s.env, install, s.NUSU),
                                              xbase::Share::SHARED, true)
                         : base::Result<std::unique_ptr<xbase::Table>>(Status(base::Code::DAMAGED, "unreadable"));
  // An unreadable list sets *cancel, which makes ask_folders give up the whole dialog, not just
  // the F1 choice.
  if (!t || (*t)->field_index("DIRETOR") < 0) {
    *cancel = true;
    return "";
  }
  ui::Dialog frame(ui, {7, 4, 20, 76}, "Pastas usadas em no Kardo" + last + " ");
  browse::BrowseOptions o;
  o.rect = {8, 5, 19, 75};
  auto chosen = browse::HBROWSE(ui, **t, {{"Drive e diretório"_cps, "DIRETOR", "@S68"}}, o);
  if (!chosen) return "";
  // The folder is read from the row the table is left on after HBROWSE returns a choice.
  return folder_of_row(install, (*t)->text((*t)->field_index("DIRETOR")));
}

struct Folders {
  std::string origin, destination, install;
};

// The dialog and its checks; false when the operator gave up. Option 1 asks last year's
// installation as well and offers its folder list on F1; option 2 (the cash-book program)
// asks only the two folders.
bool ask_folders(ui::Ui& ui, store::Session& s, Folders& out, int option) {
  const bool last_year = option == 1;
  const std::string last = year2(base::NANOANTER), now = year2(base::NANOATUAL);
  // Field 0 is the origin and field 1 the destination; field 2, the installation, exists for
  // option 1 only.
  std::vector<ui::Field> f{
      ui::Field::Text(9, 2, base::PADR(base::ALLTRIM(s.config.ROTAANTER), 80), 80, "@KS73"),
      ui::Field::Text(12, 2, base::PADR(store::without_slash(s.folders.LOCARQ), 80), 80, "@KS73")};
  if (last_year) f.push_back(ui::Field::Text(15, 2, base::PADR(base::ALLTRIM(s.config.DIRINST), 80), 80, "@KS73"));
  int start = 0;
  for (;;) {
    // The frame and labels are redrawn on each pass of the loop.
    ui::Dialog dlg(ui, {6, 0, 17, 79},
                   last_year ? "Importação buscando dados Kardo"_cps + last : "Importação buscando dados do Quorvo 2"_cps);
    term::Screen& scr = ui.screen();
    if (last_year) {
      scr.write_chars(7, 2, "Use a Tecla F1 para selecionar as pastas usadas no Kardo" + last);
      scr.write_chars(8, 2, "Drive e a pasta   Kardo" + last + "   ");
      scr.write_chars(11, 2, "Drive e a Pasta   Kardo" + now + "   ");
      scr.write_chars(14, 2, "Local onde instalou o Kardo" + last + " ");
    } else {
      scr.write_chars(8, 2, "Drive e a pasta  VQZ       ");
      scr.write_chars(11, 2, "Drive e a Pasta  Kardo" + now + "    ");
    }
    ui::Reader::Options ro;
    ro.start = start;
    // F1 ends the reader only for option 1.
    if (last_year) ro.is_exit_key = [](int key) { return key == k::F1 || ui::Reader::usual_exit_key(key); };
    ui::Reader r(ui, f, ro);
    const int key = r.run();
    if (key == k::ESC) return false;
    if (last_year && key == k::F1) {
      start = r.current();
      // F1 on the installation field only redisplays the dialog; on the origin or destination
      // field the folder picked replaces that field's text, and the cursor returns to it.
      if (start > 1) continue;
      bool cancel = false;
      std::string folder = pick_last_year_folder(ui, s, std::string(base::ALLTRIM(f[2].text)), &cancel);
      if (cancel) return false;
      if (!folder.empty()) f[size_t(start)].text = base::PADR(folder, 80);
      continue;
    }
    start = 0;
    out.origin = std::string(base::ALLTRIM(f[0].text));
    out.destination = std::string(base::ALLTRIM(f[1].text));
    if (last_year) {
      out.install = std::string(base::ALLTRIM(f[2].text));
      // A missing or empty installation folder puts the cursor back on field 2.
      if (out.install.empty() || !store::is_folder(out.install)) {
        ui.AVISOSN({"Atencão! Pasta não existente."_cps});
        start = 2;
        continue;
      }
    }
    std::vector<std::string> refusal;
    std::string missing;
    if (out.origin.empty() || !store::is_folder(out.origin)) {
      refusal = {"Drive e/ou Pasta de Origem inexistente !!"};
    } else if (missing = last_year ? import::LastYearFolder::first_missing(s.env, out.origin)
                                   : import::IrmFolder::first_missing(s.env, out.origin);
               !missing.empty()) {
      refusal = {"Não encontrado o Arquivo "_cps + missing, "Entre na pasta indicada para criá-lo"_cps};
    }
    if (!refusal.empty()) {
      ui.AVISOSN(refusal);
      // Any answer but "S" gives up the dialog; "S" redisplays it.
      if (ui.AVISOSN({"Continua procurando?"}, base::BOX_YES_NO) != "S") return false;
      continue;
    }
    // A destination of up to two characters skips the existence check; a longer missing one is
    // created only on "S", and a refusal or a failed creation redisplays the dialog.
    if (out.destination.size() > 2 && !store::is_folder(out.destination)) {
      if (ui.AVISOSN({"Pasta nova para  Kardo" + now + "  ?", "Cria a nova pasta?"}, base::BOX_YES_NO) != "S")
        continue;
      std::error_code ec;
      std::filesystem::create_directories(out.destination, ec);
      if (!store::is_folder(out.destination)) {
        ui.AVISOSN({"Problemas ao criar a pasta " + out.destination}, base::BOX_ERROR);
        continue;
      }
    }
    // A blank destination falls back to the current folder.
    if (out.destination.empty()) out.destination = store::without_slash(s.folders.LOCARQ);
    break;
  }
  // LOCARQ is compared with the destination plus a trailing slash, so a destination equal to the
  // current folder is not switched to again.
  if (store::with_slash(out.destination) != s.folders.LOCARQ)
    if (Status st = store::make_current_folder(s, out.destination); !st) {
      ui.AVISOSN({"Pasta de destino: "_cps + out.destination, st.message()}, base::BOX_ERROR);
      return false;
    }
  // The answers are saved, padded to 80, only after every check has passed and the folder switch
  // has succeeded.
  s.config.ROTAANTER = base::PADR(out.origin, 80);
  if (last_year) s.config.DIRINST = base::PADR(out.install, 80);
  store::store_config(s);
  return true;
}

// The counter box "CPF's".
struct Counter {
  ui::Ui& ui;
  ui::Dialog box;
  int listed = 0, converted = 0, existing = 0, not_converted = 0;
  Counter(ui::Ui& u, int n) : ui(u), box(u, {8, 26, 15, 53}, "CPF's"), listed(n) { show(); }
  void show() {
    term::Screen& scr = ui.screen();
    auto row = [&](int r, std::string label, int n) {
      scr.write_chars(r, 28, base::PADR(label, 20, '.') + " " + base::PADL(std::to_string(n), 3));
    };
    row(9, "A converter ", listed);
    row(10, "Convertidos ", converted);
    row(11, "Já existente "_cps, existing);
    row(12, "Não converter "_cps, not_converted);
    // Faltam is what is left: 10 listed with 3 converted, 1 existing and 1 not converted shows 5.
    row(13, "Faltam ", listed - converted - existing - not_converted);
  }
};

}  // namespace

LastYearFolders last_year_folders(xbase::Env& env, const std::string& install, const std::string& terminal) {
  LastYearFolders out;
  const std::string path = last_year_list_file(env, install, terminal);
  // found is false for an empty installation or a missing file; readable also needs the table to
  // open and to have DIRETOR; empty rows are left out of folders.
  if (install.empty() || !env.exists(path)) return out;
  out.found = true;
  auto t = xbase::Table::open(env, path, xbase::Share::SHARED, true);
  if (!t || (*t)->field_index("DIRETOR") < 0) return out;
  out.readable = true;
  const int f = (*t)->field_index("DIRETOR");
  for (Status st = (*t)->go_top(); st && !(*t)->eof(); st = (*t)->skip())
    if (std::string folder = folder_of_row(install, (*t)->raw(f)); !folder.empty()) out.folders.push_back(folder);
  return out;
}

namespace {

// The whole run of option 1 (last year's declarations) or 2 (the cash-book program's clients).
void convert(ui::Ui& ui, store::Session& s, int option) {
  const bool last_year = option == 1;
  const std::string last = year2(base::NANOANTER), now = year2(base::NANOATUAL);
  const std::string title =
      last_year ? "Importação buscando dados Kardo"_cps + last : "Importação buscando dados do Quorvo 2"_cps;
  // Option 2 asks for confirmation before the dialog.
  if (!last_year && ui.AVISOSN({"Para ter a Declaração de Bens completa"_cps, "importe antes os dados do Kardo"_cps + last,
                                    "Continua a importação do VQZ2?"_cps},
                                   base::BOX_YES_NO) != "S")
    return;
  Folders folders;
  if (!ask_folders(ui, s, folders, option)) return;
  std::unique_ptr<import::LastYearFolder> kardo;
  std::unique_ptr<import::IrmFolder> cash_books;
  // rows starts as a successful empty list, so a failed open leaves its error in opened, and a
  // listing error is taken only after a successful open.
  base::Result<std::vector<import::ListedTaxpayer>> rows = std::vector<import::ListedTaxpayer>{};
  Status opened;
  if (last_year) {
    auto from = import::LastYearFolder::open(s.env, folders.origin);
    if (from) kardo = std::move(*from), rows = kardo->listing();
    else opened = from.status();
  } else {
    auto from = import::IrmFolder::open(s.env, folders.origin);
    if (from) cash_books = std::move(*from), rows = cash_books->listing();
    else opened = from.status();
  }
  if (opened && !rows) opened = rows.status();
  if (!opened) {
    ui.AVISOSN(base::explain("Pasta de origem: "_cps + folders.origin, opened,
                             last_year ? base::Tables::LAST_YEAR : base::Tables::THIS_YEAR),
               base::BOX_ERROR);
    return;
  }
  const std::string origem = last_year ? "IR 20" + last + "     " : "VQZ2/IR 20" + now + " ";
  browse::SelectOptions so;
  so.grid.caption = "Marque com S os contribuintes a converter";
  so.columns = {{"Sel", "IMPRE", 3, {}}, {"Nome", "NOMECONTR", 40, {}}, {"CPF", "CPF", 11, {}}, {"Origem", "ORIGEM", 12, {}}};
  so.orders[0] = 1;
  so.orders[1] = 2;
  auto list_row = [&](xbase::Table& t, const import::ListedTaxpayer& l) {
    t.set_text(t.field_index("CPF"), l.cpf);
    t.set_text(t.field_index("NOMECONTR"), l.name);
    t.set_text(t.field_index("ORIGEM"), origem);
  };
  std::optional<std::vector<import::ListedTaxpayer>> choice = choose_in_list(ui, s, *rows, list_row, so);
  // A cancelled list returns silently; an empty choice gets a box.
  if (!choice) return;
  std::vector<import::ListedTaxpayer>& chosen = *choice;
  if (chosen.empty()) {
    ui.AVISOSN({"Nenhum contribuinte foi marcado para a conversão."_cps,
                    "Marque com S (sim) nos que deseja converter.    "_cps});
    return;
  }
  import::ConversionSettings settings;
  if (last_year) {
    const std::string first = "Ao buscar dados de 20" + last + " para 20" + now;
    settings.answers.carry_sold =
        ui.AVISOSN({first, "caso encontre um bem vendido qual", "     a providência a tomar ?     "_cps,
                        " Não transporte esse bem p/Kardo"_cps + now, " Sim transporte o bem vendido.   "},
                       base::BOX_YES_NO) == "S";
    settings.answers.individual_income =
        ui.AVISOSN({first, "caso encontre lançamentos na P. Física qual"_cps, "     a providência a tomar ?     "_cps,
                        " Não transfira esses lançamento p/Kardo"_cps + now,
                        " Sim transfira todos lançando com R$ 0,01.   "_cps},
                       base::BOX_YES_NO) == "S";
  } else {
    // Option 2 always carries sold items and asks only whether cash books already converted are
    // replaced.
    settings.answers.carry_sold = true;
    settings.answers.replace_cashbooks =
        ui.AVISOSN({"Encontrando Livro Caixa já convertido anteriormente?"_cps,
                        "Sim = Substitua os dados dos Livros Caixa", "Não = Salte o contribuinte"_cps},
                       base::BOX_YES_NO) == "S";
  }
  Counter counter(ui, int(chosen.size()));
  // "n de N" and the taxpayer on the message line; the stop poll runs just before each
  // taxpayer, so Esc stops the job between two, each converted whole or not at all.
  ui::ScreenOperator op(ui);
  // The progress is optional so it can be destroyed, clearing the message line, before the final
  // boxes.
  std::optional<base::TaxpayerProgress> progress;
  progress.emplace(op, "Conversão"_cps, chosen.size(), "Abandona a conversão dos dados?"_cps);
  size_t next = 0;
  // stop advances next, shows that taxpayer's CPF and name, and returns true when the operator
  // confirms stopping; once every chosen taxpayer has been announced, it only repeats whether a
  // stop happened.
  settings.stop = [&]() {
    if (next >= chosen.size()) return progress->stopped();
    const import::ListedTaxpayer& l = chosen[next++];
    return !progress->next(l.cpf + " " + l.name);
  };
  size_t at = 0;
  std::vector<std::string> problems;
  // Each reported taxpayer bumps one counter and redraws the box; any kind other than CONVERTED or
  // EXISTING is kept with its reason for the summary.
  auto each = [&](const import::Conversion& o) {
    ++at;
    switch (o.kind) {
      case import::Conversion::CONVERTED: ++counter.converted; break;
      case import::Conversion::EXISTING: ++counter.existing; break;
      default:
        ++counter.not_converted;
        problems.push_back(o.cpf + ": " + o.why);
        break;
    }
    counter.show();
  };
  Status st = last_year ? import::CONVIRTREL(s, *kardo, chosen, settings, each)
                        : import::CONVIRTREL(s, *cash_books, chosen, settings, each);
  // processed is taken before the tables are closed, and AJUST_DIR below runs only when at least
  // one taxpayer was reported.
  const bool processed = at > 0;
  store::close_all_but_mark(s);
  // stopped and begun are read before reset destroys the progress.
  const bool stopped = progress->stopped();
  const size_t begun = progress->begun();
  progress.reset();  // the message line cleared
  // A failing CONVIRTREL status shows only the error box, with no counts.
  if (!st) {
    ui.AVISOSN({"A conversão não pôde começar."_cps, st.message()}, base::BOX_ERROR);
    return;
  }
  if (processed)
    if (Status a = import::AJUST_DIR(s); !a) ui.AVISOSN({"Lista de pastas: ", a.message()}, base::BOX_ERROR);
  std::vector<std::string> lines = {"Convertidos: " + std::to_string(counter.converted),
                                    "Já existente: "_cps + std::to_string(counter.existing),
                                    "Não converter: "_cps + std::to_string(counter.not_converted)};
  if (stopped)
    lines.push_back("Interrompido pelo operador depois de "_cps + std::to_string(begun) + " de " +
                    std::to_string(chosen.size()) + ".");
  // At most five problems are listed, each cut to 70 characters.
  for (size_t i = 0; i < problems.size() && i < 5; ++i) lines.push_back(problems[i].substr(0, 70));
  ui.AVISOSN(lines, base::BOX_INFO, title);
}

}  // namespace

void convert_previous_year(ui::Ui& ui, store::Session& s) { convert(ui, s, 1); }

void convert_cash_books(ui::Ui& ui, store::Session& s) { convert(ui, s, 2); }

}  // namespace kardo::import
