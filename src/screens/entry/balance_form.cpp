// Form 10: the wealth balance — the receipts of the year against its expenses as the cash-flow
// check pairs them, the balance with its alert colour, the values the office types, the nine
// detail lists behind Alt+F1 … Alt+F9, the time and size of the declaration with the fee
// estimate, and the check choice.
#include <cstdio>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "screens/check/screens.h"
#include "decl/items.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly_forms.h"
#include "screens/entry/record_grid.h"
#include "tax/balance.h"
#include "term/keys.h"

namespace kardo::entry {

using base::Decimal;
using decl::Vars;
using namespace base::literals;
namespace k = term::key;

namespace {

const char* kAmount = "@Ez 999,999,999.99";
std::string amount(Decimal v) { return base::Mask::parse(kAmount).format(v, 12, 2); }

// Receipts on the left, expenses on the right, from row 3; values beside their labels.
constexpr int kTop = 3, kLeftLabel = 1, kLeftValue = 25, kRightLabel = 41, kRightValue = 65;
// The lines whose value is typed on the form (their place in BALANCE_FORM's lists).
constexpr size_t kOutrec = 11, kImpoanter = 1, kDespnao = 4, kPrejven1 = 5, kOutrdes = 11;

void refresh(decl::OpenDeclaration& o) {
  if (tax::Calc* calc = o.tax.calc()) {
    calc->CALC(1, 0);
    calc->CALC(2, 0);
    calc->CALC(7, 0);
  }
}

// The consistency check over the open declaration: mode 2 ends with its summary box, mode 3
// (automatic) leaves the findings in the notes of form 11 without a word.
void run_check(FormRun& r, int mode) { check::check_open(r.ui(), r.c.s, r.o.d, mode); }

void paint(FormRun& r) {
  tax::Calc* calc = r.o.tax.calc();
  if (!calc) return;
  const tax::BalanceForm f = tax::BALANCE_FORM(*calc, r.o.d);
  for (size_t i = 0; i < f.receipts.size(); ++i) {
    r.say(kTop + int(i), kLeftLabel, f.receipts[i].label, 23);
    if (i != kOutrec) r.say(kTop + int(i), kLeftValue, amount(f.receipts[i].value));
  }
  for (size_t i = 0; i < f.expenses.size(); ++i) {
    r.say(kTop + int(i), kRightLabel, f.expenses[i].label, 23);
    if (i != kImpoanter && i != kDespnao && i != kPrejven1 && i != kOutrdes)
      r.say(kTop + int(i), kRightValue, amount(f.expenses[i].value));
  }
  const int row = kTop + 15;
  r.say(row, kLeftLabel, "Renda média mensal"_cps, 23);
  r.say(row, kLeftValue, amount(f.monthly_income));
  r.say(row, kRightLabel, f.balance_label, 23);
  r.c.ui.screen().write(row, kRightValue, amount(f.SALDO), f.alert ? r.alert_colour() : r.colour());
  r.say(row + 1, kRightLabel, "Saldo mensal médio"_cps, 23);
  r.say(row + 1, kRightValue, amount(f.monthly_balance));
  // The work on the declaration and what it would cost.
  const long seconds = r.o.clock.elapsed(r.v(), r.c.s.clock());
  char time[32];
  std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  const long long bytes = r.v().TAM_USO.whole();
  const Decimal fee = tax::FEE_ESTIMATE(bytes, seconds, r.c.s.define);
  r.say(row + 2, kLeftLabel,
        std::string("Tempo ") + time + "  Tamanho " +
            std::string(base::ALLTRIM(base::Mask::parse("@Ez 999,999").format(Decimal(bytes), 7, 0))) +
            " bytes  Estimativa" + amount(fee),
        77);
}

FieldDef field(std::string_view name, Member m, std::string label, int row, int col, std::string_view mask,
               std::string hint) {
  FieldDef d;
  d.name = name;
  d.member = m;
  d.label = std::move(label);
  d.row = row;
  d.col = col;
  d.mask = mask;
  d.hint = std::move(hint);
  d.calc = 7;
  return d;
}

FormDef make_balance() {
  FormDef f;
  f.number = 10;
  f.title = "BALANÇO - RECEITAS E DESPESAS DO ANO"_cps;
  const std::string year = std::to_string(tax::kYear.NANOBASE);
  FieldDef somag = field("SOMAG", &Vars::SOMAG, "", kTop + 12, kLeftValue + 14, "!",
                         "Informe com S (sim) ou N (não) deseja a soma desse valor como receita."_cps);
  // Only when a deferred gain is to be received.
  somag.when = [](const FormRun& r) { return !r.v().VALFUTUR.is_zero(); };
  somag.check = [](FormRun&, ui::Field& v) {
    const char a = flag(v.text);
    return a == 'S' || a == 'N';
  };
  FieldDef simples = field("SO_SIMPLES", &Vars::SO_SIMPLES, "Só despesas do simplificado"_cps, kTop + 18, 77, "!",
                           "Informe S para usar as despesas do modelo simplificado no balanço."_cps);
  simples.when = [](const FormRun& r) {
    tax::Calc* calc = r.o.tax.calc();
    return calc && calc->simplified();
  };
  FieldDef alert = field("INDALERTA", &Vars::INDALERTA, "Alerta %", kTop + 18, 10, "@z 99",
                         "Informe o percentual para o alerta.");
  FieldDef fee = field("VALOREC", &Vars::VALOREC, "Cobrar", kTop + 18, 21, "@Ez 99,999,999.99",
                       "Informe o valor a ser cobrado por essa declaração."_cps);
  // The check choice is kept by the open declaration (the record has no field for it).
  FieldDef check = field("CCONFERE", LocalText{}, "Conferir (S/N/A)", kTop + 19, 31, "!",
                         "Digite S para conferir, N para Não ou A para conferência automática."_cps);
  check.check = [](FormRun& r, ui::Field& v) {
    const tax::CheckChoice ch = tax::CCONFERE(std::string(base::RTRIM(v.text)));
    if (!ch.notice.empty()) r.ui().AVISOSN(ch.notice, ch.accepted ? base::BOX_INFO : base::BOX_ERROR);
    if (!ch.accepted) return false;
    r.o.CCONFERE = std::string(1, flag(v.text));
    if (ch.run_check) run_check(r, flag(v.text) == 'S' ? 2 : 3);
    return true;
  };
  check.calc = 0;
  f.fields = {field("OUTREC", &Vars::OUTREC, "", kTop + int(kOutrec), kLeftValue, kAmount,
                    "Informe receitas não previstas ou valor p/compensar despesas."_cps),
              somag,
              field("IMPOANTER", &Vars::IMPOANTER, "", kTop + int(kImpoanter), kRightValue, kAmount,
                    "Impostos pagos p/ Receita em " + year + " como IRPF, G.Capital atrasado, etc"),
              field("DESPNAO", &Vars::DESPNAO, "", kTop + int(kDespnao), kRightValue, kAmount,
                    "Tecle Ctrl Enter para editar as despesas para a manutenção dos bens."_cps),
              field("PREJVEN1", &Vars::PREJVEN1, "", kTop + int(kPrejven1), kRightValue, kAmount,
                    "Informe os prejuízos na vendas bens de pequeno valor que não tenha feito Ganho de Capital."_cps),
              field("OUTRDES", &Vars::OUTRDES, "", kTop + int(kOutrdes), kRightValue, kAmount,
                    "Informe valor de gastos usuais para sua manutenção."_cps),
              simples,
              alert,
              fee,
              check};
  f.paint = paint;
  f.exit_keys = {k::CTRL_ENTER};  // the expense estimates behind DESPNAO
  return f;
}

// A detail list in a window over the form: its rows as DETALH<tt> holds them.
void show_list(FormRun& r, int n) {
  tax::Calc* calc = r.o.tax.calc();
  if (!calc) return;
  const std::vector<tax::DetailRow> rows = tax::DETAIL_LIST(*calc, r.o.d, n);
  if (rows.empty()) {
    r.ui().AVISOSN({"Nada declarado"});
    return;
  }
  const base::Status st = tax::write_detail_list(r.c.s, rows);
  if (!st.ok()) r.ui().AVISOSN({st.message()}, base::BOX_ERROR);
  browse::ArrayGrid g;
  g.titles = {"Descrição"_cps, "Valor", "% Receita"};
  g.widths = {44, 14, 9};
  for (const tax::DetailRow& d : rows)
    g.cells.push_back({d.DESCRICAO, amount(d.VALORDOC), base::Mask::parse("@Ez 9,999.99").format(d.PERCRECE, 8, 2)});
  g.editable_rows.assign(g.cells.size(), false);
  browse::GridOptions options;
  options.rect = {4, 4, std::min(22, 4 + 3 + int(g.cells.size())), 75};
  options.start = {0, 1};
  options.hint = "<Esc> Volta ao balanço"_cps;
  ui::Dialog under(r.ui(), {options.rect.top, options.rect.left, options.rect.bottom, options.rect.right}, "");
  browse::MBROWSE(r.ui(), g, options);
}

// Ctrl+Enter on DESPNAO: the monthly estimates of the cost of keeping the assets (IMP10), each
// under an expense code of DESPESA (its description filled in, the list offered for an unknown
// code). Leaving puts twelve times their sum in DESPNAO; with no estimates before or after, the
// typed DESPNAO is kept.
void upkeep_estimates(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  using R = store::imp10::Record;
  namespace f = store::imp10;
  Ctx x(c, o);
  CodeTable& codes = x.codes(49, "CODDES", "DESCDOA");
  std::vector<RecordColumn<R>> cols;
  RecordColumn<R> code{"Cod", f::CODDESP, "@Z 99"};
  code.check = [&x, &codes](R&, ui::Field& v) {
    if (v.number.is_zero() || codes.has(as_int(v.number))) return true;
    const std::string chosen = x.pick("I6_3");
    if (chosen.empty()) return false;
    v.number = base::VAL(chosen);
    return true;
  };
  code.after = [&codes](R& r) {
    if (const CodeTable::Row* row = codes.find(as_int(r.CODDESP)))
      r.DESCDESP = base::PADR(row->description, width_of<R>(f::DESCDESP));
  };
  cols.push_back(code);
  cols.push_back({"Despesa", f::DESCDESP, "@S25"});
  cols.push_back({"Bem", f::DESCRITEM, "@S25"});
  cols.push_back({"Valor mensal", f::VALODESP, kAmount});
  const bool had_rows = !o.d.IMP10.empty();
  RecordGrid<R> g(o.d.IMP10, std::move(cols));
  g.make_new = [&o]() {
    R r;
    r.CPF = o.d.vars.CPF;
    return r;
  };
  g.stored = [&o](R& r) { r.CPF = o.d.vars.CPF; };
  g.footer_texts = [&o]() {
    Decimal monthly;
    for (const R& r : o.d.IMP10) monthly += r.VALODESP;
    return std::vector<std::string>{"", "Total mensal", "Anual " + amount(decl::yearly_upkeep(o.d.IMP10)),
                                    amount(monthly)};
  };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    if (!confirm(ui, {"Confirma a Exclusão dessa linha?"_cps})) return false;
    g.erase(row);
    return true;
  };
  g.on_key = [&x](ui::Ui& ui, int key, browse::GridCursor& at) { return common_keys(x, ui, key, at, 0); };
  browse::GridOptions options;
  options.rect = {4, 1, 21, 78};
  options.caption = "Despesas mensais para a manutenção dos bens"_cps;
  options.hint = "<Esc> Volta ao balanço  <Ins> insere  <Del> exclui"_cps;
  {
    ui::Dialog under(c.ui, {options.rect.top, options.rect.left, options.rect.bottom, options.rect.right}, "");
    browse::CL5BROWSE(c.ui, g, options);
  }
  if (had_rows || !o.d.IMP10.empty()) o.d.vars.DESPNAO = decl::yearly_upkeep(o.d.IMP10);
}

}  // namespace

const FormDef& balance_form() {
  static const FormDef f = make_balance();
  return f;
}

int form_balance(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  refresh(o);
  FormRun run(c, o, balance_form());
  run.draw();
  if (!read) return 0;
  run.texts["CCONFERE"] = o.CCONFERE;
  run.reload();
  run.repaint();
  if (flag(o.CCONFERE) == 'A') {
    run_check(run, 3);
    run.draw();
  }
  int start = 0;
  for (;;) {
    const int key = read_fields(run, start);
    start = run.current;
    if (key >= (k::ALT | k::F1) && key <= (k::ALT | k::F9)) {
      show_list(run, key - (k::ALT | k::F1) + 1);
      run.draw();
      continue;
    }
    if (key == k::CTRL_ENTER) {
      if (run.current == run.index("DESPNAO")) {
        upkeep_estimates(c, o);
        refresh(o);
        run.reload();
        run.draw();
      }
      continue;
    }
    return key;
  }
}

}  // namespace kardo::entry
