/*
 * Runs the consistency check from the screen in two ways. check_taxpayer reads the catalogue and
 * asset kinds, opens the folder job, checks one CPF's declaration there, then lists that CPF's
 * observation rows in the show_findings dialog. check_open runs CONFERE on a declaration already
 * loaded and writes its findings back into d.IMP11. Both draw the same two progress lines through
 * ProgressLines: first the heading, then the section being checked, then the result line. That
 * pair sits on row 19 for the first path and on row 22 for the second.
 */
#include "screens/check/screens.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
#include "tax/engines.h"
#include "term/keys.h"

namespace kardo::check {

using namespace base::literals;
using base::Decimal;
using base::Status;

namespace {

// Attribute of the progress lines and of every unselected row in show_findings.
constexpr unsigned char kColour = 0x1F;

const std::string kHeading = "Conferindo !!                       Erro     Perigo     Atenção"_cps;

// The heading and the running section on `row` and `row` + 1.
struct ProgressLines {
  ui::Ui& ui;
  int row;
  void start() {
    ui.screen().write(row, 0, base::PADR(kHeading, 80), kColour);
    ui.screen().write(row + 1, 0, std::string(80, ' '), kColour);
    ui.terminal().present();
  }
  void section(std::string_view name) {
    ui.screen().write(row + 1, 15, name, kColour);
    ui.terminal().present();
  }
  // The section line is blanked before the result is written, so a longer section name leaves no
  // tail behind it.
  void end(const Counts& c) {
    ui.screen().write(row + 1, 0, std::string(80, ' '), kColour);
    ui.screen().write(row + 1, 2, result_line(c), kColour);
    ui.terminal().present();
  }
};

void show_error(ui::Ui& ui, const Status& st) {
  ui.AVISOSN(base::explain("A conferência não pôde ser feita."_cps, st), base::BOX_ERROR);
}

}  // namespace

int show_findings(ui::Ui& ui, const std::string& caption, const std::vector<store::imp11::Record>& rows) {
  const term::Rect rect{3, 0, 21, 79};
  ui::Dialog dialog(ui, rect, caption);
  const term::Rect in = dialog.inside();
  const int height = in.bottom - in.top + 1;
  // top is the first row shown and at is the highlighted one; both index rows.
  size_t top = 0, at = 0;
  for (;;) {
    for (int r = 0; r < height; ++r) {
      const size_t i = top + size_t(r);
      // Rows past the end are painted blank, so a short list still clears the whole window.
      std::string line = i < rows.size() ? std::string(base::RTRIM(rows[i].OBSERV)) : std::string();
      ui.screen().write(in.top + r, in.left, base::PADR(line, size_t(in.right - in.left + 1)),
                        i == at ? 0x70 : kColour);
    }
    ui.terminal().present();
    const int key = ui.terminal().read_key();
    if (key == term::key::ESC) return 0;
    // Enter gives the highlighted row's page; on an empty list it gives 0, the same as Esc.
    if (key == term::key::ENTER) return at < rows.size() ? int(rows[at].PAGINA.whole()) : 0;
    // With no rows the movement keys are ignored, which also keeps rows.size() - 1 below from
    // wrapping.
    if (rows.empty()) continue;
    if (key == term::key::DOWN && at + 1 < rows.size()) ++at;
    if (key == term::key::UP && at > 0) --at;
    // With a height of 17 and 40 rows, PgDn from at 30 gives min(39, 47) = 39, and PgUp from 10
    // gives 0.
    if (key == term::key::PGDN) at = std::min(rows.size() - 1, at + size_t(height));
    if (key == term::key::PGUP) at = at > size_t(height) ? at - size_t(height) : 0;
    // Keeps the highlight visible: with a height of 17 and top 0, moving at to 17 makes top 1.
    if (at < top) top = at;
    if (at >= top + size_t(height)) top = at - size_t(height) + 1;
  }
}

void check_taxpayer(ui::Ui& ui, store::Session& s, const std::string& cpf) {
  auto catalogue = Catalogue::read(s);
  // A catalogue failure is carried into kinds, so the single check below shows either error.
  auto kinds = catalogue ? read_asset_kinds(s) : base::Result<AssetKinds>(catalogue.status());
  if (!kinds) return show_error(ui, kinds.status());
  decl::FolderJob job(s);
  Status st = job.open();
  auto rows = st ? job.taxpayers(cpf) : base::Result<std::vector<decl::Taxpayer>>(st);
  if (!rows) return show_error(ui, rows.status());
  if (rows->empty()) return show_error(ui, Status(base::Code::NOT_FOUND, "CPF " + cpf + " não cadastrado"_cps));
  // A non-empty open_on means the declaration is open on a terminal; nothing is checked then.
  if (!rows->front().open_on.empty()) {
    ui.AVISOSN({"Declaração aberta no terminal "_cps + rows->front().open_on, "Confira-a quando for fechada."}, base::BOX_ERROR);
    return;
  }
  ProgressLines progress{ui, 19};
  progress.start();
  ui.message_line("Conferindo...");
  tax::DeclarationEngines tax;
  decl::Declaration d;
  Result result;
  st = check_in_folder(s, job, cpf, *catalogue, *kinds, d, result, tax.engines());
  // The job is closed before the status is tested, so it is closed on failure too.
  job.close();
  ui.message_line("");
  if (!st) return show_error(ui, st);
  progress.end(result.counts);
  // With nothing counted and no findings, only the summary box appears and no dialog opens.
  if (result.counts.total() == 0 && result.findings.empty()) {
    ui.AVISOSN(summary_message(result.counts, 1));
    return;
  }
  std::vector<store::imp11::Record> mine;
  // Only the rows whose CPF equals the declaration's own go to the dialog; the page it returns is
  // not used here.
  for (const auto& r : d.IMP11)
    if (r.CPF == d.vars.CPF) mine.push_back(r);
  show_findings(ui, "Conferência da declaração de "_cps + base::SUBSTR(d.vars.NOMECONTR, 0, 30), mine);
}

Result check_open(ui::Ui& ui, store::Session& s, decl::Declaration& d, int mode) {
  auto catalogue = Catalogue::read(s);
  auto kinds = catalogue ? read_asset_kinds(s) : base::Result<AssetKinds>(catalogue.status());
  if (!kinds) {
    show_error(ui, kinds.status());
    return {};
  }
  // The progress lines cover the bottom of the form the check runs from: they are put back
  // once the summary was read, so nothing of them stays beside the form's own windows.
  const term::SavedArea under = ui.screen().save({22, 0, 23, 79});
  ProgressLines progress{ui, 22};
  progress.start();
  Result result = CONFERE(d, *catalogue, *kinds, [&](std::string_view name) { progress.section(name); });
  write_findings(d.IMP11, d.vars.CPF, result.findings);
  progress.end(result.counts);
  // The box appears only when summary_message gives it lines for this mode.
  if (auto box = summary_message(result.counts, mode); !box.empty()) ui.AVISOSN(box);
  ui.screen().restore(under);
  return result;
}

}  // namespace kardo::check
