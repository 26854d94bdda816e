/*
 * Command 32 either exports a whole table from table_exports into the work folder, or, for the
 * assets entry in modes 2 and 3, writes one asset list per taxpayer. That second path asks for the
 * folders, then whether to export only properties (text only), then the CPFs from the origin's
 * register. It then calls export_asset_lists with an Esc stop test and a progress callback that
 * counts the files written. whom temporarily points s.folders.LOCARQ at the origin and opens its
 * register in slot 9; it closes the slot before and after and restores LOCARQ on every path.
 */
#include "screens/comms/exports_menu.h"

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "browse/folders.h"
#include "browse/select.h"
#include "comms/exports.h"
#include "store/abertura.h"
#include "store/files.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::comms {

using namespace base::literals;
namespace k = term::key;
using base::Status;

namespace {

using base::trimmed;

// A box of labelled buttons; the answer is the button's number ("0" when closed).
std::string buttons(ui::Ui& ui, std::vector<std::string> lines, std::vector<std::string> labels) {
  base::Box b;
  b.lines = std::move(lines);
  b.mode = base::BOX_BUTTONS;
  b.buttons = std::move(labels);
  return ui.AVISOSN(b);
}

// "Exporta Declaração de Bens": the origin (the current folder) and the destination (the work
// folder), asked again while the origin does not exist. False on Esc.
bool folders(ui::Ui& ui, store::Session& s, std::string& origin, std::string& destination) {
  ui::Dialog dlg(ui, {8, 0, 14, 79}, "Exporta Declaração de Bens"_cp);
  const term::Rect in = dlg.inside();
  ui.screen().write_chars(in.top, in.left + 1, "Pasta de origem:");
  ui.screen().write_chars(in.top + 2, in.left + 1, "Pasta de destino:");
  std::vector<ui::Field> f{
      ui::Field::Text(in.top + 1, in.left + 1, base::PADR(store::without_slash(s.folders.LOCARQ), 80), 80, "@KS76"),
      ui::Field::Text(in.top + 3, in.left + 1, base::PADR(store::without_slash(s.folders.LOCTRAB), 80), 80, "@KS76")};
  for (;;) {
    ui::Reader r(ui, f, {});
    // On Esc the function returns false, and origin and destination may hold the last values read.
    if (r.run() == k::ESC) return false;
    origin = store::without_slash(trimmed(f[0].text));
    destination = store::without_slash(trimmed(f[1].text));
    // If either folder is blank, the question is asked again without a message.
    if (origin.empty() || destination.empty()) continue;
    if (!store::is_folder(origin)) {
      ui.AVISOSN({"Pasta de  origem " + origin + " inexistente !!"}, base::BOX_ERROR);
      continue;
    }
    // If make_folder does not give a usable destination, the question is asked again.
    if (!browse::make_folder(ui, destination, " Kardo")) continue;
    return true;
  }
}

// The CPFs to export from the origin's register: all of them (after the confirmation) or the
// ones marked in the selection; nullopt when nothing goes.
std::optional<std::vector<std::string>> whom(ui::Ui& ui, store::Session& s, const std::string& origin,
                                             const std::string& destination) {
  const std::string answer =
      buttons(ui, {"PARCIAL - Copia dos selecionados ", "TOTAL   - Copia de todos da pasta ", " "}, {"Parcial", "Total "});
  // Any answer other than the two buttons ("0" when closed) means nothing is exported.
  if (answer != "1" && answer != "2") return std::nullopt;
  const std::string current = s.folders.LOCARQ;
  // Slot 9 is closed first, so ABERTURA reopens it from the origin folder rather than keeping the
  // current folder's register.
  s.close_slot(9);
  s.folders.LOCARQ = store::with_slash(origin);
  std::optional<std::vector<std::string>> out;
  if (store::ABERTURA(s, 9)) {
    xbase::Table& reg = *s.table(9);
    // IMPRE holds "S" on the rows marked in the selection grid.
    const int cpf = reg.field_index("CPF"), mark = reg.field_index("IMPRE");
    auto collect = [&](bool marked_only) {
      std::vector<std::string> v;
      // Deleted records are skipped, and each CPF is trimmed before it is kept.
      for (Status st = reg.go_top(); st && !reg.eof(); st = reg.skip())
        if (!reg.deleted() && (!marked_only || reg.raw(mark) == "S")) v.push_back(trimmed(reg.raw(cpf)));
      return v;
    };
    if (answer == "2") {
      std::vector<std::string> all = collect(false);
      if (all.empty()) ui.AVISOSN({"Sem contribuintes para transferência"_cps});
      else if (ui.AVISOSN({"Exporta os " + base::STR(base::Decimal(static_cast<long long>(all.size())), 3) + " contribuintes na pasta:", origin,
                           "Para a pasta:", destination},
                          base::BOX_YES_NO) == "S")
        out = all;
    } else {
      browse::SelectOptions o;
      o.grid.caption = "Exporta Declaração de Bens"_cps;
      o.grid.page_leaves = false;
      o.columns = {{"Nome", "NOMECONTR", 40, {}}, {"CPF", "CPF", 0, {}}};
      o.clear_first = true;
      browse::SelectResult r = browse::SELECIONA(ui, s, 9, o);
      // The result is checked in order: no rows means an empty register, and no marks means
      // nothing chosen. Otherwise collect(true) rereads the register for IMPRE equal to "S".
      if (r.rows == 0) ui.AVISOSN({"Sem contribuintes para transferência"_cps});
      else if (r.marked == 0)
        ui.AVISOSN({"Nenhum contribuinte foi marcado para a transferência.", "Marque com S (sim) nos que deseja transferir.    "_cps});
      else out = collect(true);
    }
  }
  // This runs even when ABERTURA failed, in which case out stays nullopt.
  s.close_slot(9);
  s.folders.LOCARQ = current;
  return out;
}

void asset_lists(ui::Ui& ui, store::Session& s, bool xml) {
  std::string origin, destination;
  if (!folders(ui, s, origin, destination)) return;
  bool properties_only = false;
  // The XML format skips the properties question, so properties_only stays false.
  if (!xml) {
    const std::string kind =
        buttons(ui, {"Imoveis - Somente os Imoveis", "Todos   - Todos os bens    ", " "}, {"Imóveis"_cps, "Todos "});
    if (kind != "1" && kind != "2") return;
    properties_only = kind == "1";
  }
  auto cpfs = whom(ui, s, origin, destination);
  if (!cpfs) return;
  int written = 0;
  // Stops only when Esc was pressed and the abandon question is answered "S".
  auto stop = [&ui] {
    return ui.escape_pressed() && ui.AVISOSN({"Abandona a Criando ?"}, base::BOX_YES_NO) == "S";
  };
  Status st = export_asset_lists(s, origin, destination, *cpfs, xml ? AssetFormat::XML : AssetFormat::TXT, properties_only,
                                 stop, [&](const AssetExportItem& i) {
                                   // An item with an empty path was not written: its why goes to
                                   // the message line, and it is not counted.
                                   if (!i.path.empty()) ++written;
                                   ui.message_line(i.cpf + " " + (i.path.empty() ? i.why : "Criando"));
                                 });
  ui.message_line("");
  // A cancellation is not shown as an error; it falls through to the count of files created until
  // then.
  if (!st && st.code() != base::Code::CANCELLED) {
    ui.AVISOSN(base::explain("", st), base::BOX_ERROR);
    return;
  }
  ui.AVISOSN({"Criados " + std::to_string(written) + " arquivos na pasta", destination});
}

}  // namespace

void exports_command(ui::Ui& ui, store::Session& s, int what, int mode) {
  // Only `what` 1 in modes 2 and 3 takes the asset-list path; `what` 1 in mode 1 exports the whole
  // table like the others.
  if (what == 1 && (mode == 2 || mode == 3)) {
    asset_lists(ui, s, mode == 3);
    return;
  }
  const auto& all = table_exports();
  // `what` is a 1-based index into table_exports, so `what` 3 selects all[2].
  if (what < 1 || what > int(all.size())) {
    ui.not_available();
    return;
  }
  const TableExport& e = all[size_t(what - 1)];
  auto path = export_table(s, e);
  // The table's slot is closed whether or not the export succeeded.
  s.close_slot(e.table);
  if (!path) {
    ui.AVISOSN(base::explain("", path.status()), base::BOX_ERROR);
    return;
  }
  ui.AVISOSN({"Criado arquivo " + std::string(e.file) + " na pasta", store::without_slash(s.folders.LOCTRAB)});
}

}  // namespace kardo::comms
