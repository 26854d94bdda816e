/*
 * Maps a form's option code to a grid number and each grid to its window, sends a grid number to
 * the function that builds that grid, and builds the payments grid (grid 4). dispatch makes a Ctx
 * over the screen context and the open declaration, marks it hosted when a form draws the frame,
 * and calls the builder. Each builder configures a RecordGrid over one of the declaration's row
 * vectors, using column hooks (check before a value is stored, after once it is stored, hint on
 * the message line) and grid hooks (make_new, stored, on_remove, on_key, footer_texts). EDITA runs
 * the grid and then recomputes the totals; MOSTRA only paints the grid.
 */
#include "screens/entry/grids.h"

#include <map>
#include <memory>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/grid.h"
#include "decl/items.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/monthly.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "ids/payments.h"
#include "store/abertura.h"
#include "tax/calc.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {

// ---------------------------------------------------------------------------------------
// Payments (grid 4)

// Alt+U: the twelve months of a payment (I6_401 … I6_412); the line's total becomes their sum
// and its limits run again.
void payment_months(Ctx& x, store::imp06::Record& r) {
  namespace f = store::imp06;
  // Pointers to the twelve month members, found by field number: month m (0 for the first) is
  // field I6_401 + m. The monthly window therefore reads and writes the record itself.
  std::array<Decimal*, 12> fields{};
  for (int m = 0; m < 12; ++m) fields[size_t(m)] = number_member(r, f::I6_401 + m);
  MonthlyOptions mo;
  // employer is true only for code 50. months_into gets it along with the last month allowed and
  // the line's current total, and its result replaces I6_4.
  mo.employer = as_int(r.I6_3) == 50;
  mo.last_month = last_month(x);
  mo.line_amount = r.I6_4;
  r.I6_4 = months_into(x, fields, mo);
  // The record is stamped with the declaration's CPF again and its limits are rerun, because I6_4
  // has just changed outside the column's after hook.
  r.CPF = x.o.d.vars.CPF;
  payment_limits(x, r);
}

int payments(Ctx& x, bool paint_only) {
  using R = store::imp06::Record;
  namespace f = store::imp06;
  auto& d = x.o.d;
  // Code table 49 lists the payment codes by CODDES, with DESCDOA as the description; the check
  // and the hint below both read it.
  CodeTable& codes = x.codes(49, "CODDES", "DESCDOA");
  std::vector<RecordColumn<R>> cols;
  cols.push_back({"Nome do beneficiário"_cps, f::I6_1, "@S25"});
  RecordColumn<R> code{"Cod", f::I6_3, "99"};
  // A zero code passes. A nonzero code missing from the table opens the pick list, and leaving the
  // list without a choice refuses the value. A chosen code replaces the typed one before the
  // alimony test.
  code.check = [&x, &codes](R&, ui::Field& v) {
    int c = as_int(v.number);
    if (c != 0 && !codes.has(c)) {
      std::string chosen = x.pick("I6_3");
      if (chosen.empty()) return false;
      v.number = base::VAL(chosen);
      c = as_int(v.number);
    }
    // An alimony code needs at least one family member coded 98 or 99, the codes the family grid
    // keeps for alimony recipients; without one, the value is refused.
    if (ids::payment_code(c).alimony) {
      bool any = false;
      for (const auto& m : x.o.d.IMP03) any = any || as_int(m.CODIDEPEN) == 98 || as_int(m.CODIDEPEN) == 99;
      if (!any) {
        x.c.ui.AVISOSN({"Para lançar a pensão precisa antes cadastrar o alimentando"_cps}, base::BOX_ERROR);
        return false;
      }
    }
    return true;
  };
  // The code's description on the message line, while the code is typed and once it is stored.
  code.hint = [&codes](const R& r) { return codes.shown(as_int(r.I6_3)); };
  code.after = [&x, &codes](R& r) { x.c.ui.message_line(codes.shown(as_int(r.I6_3))); };
  cols.push_back(code);
  RecordColumn<R> nr{"Nr", f::I6_6, "@Z 99"};
  // The person number column hands its before, check and hint to the shared person_number helpers.
  nr.before = [&x](R& r) { return person_number_before(x, r); };
  nr.check = [&x](R& r, ui::Field& v) { return person_number_check(x, r, v); };
  nr.hint = [&x](const R& r) { return person_number_hint(x, r); };
  cols.push_back(nr);
  RecordColumn<R> id{" CPF/CNPJ/NIT", f::I6_2, "", 18};
  // The payee's id is checked against the code already stored on the row, so what is accepted
  // depends on I6_3.
  id.check = [&x](R& r, ui::Field& v) { return payee_id_check(x, as_int(r.I6_3), v); };
  cols.push_back(id);
  // The limits by code and the non-deductible part come from the tax engine, on the row as
  // stored (a new line exists once its first value is stored).
  RecordColumn<R> paid{"Total Pago", f::I6_4, kAmount};
  paid.after = [&x](R& r) { payment_limits(x, r); };
  cols.push_back(paid);
  RecordColumn<R> nded{"N.Dedutível"_cps, f::I6_5, kAmount};
  nded.after = [&x](R& r) {
    // The row's index in IMP06 is its distance from the vector's start. The engine returns the
    // non-deductible part for that index, which replaces what was typed; without a Calc the typed
    // value stays.
    if (tax::Calc* calc = x.o.tax.calc()) r.I6_5 = calc->FCONFNDEDU(size_t(&r - x.o.d.IMP06.data()), r.I6_5);
  };
  cols.push_back(nded);
  RecordColumn<R> emp{"CPF Empregado", f::I6_7, "@R 999.999.999-99"};
  emp.check = [&x](R&, ui::Field& v) { return bool(ids::VAL_CPF(x.c.s.op, v.text, false)); };
  cols.push_back(emp);

  // No filter is set here, unlike the income and family grids, so the grid runs over IMP06 as it
  // stands.
  RecordGrid<R> g(d.IMP06, std::move(cols));
  g.make_new = [&d]() {
    R r;
    r.CPF = d.vars.CPF;
    return r;
  };
  // Each stored value restamps the row with the declaration's CPF, so lines filled by hand and
  // lines filled by the keys below both carry it.
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.footer_texts = [&g]() {
    // Six texts for the first six columns: the label under the name, blanks under code, number and
    // id, then the sums of Total Pago and N.Dedutível over the shown rows.
    return std::vector<std::string>{"Totais", "", "", "", amount(total(g, &R::I6_4)), amount(total(g, &R::I6_5))};
  };
  // The line is deleted only after a yes; returning false leaves it in place.
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    return true;
  };
  g.on_key = [&x, &g](ui::Ui& ui, int key, browse::GridCursor& c) {
    const bool on_row = c.row < g.row_count();
    switch (key) {
      case k::ENTER:
        // Enter on "Total Pago" opens its months; any other cell, or the new line, is edited.
        if (!on_row || g.record_columns()[c.col].field != f::I6_4) return false;
        payment_months(x, g.record(c.row));
        return true;
      case k::ALT | 'U':
        // Alt+U on the new line, past the last row, does nothing but is still consumed.
        if (on_row) payment_months(x, g.record(c.row));
        return true;
      case k::ALT | k::F4: {
        // A remembered payee fills the line's name, number and code.
        auto v = aux_pick(x, "AuxPag");
        if (!v) return true;
        // On the new line a record is appended first, and record(c.row) then reaches it. If
        // appending fails, the key is consumed with no change.
        if (!on_row && !g.append()) return true;
        R& r = g.record(c.row);
        // Remembered values are padded to each member's width so the fixed-width fields keep their
        // size.
        r.I6_1 = base::PADR((*v)["NOME"], width_of<R>(f::I6_1));
        r.I6_2 = base::PADR((*v)["CGCCPF"], width_of<R>(f::I6_2));
        r.I6_3 = base::VAL((*v)["CODIGO"]);
        r.CPF = x.o.d.vars.CPF;
        payment_limits(x, r);
        return true;
      }
      case k::CTRL_ENTER:
        if (on_row) {
          const R& r = g.record(c.row);
          // Only an existing line is remembered, with its trimmed name and id and its whole code;
          // Ctrl+Enter on the new line does nothing.
          aux_remember(x, 53, {{"NOME", std::string(RTRIM(r.I6_1))}, {"CGCCPF", std::string(RTRIM(r.I6_2))},
                               {"CODIGO", std::to_string(as_int(r.I6_3))}});
        }
        return true;
      default:
        return common_keys(x, ui, key, c, g.row_count());
    }
  };
  // Before the grid runs, the engine's totals are flagged as not computed (JA_CALC false); this
  // happens only when a Calc is open.
  if (tax::Calc* calc = x.o.tax.calc()) calc->totals().JA_CALC = false;
  return x.run(g, 4, paint_only, "   RELAÇÃO DOS PAGAMENTOS E DOAÇÕES EFETUADAS "_cps);
}

}  // namespace

// ---------------------------------------------------------------------------------------

int grid_of_option(int option) {
  // Unknown options and options without a grid give 0. Several options share one grid: 41, 42 and
  // 45 all give 3, and the family grid then reads OPCIR_1 itself to choose its list.
  switch (option) {
    case 11: return 1;
    case 12: case 14: return 20;
    case 13: return 2;
    case 41: case 42: case 45: return 3;
    case 43: return 4;
    case 51: return 5;
    case 52: return 22;
    case 53: return 23;
    case 54: return 8;
    case 55: return 9;
    case 62: return 11;
    default: return 0;
  }
}

term::Rect grid_window(int grid) {
  switch (grid) {
    // The three income grids share one window. Grids 8, 9, 22 and 23 take nearly the whole screen,
    // and every grid not listed gets the default.
    case 1: case 2: case 20: return {2, 0, 13, 79};
    case 11: return {12, 1, 22, 78};
    case 13: return {6, 20, 18, 70};
    case 21: return {6, 10, 18, 70};
    case 27: return {5, 2, 17, 49};
    case 8: case 9: case 22: case 23: return {1, 0, 22, 79};
    default: return {2, 0, 21, 79};
  }
}

// Only the bottom comes from the grid's own window, so a hosted income grid ends at row 13 and the
// other grids end where their own window ends.
term::Rect hosted_window(int grid) { return {2, 1, grid_window(grid).bottom, 78}; }

namespace {

int dispatch(decl::ScreenContext& c, decl::OpenDeclaration& o, int grid, bool paint_only, bool in_form,
             const std::function<void()>& changed = {}) {
  // A fresh Ctx is built on each call. hosted holds the grid number only when a form draws the
  // frame, and changed is copied in for the builders to call.
  Ctx x(c, o);
  if (in_form) x.hosted = grid;
  x.changed = changed;
  switch (grid) {
    case 1: case 2: case 20: return income(x, grid, paint_only);
    case 3: return family(x, paint_only);
    case 4: return payments(x, paint_only);
    case 5: case 8: case 22: return assets(x, grid, paint_only);
    case 6: case 9: case 23: return debts(x, grid, paint_only);
    case 11: return notes(x, paint_only);
    case 13: return losses(x, paint_only);
    // Grids 21 and 27 reached by number use reference 0; the asset grid opens the instalments with
    // the asset's own reference.
    case 21: return heirs_shares(x, 0, paint_only);
    case 27: return instalments(x, 0, paint_only);
    default:
      // Painting an unknown grid stays silent, and entering one shows the not-available box;
      // either way Esc is returned.
      if (!paint_only) c.ui.not_available();
      return k::ESC;
  }
}

}  // namespace

int EDITA(decl::ScreenContext& c, decl::OpenDeclaration& o, int grid, bool in_form, const std::function<void()>& changed) {
  const int key = dispatch(c, o, grid, false, in_form, changed);
  // Leaving a grid recomputes what the forms show, on the open declaration's own Calc (the
  // forms keep pointers to it across the grid).
  if (tax::Calc* calc = o.tax.calc()) {
    // With a Calc, the engine rebalances in place, so the pointers the forms hold stay valid.
    // Otherwise the engines' recompute, when set, runs over the declaration data.
    calc->BALANCO();
  } else {
    decl::Engines e = o.tax.engines();
    if (e.recompute) e.recompute(c.s, o.d);
  }
  return key;
}

void MOSTRA(decl::ScreenContext& c, decl::OpenDeclaration& o, int grid, bool in_form) {
  // Runs the same builder with paint_only true. The key it returns is dropped and nothing is
  // recomputed.
  dispatch(c, o, grid, true, in_form);
}

}  // namespace kardo::entry
