/*
 * Carries out the main menu's print commands. The selection, the printing modes and the lines per
 * sheet are written into the session's CONFIG record and stored at once, and a failed store is
 * shown in an error box. The copies live only in the session. The kind, sheet, pages and whom to
 * print are always read back through stored_selection, so they pass clamp. Commands 51 and 52 hand
 * over to print_selected and reprint_last, the only paths that may ask for a redraw.
 */
#include "screens/print/print_menu.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "print/run.h"
#include "screens/print/send.h"
#include "store/configura.h"

namespace kardo::print {

using namespace base::literals;

Selection stored_selection(const store::Session& s) {
  const store::config::Record& c = s.config;
  // Each stored field goes through clamp, so a value out of range in CONFIG never reaches a run.
  return clamp({int(c.queimp.whole()), int(c.quemod.whole()), int(c.quepag.whole()), int(c.quecon.whole())});
}

namespace {

void keep_config(ui::Ui& ui, store::Session& s) {
  if (base::Status st = store::store_config(s); !st)
    ui.AVISOSN({"Configuração não foi gravada:"_cps, st.message()}, base::BOX_ERROR);
}

// 41–44: one part of the selection changed; the sheet and pages follow the kind's range.
void change_selection(ui::Ui& ui, store::Session& s, int command, int a) {
  // Starting from the stored, clamped selection changes only the one part. Clamping again
  // afterwards brings the other three into the range of a newly chosen kind before all four are
  // written back.
  Selection sel = stored_selection(s);
  switch (command) {
    case 41: sel.QUEIMP = a; break;
    case 42: sel.QUEMOD = a; break;
    case 43: sel.QUEPAG = a; break;
    case 44: sel.QUECON = a; break;
  }
  sel = clamp(sel);
  store::config::Record& c = s.config;
  c.queimp = sel.QUEIMP;
  c.quemod = sel.QUEMOD;
  c.quepag = sel.QUEPAG;
  c.quecon = sel.QUECON;
  keep_config(ui, s);
  // Only a change of kind reports what was chosen, or that the kind cannot be printed.
  if (command != 41) return;
  if (built_kinds().find(sel.QUEIMP))
    ui.AVISOSN({"Selecionado para imprimir: " + std::string(base::ALLTRIM(kind_label(sel.QUEIMP)))});
  else
    ui.AVISOSN({missing_kind_message(sel.QUEIMP)});
}

// 46: MOSIMP, MOSTEL and MOSCPF.
void printing_modes(ui::Ui& ui, store::Session& s) {
  auto ask = [&](const char* question, std::string& flag) {
    // Any answer but "S", Esc included, stores "N".
    flag = ui.AVISOSN({base::utf8_to_cp850(question)}, base::BOX_YES_NO) == "S" ? "S" : "N";
  };
  ask("Mostre as Impressoras Existentes antes de imprimir ?", s.config.mosimp);
  ask("Mostre no video o texto a ser impresso antes de imprimir ?", s.config.mostel);
  ask("Cria uma cópia (TXT) do texto a ser impresso?", s.config.mosCPF);
  keep_config(ui, s);
}

// 47: NRO_VIAS, one digit, 0 is 1.
void copies(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.text = "Informe o nro vias (vezes) a imprimir";
  m.input = base::Mens::Input::NUMBER;
  m.value = std::to_string(s.NRO_VIAS);
  m.input_width = 1;
  m.mask = "9";
  // The typed digit goes through copies_of and is kept only in the session, not in CONFIG.
  s.NRO_VIAS = copies_of(int(base::CAR_TO_VAL(base::ALLTRIM(ui.MENS(m))).whole()));
}

// 54: NROLINHAS, 50 … 66.
void lines_per_sheet(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.text = "Informe nro. de linhas da folha a ser impressa:";
  m.input = base::Mens::Input::NUMBER;
  m.value = s.config.NRO_LIN.text(0);
  m.input_width = 2;
  m.mask = "@z 99";
  m.hint = "Número entre 50 a 66"_cps;
  // lines_of returns both the lines to keep and whether the answer was out of range. The notice is
  // shown, but the returned lines are still stored.
  const LinesAnswer answer = lines_of(int(base::CAR_TO_VAL(base::ALLTRIM(ui.MENS(m))).whole()));
  if (answer.out_of_range) ui.AVISOSN({lines_out_of_range_message()}, base::BOX_INFO);
  s.config.NRO_LIN = answer.lines;
  keep_config(ui, s);
}

}  // namespace

bool print_command(ui::Ui& ui, store::Session& s, int command, int a) {
  switch (command) {
    // These commands only show boxes, so no redraw is needed.
    case 41: case 42: case 43: case 44: change_selection(ui, s, command, a); return false;
    case 45: ESC_IMP(ui, s); return false;
    case 46: printing_modes(ui, s); return false;
    case 47: copies(ui, s); return false;
    case 48: {
      const std::string printer(base::RTRIM(s.listaimp.NOMEIMP));
      // An empty printer name is shown as the NAO DOS printer, matching what print_selected
      // assumes.
      ui.AVISOSN(selection_lines(stored_selection(s), printer.empty() ? kNaoDos : printer, s.NRO_VIAS),
                 base::BOX_INFO, selection_caption());
      return false;
    }
    case 51: return print_selected(ui, s);
    case 52: reprint_last(ui, s); return false;
    case 54: lines_per_sheet(ui, s); return false;
    // Any other command number only reports that it is not available.
    default: ui.not_available(); return false;
  }
}

}  // namespace kardo::print
