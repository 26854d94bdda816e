// The declaration screens: choosing a taxpayer (the register list, another folder, a new
// taxpayer, recovery of the last work set), the open declaration with its top bar, its keys,
// its saves (Alt W, automatic, closing) and leaving it.
//
// These are screens: they work through a ui::Ui and the session, and run the engines of
// workset.h (INIC_VAR, SALVATUDO) and of tax/. The forms that edit the declaration plug in
// through ScreenContext::giro (the screen loop of screens/entry/forms.h); without one each form answers
// that it is not available.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "decl/declaration.h"
#include "decl/workclock.h"
#include "browse/lists.h"
#include "store/session.h"
#include "tax/engines.h"
#include "ui/menubar.h"
#include "ui/ui.h"

namespace kardo::decl {

struct OpenDeclaration;

// What the declaration screens work with.
struct ScreenContext {
  ui::Ui& ui;
  store::Session& s;
  browse::LookupState lookup;
  // GIRO: the screen loop of the declaration's forms, entered with the form (TELA) and the
  // option (OPCIR_1) the top bar or a key chose; it returns when the forms are left.
  std::function<void(ScreenContext&, OpenDeclaration&)> giro;
};

// The open declaration: its variables and rows, the tax engines, the work clock and the
// flags of the screen loop.
struct OpenDeclaration {
  Declaration d;
  tax::DeclarationEngines tax;
  WorkClock clock;
  bool PVEZ = false;       // a taxpayer registered in this opening
  bool LRECUPERA = false;  // opened from the work set as last worked
  std::string CIGNORE;     // "I": leave without saving
  bool LSAI = false;       // leave the declaration
  int TELA = 0;            // the form to show
  int OPCIR_1 = 0;         // the top bar's last item
  int TELANT = 0;          // the form shown before (the balance is not remembered)
  int ULTTECLA = 0;        // the key that ended the last form
  bool TECLAMUDA = false;  // a top-bar choice interrupted the form
  int QTD_DEP = 0;         // dependants
  std::string CQUER = "1"; // the automatic-debit question of the export: "3" asks no more
  // Presets of the form chosen: the income grid's kind (I1_1 "J" or "A", I1_11 "S" holder or
  // "N" dependants) and the capital-gain or variable-income operation kind.
  std::string I1_1, I1_11;
  int TIPO_BEM = 0;
  std::string DAY_TRADE;
  std::string CPF_DEPE;  // the dependant whose carnê-leão or statements the form shows
  std::string CCONFERE;  // the balance form's check choice: "A" checks whenever it is shown
};

// Main-menu commands that go through the taxpayer selection.
// DECLARA: the selection loop for command 11 (open a declaration), 13 (check the chosen
// declaration, mode 1) and 16 (delete the chosen declaration); other commands answer that they
// are not available until their screens exist. Returns when the operator leaves
// the selection.
void DECLARA(ScreenContext& c, int command);

// --- the pieces, for the screens that reuse them and for tests ---

// BUSCA_OUTRO: looks for `cpf` (or, with order 2, the nearest name) in the registers of the
// terminal's other listed folders; at the first hit that folder becomes the current one and
// the CPF and name found are returned. The current folder is kept when none has it.
struct Found {
  std::string cpf, name;
};
std::optional<Found> BUSCA_OUTRO(store::Session& s, const std::string& key, int order);

// The in-declaration top bar (CREATEMAINMENU): its "&Ganho" menu depends on the dependants.
std::vector<ui::MenuItem> CREATEMAINMENU(const OpenDeclaration& o);
// The item of the top bar a shortcut key of the open declaration chooses; 0 when none.
int item_of_key(const OpenDeclaration& o, int key);
// The elapsed work time and the data size on the frame of the open declaration.
void show_clock(ScreenContext& c, OpenDeclaration& o);
// MENUCOMUM: an item of the top bar (or its shortcut key): sets TELA and the presets, applies
// the item's refusals, leaves (17, 111, 112) or saves. True when a form is to be shown.
bool MENUCOMUM(ScreenContext& c, OpenDeclaration& o, int item);
// The open declaration: the top bar and its keys until the declaration is left; then the
// closing save (or the leaving without saving). True when the declaration was saved.
bool run_open_declaration(ScreenContext& c, OpenDeclaration& o);

// SAL_DEC: the intermediate save (Alt W and the automatic save). `automatic` skips a protected
// declaration silently and a save restricted to the end; Alt W's save says "Declaração salva."
// on the message line.
bool SAL_DEC(ScreenContext& c, OpenDeclaration& o, bool automatic = false);
// The automatic save when TEMP_SAL minutes (1 … 97) have passed since the last save.
void auto_save(ScreenContext& c, OpenDeclaration& o);
// SAI_DA_DEC for items 17 (asks), 111 (saves without asking) and 112 (asks, leaves without
// saving): sets LSAI and CIGNORE.
void SAI_DA_DEC(ScreenContext& c, OpenDeclaration& o, int item);
// The closing save: the work clock into the register, SALVATUDO(final), the usage log, the
// export when the settings ask for it. False when nothing was written.
bool close_saving(ScreenContext& c, OpenDeclaration& o);

}  // namespace kardo::decl
