// The screen loop of the open declaration and the transitions between its forms.
#include <algorithm>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "screens/entry/form.h"
#include "screens/entry/forms.h"
#include "screens/entry/internal.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "term/keys.h"
#include "ui/menubar.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
namespace k = term::key;

// The option that shows a form when the loop enters it.
int first_option(int tela) {
  static const int first[] = {0, 11, 21, 31, 41, 51, 61, 71, 81, 91, 72, 62, 101, 102, 103, 104, 105, 106};
  return tela >= 1 && tela <= 17 ? first[tela] : 0;
}

Next form(int tela) { return {tela, first_option(tela)}; }

}  // namespace

Next next_form(int tela, int opcao, int key, bool first_change, bool rural, bool rural_abroad) {
  const int last = rural ? 17 : 11;
  auto after = [&](int t) {
    int n = t + 1;
    if (n == 13 && rural_abroad) n = 14;
    return n;
  };
  auto before = [&](int t) {
    int n = t - 1;
    if (n == 13 && rural_abroad) n = 12;
    return n;
  };
  // Exempt income, then exclusive income, then the dependants.
  auto exempt_next = [&]() -> Next { return opcao == 31 ? Next{3, 32} : Next{4, 41}; };

  if (key == k::ESC) return {};
  if (key >= k::F1 && key <= k::F12) {
    const int n = key - k::F1 + 1;
    switch (n) {
      case 1: return {1, 11};
      case 10: return {10, 72};  // the balance
      case 11: return {11, 62};
      case 12: return rural ? Next{12, 101} : Next{7, 71};
      default: return {n, n * 10 + 1};
    }
  }
  if (key == (k::ALT | k::F2)) return rural ? Next{12, 101} : Next{7, 71};
  if (key == (k::ALT | k::F3)) return {5, 56};
  if (key == (k::ALT | k::F7)) return {4, 43};

  if (key == k::PGUP || key == k::SHIFT_TAB) {
    switch (tela) {
      case 1: return {11, 62};
      case 3: return opcao == 32 ? Next{3, 31} : Next{2, 21};
      case 22: return opcao == 55 ? Next{22, 54} : Next{4, 43};
      case 23: return opcao == 53 || opcao == 51 ? Next{23, 52} : Next{4, 43};
      case 8: case 9: case 10: return {7, 71};
      case 5: return {4, 43};
      default: return form(before(tela));
    }
  }
  if (key == k::PGDN || key == k::TAB) {
    if (first_change && tela == 6) return {1, 11};
    switch (tela) {
      case 3: return exempt_next();
      case 4:
        if (opcao == 41) return {4, 42};
        if (opcao == 42) return {4, 43};
        return {5, 51};
      // The balance follows the computation.
      case 7: return {10, 72};
      case 8: case 9: return {7, 71};
      case 10: return {11, 62};
      case 11: return {1, 11};
      case 22: return opcao == 54 ? Next{22, 55} : Next{6, 61};
      case 23: return opcao == 52 || opcao == 51 ? Next{23, 53} : Next{6, 61};
      default:
        if (tela == last) return last == 17 ? Next{12, 101} : Next{1, 11};
        return form(after(tela));
    }
  }
  if (first_change && tela == 6) return {1, 11};
  if (tela == 3) return exempt_next();
  if (key == k::ENTER) return {};
  // The form was left by its last field.
  if (tela >= 7 && tela <= 10) return {};
  if (tela == 11 && !rural) return {10, 72};
  return form(after(tela));
}

void GIRO(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  for (;;) {
    const bool rural = flag(o.d.vars.TEMRURAL) == 'S';
    const int last = rural ? 17 : 11;
    if (o.TELA == 18) o.TELA = 12;
    if (o.LSAI || o.TELA <= 0 || (o.TELA > last && o.TELA < 22) || o.TELA > 23) break;

    // The form about to take the keyboard draws everything it shows: nothing of the screen
    // before it (a grid's key hints, another form's field hint) stays on its message line.
    c.ui.screen().clear(static_cast<unsigned char>(c.ui.colours().COR_ENCHE));
    c.ui.message_line("");
    if (flag(c.s.config.OPCIRPF) != 'J' && flag(c.s.config.OPCIRPF) != ' ')
      c.ui.screen().write(0, 0,
                          base::PADR("1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal 8=GCap 9=RVar 10=Balan 11=notas 12=AAR", 80),
                          static_cast<unsigned char>(c.ui.colours().COR_MENS));
    else
      ui::choose_from_bar(c.ui, decl::CREATEMAINMENU(o), -1);
    // Reaching the income or the computation form writes the work set, so a recovery after a
    // crash brings back the declaration as it was worked, not as it was last saved.
    if (o.TELA == 1 || o.TELA == 7) {
      store::close_work_copies(c.s);  // a pick list may have left one open
      if (base::Status st = decl::write_work_copies(c.s, o.d); !st)
        c.ui.AVISOSN(base::explain("A cópia de trabalho da declaração não foi gravada."_cps, st), base::BOX_ERROR);
    }
    MTELA(c, o);
    decl::show_clock(c, o);
    if (o.TELA != 10) o.TELANT = o.TELA;
    o.TECLAMUDA = false;
    const int key = GTELA(c, o);
    o.ULTTECLA = key;
    decl::auto_save(c, o);
    if (o.LSAI) break;
    if (o.TECLAMUDA) {  // a top-bar choice: MENUCOMUM set the form
      o.PVEZ = false;
      continue;
    }
    const Next n = next_form(o.TELA, o.OPCIR_1, key, o.PVEZ, rural, flag(o.d.vars.ATV_BRASIL) == 'N');
    o.PVEZ = false;
    if (n.tela == 0) break;
    // Through the top bar's dispatcher, so the option's presets and refusals apply; a refused
    // option keeps the form where it was.
    const int was = o.OPCIR_1, tela = o.TELA;
    if (!decl::MENUCOMUM(c, o, n.opcao)) {
      o.OPCIR_1 = was;
      o.TELA = tela;
      if (o.LSAI) break;
    }
  }
}

}  // namespace kardo::entry
