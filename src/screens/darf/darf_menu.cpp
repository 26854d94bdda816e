/*
 * Keeps the print selection's DARF choice in a file-level flag and runs PREP_DARF. PREP_DARF asks
 * for a CPF, reloads DEFINE, reads that taxpayer's declaration without marking it open, and shows
 * the DARF screen on it.
 */
#include "screens/darf/darf_menu.h"

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "decl/workset.h"
#include "screens/entry/darf_window.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "tax/engines.h"

namespace kardo::darf {

using namespace base::literals;

namespace {
// Set by select_darfs and read by darfs_selected; no function here clears it, so it lasts for the
// program's run.
bool darfs = false;
}  // namespace

void select_darfs() { darfs = true; }
bool darfs_selected() { return darfs; }

bool PREP_DARF(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.text = "CPF: ";
  m.input_width = 11;
  m.mask = "@R 999.999.999-99";
  m.caption = "Impressão de Darfes"_cps;
  const std::string typed(base::ALLTRIM(ui.MENS(m)));
  // A blank entry leaves quietly, with no message.
  if (typed.empty()) return false;
  const std::optional<ids::Cpf> cpf = ids::Cpf::parse(typed);
  if (!cpf) {
    ui.AVISOSN({"CPF inválido"_cps}, base::BOX_ERROR);
    return false;
  }
  if (base::Status st = store::load_define(s); !st) {
    ui.AVISOSN(base::explain("Não foi possível ler a tabela DEFINE"_cps, st), base::BOX_ERROR);
    return false;
  }
  decl::Declaration d;
  tax::DeclarationEngines tax;
  const base::Status st = decl::INIC_VAR(s, d, cpf->digits(), {.mark_open = false}, tax.engines());
  // The other slots are closed right after the read and before its status is checked, so a failed
  // read also leaves them closed.
  store::close_all_but_mark(s);
  if (!st) {
    ui.AVISOSN(base::explain("Não foi possível ler a declaração"_cps, st), base::BOX_ERROR);
    return false;
  }
  decl::ScreenContext c{ui, s, {}, {}};
  entry::DARF(c, d);
  return true;
}

}  // namespace kardo::darf
