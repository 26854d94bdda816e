// The forms that host grids: income from legal entities (1) with its totals box, the
// dependants, alimony, heirs and payments (4), the assets and debts (5) and their zoomed grids
// (22, 23), and the notes under the office data (11).
#include "screens/check/screens.h"
#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "term/keys.h"
#include "screens/entry/grids.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;
namespace k = term::key;

std::string amount(Decimal v) { return base::Mask::parse("@Ez 999,999,999.99").format(v, 12, 2); }
// The narrower amount of the right half of the totals box and of the payments' footer line
// (13 cells), so that labels and figures fit inside the frame.
std::string short_amount(Decimal v) { return base::Mask::parse("@Ez 99,999,999.99").format(v, 11, 2); }
Decimal not_below_zero(Decimal v) { return v < Decimal() ? Decimal() : v; }

void write(decl::ScreenContext& c, int row, int col, std::string_view text) {
  c.ui.screen().write(row, col, text, static_cast<unsigned char>(c.ui.colours().COR_TEL1));
}

std::string title_of(int option) {
  switch (option) {
    case 11: return "RENDIMENTOS TRIBUTÁVEIS E ISENTOS RECEBIDOS DE PESSOAS JURÍDICAS"_cps;
    case 12: return "(RRA) RENDIMENTOS TRIBUTÁVEIS DE PESSOA JURÍDICA RECEBIDOS ACUMULADAMENTE "_cps;
    case 13: return "TODOS OS RENDIMENTOS RECEBIDOS E IMPOSTOS PAGOS PELOS DEPENDENTES";
    case 14: return "(RRA) REND.TRIBUTÁVEIS DE P.JURÍDICA RECEBIDO ACUMULADAMENTE P/DEPENDENTES"_cps;
    case 41: return "   RELAÇÃO DOS DEPENDENTES "_cps;
    case 42: return "   RELAÇÃO DOS ALIMENTANDOS"_cps;
    case 43: case 44: return "   RELAÇÃO DOS PAGAMENTOS E DOAÇÕES EFETUADAS "_cps;
    case 45: return "    RELAÇÃO DOS HERDEIROS "_cps;
    case 51: case 52: case 54: return "DECLARAÇÃO DE BENS"_cps;
    case 53: case 55: return "DÍVIDAS E ONUS REAIS"_cps;
    default: return {};
  }
}

}  // namespace

// The totals box of form 1: holder and dependants side by side.
void paint_income_totals(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  const Vars& v = o.d.vars;
  tax::Calc* calc = o.tax.calc();
  const tax::Totals t = calc ? calc->totals() : tax::Totals{};
  const int top = 15;
  c.ui.draw_frame({top, 0, 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2),
                  static_cast<unsigned char>(c.ui.colours().COR_TEL1));
  // Left half: label in columns 1–14, holder 15–28, dependants 29–42; right half: label
  // 43–52, holder 53–65, dependants 66–78.
  write(c, top + 1, 15, "      Titular    Dependente");
  write(c, top + 1, 53, "     Titular   Dependente");
  struct Row {
    const char* left;
    Decimal lh, ld;
    const char* right;
    Decimal rh, rd;
  };
  const Row rows[] = {
      {"P. Jurídica", v.I13_01, v.I13_02, "Rec. Fonte", v.I13_27, v.I13_28},
      {"13ro Salário", v.I4_01, v.I4_06, "Prev./INSS", t.NPREVTIT + v.CARNEINSS + t.I13_10A, t.NPREVDEP + v.CARNEDEPEN + t.I13_10B},
      {"P.Físi/Exter.", v.I13_03 + v.I13_49, v.I13_04 + v.I13_50, "Carnê Leão", v.I13_29, v.I13_30},
      {"Receb. Acumul.", v.I13_05, v.I13_06, "Retido RRA", t.I13_34A, t.I13_34B},
      {"Isentos", not_below_zero(v.I13_44 - t.exempt_dependants), t.exempt_dependants, "Devido RRA", t.I13_25A, t.I13_25B},
      {"Trib. Fonte", not_below_zero(v.I13_45 - t.exclusive_dependants - v.I4_01), t.exclusive_dependants, "Exterior", v.I13_32,
       Decimal()},
  };
  for (int i = 0; i < 6; ++i) {
    const Row& r = rows[i];
    const int row = top + 2 + i;
    write(c, row, 1, base::PADR(base::utf8_to_cp850(r.left), 14));
    write(c, row, 15, amount(r.lh) + amount(r.ld));
    write(c, row, 43, base::PADR(base::utf8_to_cp850(r.right), 10));
    write(c, row, 53, short_amount(r.rh) + (i == 5 ? std::string(13, ' ') : short_amount(r.rd)));
  }
}

namespace {

// The grid a host form runs for its option. Form 5 keeps its assets and debts in its own
// window (grids 5 and 6); the menu's "only assets" and "only debts" are the zoomed forms 22/23.
// The ECA dialog (44) opens over the payments.
int host_grid(const decl::OpenDeclaration& o) {
  if (o.TELA == 5) return o.OPCIR_1 == 53 ? 6 : 5;
  if (o.TELA == 4 && o.OPCIR_1 == 44) return 4;
  return grid_of_option(o.OPCIR_1);
}

void draw_host(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  const bool income = o.TELA == 1;
  c.ui.draw_frame({1, 0, income ? 14 : 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2),
                  static_cast<unsigned char>(c.ui.colours().COR_TEL1), title_of(o.OPCIR_1).substr(0, 76));
  if (income) paint_income_totals(c, o);
  if (o.TELA == 4 && o.OPCIR_1 == 43) {
    tax::Calc* calc = o.tax.calc();
    write(c, 22, 1, "Total de devolução de médicos/hospital (Lançar em outros isentos)"_cps);
    write(c, 22, 66, short_amount(calc ? calc->totals().I13_14D : Decimal()));
  }
  // The form shows its grid before the operator moves into it.
  if (const int grid = host_grid(o)) MOSTRA(c, o, grid, true);
}


// The dependants' grid left: a changed count recomputes the carnê-leão months; the months of a
// dependant no longer among the dependants are deleted.
void after_dependants(decl::OpenDeclaration& o, int before) {
  tax::Calc* calc = o.tax.calc();
  const int now = calc ? calc->NRODP() : 0;
  if (calc && now != before) {
    calc->totals().LEAO_CAL = false;
    calc->CALC(1, 0);
    calc->CALC(2, 0);
  }
  auto& months = o.d.IMP12;
  months.erase(std::remove_if(months.begin(), months.end(),
                              [&](const store::imp12::Record& m) {
                                const std::string cpf(base::ALLTRIM(m.CPFdepen));
                                if (cpf.empty()) return false;  // the holder's
                                for (const auto& d : o.d.IMP03)
                                  if (d.CODIDEPEN < Decimal(98) && base::ALLTRIM(d.CPFDEPEN) == cpf) return false;
                                return true;
                              }),
               months.end());
}

}  // namespace

int form_grid_host(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  for (;;) {
    draw_host(c, o);
    if (!read) return 0;
    if (o.TELA == 4 && o.OPCIR_1 == 44) {
      const int key = ECA_DIALOG(c, o);
      return key;
    }
    tax::Calc* calc = o.tax.calc();
    const int dependants = calc ? calc->NRODP() : 0;
    if (o.TELA == 4 && o.OPCIR_1 == 43 && calc) calc->CALC(4, 0);
    // Form 1 repaints its totals box after every change in the income grid.
    auto totals = [&c, &o]() {
      if (tax::Calc* now = o.tax.calc()) now->BALANCO();
      paint_income_totals(c, o);
    };
    const int key = EDITA(c, o, host_grid(o), true, o.TELA == 1 ? std::function<void()>(totals) : std::function<void()>());
    if (o.TELA == 4 && o.OPCIR_1 == 41) after_dependants(o, dependants);
    if (o.TELA == 4 && o.OPCIR_1 == 43 && calc) calc->CALC(4, 0);
    if (calc) calc->CALC(7, 0);
    if (o.TECLAMUDA || o.LSAI) return key;
    // Alt+Z and Alt+X in the assets and debts: the zoomed asset and debt grids.
    if ((o.TELA == 5 || o.TELA == 22 || o.TELA == 23) && (key == k::alt('Z') || key == k::alt('X'))) {
      if (decl::MENUCOMUM(c, o, key == k::alt('Z') ? 54 : 55)) {
        o.TECLAMUDA = true;
        return key;
      }
      continue;
    }
    // A top-bar letter pressed in the grid: the same menu as on a form's fields.
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(c, o, key)) return key;
      continue;
    }
    // Inside form 1 Tab and Shift+Tab move between its four options.
    if (o.TELA == 1 && (key == k::TAB || key == k::SHIFT_TAB)) {
      const int was = o.OPCIR_1, next = o.OPCIR_1 + (key == k::TAB ? 1 : -1);
      if (next >= 11 && next <= 14 && !decl::MENUCOMUM(c, o, next)) o.OPCIR_1 = was;
      continue;
    }
    // Inside form 5 Tab and Shift+Tab alternate between the assets and the debts.
    if (o.TELA == 5 && (key == k::TAB || key == k::SHIFT_TAB)) {
      o.OPCIR_1 = o.OPCIR_1 == 53 ? 52 : 53;
      if (calc) {
        calc->FI7_T();
        calc->FI8_T();
      }
      continue;
    }
    return key;
  }
}

int form_office(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  // Entering the notes runs the check (mode 3): the findings are in the notes grid below.
  if (read) check::check_open(c.ui, c.s, o.d, 3);
  FormRun run(c, o, office_form());
  run.draw();
  MOSTRA(c, o, grid_of_option(62));
  if (!read) return 0;
  int key = read_fields(run);
  // Enter or Tab after the last field: into the notes grid.
  if ((key == k::ENTER || key == k::TAB || key == k::DOWN) && !o.TECLAMUDA && !o.LSAI) key = EDITA(c, o, grid_of_option(62));
  return key;
}

}  // namespace kardo::entry
