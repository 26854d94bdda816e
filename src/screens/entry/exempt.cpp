// Form 3: the exempt income list (option 31) with the detail window of its line 04, and the
// exclusively taxed income list (option 32), which only shows its lines.
#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;
namespace k = term::key;

// The mask of every amount on both lists and in the line-04 detail, always formatted 12 wide with
// 2 decimals.
constexpr std::string_view kAmount = "@Ez 999,999,999.99";
constexpr int kValueCol = 64;

// One line of a list: its label, the variable name the form engine looks fields up by, and a
// pointer to that variable in Vars.
struct Row {
  const char* label;
  std::string_view name;
  Decimal Vars::*member;
  bool typed;  // typed here; the others come from the income grid or other parts
};

// The exempt list: the rows in order, their fields, and which are typed here.
const Row kExempt[] = {
    {"01.Bolsa de Estudo que não representa vantagem ou serviço", "I3_01", &Vars::I3_01, false},
    {"02.Bolsa de estudo recebida como doação por Medico residente", "I3_15", &Vars::I3_15, false},
    {"03.Capital ou prêmio de seguro pago por morte ou invalidez", "I3_02", &Vars::I3_02, true},
    {"04.Indenizações p/rescisão ou acidentes de trabalho,PDV, FGTS", "I3_03", &Vars::I3_03, false},
    {"   Ganhos de capitais isentos (tecle enter para editar)", "I3_04", &Vars::I3_04, true},
    {"09.Lucros e dividendos recebidos pelo titular e dependentes", "I3_05", &Vars::I3_05, false},
    {"10.Parcela isenta da reserva remunerada/aposent.Maior 65 anos", "I3_06", &Vars::I3_06, false},
    {"11.Pensão,aposentadoria ou reforma  moléstia grave/invalidez", "I3_07", &Vars::I3_07, false},
    {"12.Rendimentos de caderneta de poupança e letras hipotecárias", "I3_08", &Vars::I3_08, false},
    {"13.Rendimentos de Sócio ou Titular de ME/EPP exceto ProLabor", "I3_09", &Vars::I3_09, false},
    {"14.Transferência patrimonial  - doações e heranças", "I3_10", &Vars::I3_10, false},
    {"15.Parcela isenta correspondente a atividade rural", "I3_11", &Vars::I3_11, false},
    {"16.IR de anos anteriores compensado judicialmente nesse ano", "I3_12", &Vars::I3_12, false},
    {"17.75% rend. recebido por servidor no exterior convertido R$", "I3_13", &Vars::I3_13, false},
    {"18.Incorporação de reservas ao capital/Bonificação em ações", "I3_14", &Vars::I3_14, false},
    {"19.Transferência patrimonial- meações,dissolução soc.conjugal", "I3_17", &Vars::I3_17, false},
    {"20.Ganhos liquido em mercado a vista na bolsa até 20mil ao mes", "I3_18", &Vars::I3_18, false},
    {"21.Ganhos liquido em ouro, ativo financeiro até 20mil ao mes", "I3_19", &Vars::I3_19, false},
    {"22.Recuperação de prejuízos em Renda Variável", "I3_20", &Vars::I3_20, false},
    {"23.Rendimentos bruto até 90% transp. carga,trator,terraplan.", "I3_21", &Vars::I3_21, true},
    {"24.Rendimentos bruto até 40% transporte de passageiros", "I3_22", &Vars::I3_22, true},
    {"25.Restituição do imposto de renda de anos anteriores", "I3_23", &Vars::I3_23, true},
    {"26.Outros", "I3_24", &Vars::I3_24, false},
};

// No row here is typed, so this list builds no fields and only paints its values and total.
const Row kExclusive[] = {
    {"01.Décimo terceiro salário", "I4_01", &Vars::I4_01, false},
    {"02.Ganhos de capital na alienação de bens e ou direitos", "I4_02", &Vars::I4_02, false},
    {"03.Ganhos na alienação bens/aplicações em moeda estrangeira", "I4_11", &Vars::I4_11, false},
    {"04.Ganhos na alienação em moeda estrangeira em especie", "I4_12", &Vars::I4_12, false},
    {"05.Ganhos líquidos em Renda variável", "I4_03", &Vars::I4_03, false},
    {"06.Rendimentos de aplicações financeiras", "I4_04", &Vars::I4_04, false},
    {"07.Rendimentos recebidos acumuladamente pelo titular", "I4_05", &Vars::I4_05, false},
    {"08.Décimo terceiro salário recebido pelos dependentes", "I4_06", &Vars::I4_06, false},
    {"09.Rendimentos recebidos acumuladamente pelos dependentes", "I4_07", &Vars::I4_07, false},
    {"10.Juros Sobre Capital Próprio", "I4_08", &Vars::I4_08, false},
    {"11.Participação nos Lucros e Resultados", "I4_09", &Vars::I4_09, false},
    {"12.Outros", "I4_10", &Vars::I4_10, false},
};

std::string amount(Decimal v) { return base::Mask::parse(kAmount).format(v, 12, 2); }

// The exempt list's 23 lines and its total fill rows 1 to 24 without a frame; the exclusive
// list sits in a frame.
constexpr int first_row(size_t lines) { return lines > 20 ? 1 : 2; }

// N, the array's length, chooses the layout. Above 20 lines the form has no frame and starts on
// row 1 (exempt: 23 lines on rows 1–23, total on 24). Otherwise it is framed from row 2
// (exclusive: 12 lines on rows 2–13, total on 14).
template <size_t N>
FormDef list_form(const Row (&rows)[N], std::string title, bool with_total_44) {
  FormDef f;
  // An empty rect makes draw clear rows 1 to 24 instead of framing the form.
  if (N > 20) f.rect = {};
  f.number = 3;
  f.title = std::move(title);
  for (size_t i = 0; i < N; ++i) {
    const int row = first_row(N) + int(i);
    // Labels are written as UTF-8 in the table and converted to CP850 here.
    f.texts.push_back({row, 1, base::utf8_to_cp850(rows[i].label)});
    if (!rows[i].typed) continue;
    FieldDef d;
    d.name = rows[i].name;
    d.member = rows[i].member;
    d.row = row;
    d.col = kValueCol;
    d.mask = kAmount;
    // The engine recomputes screen 3 after a typed line really changes.
    d.calc = 3;  // the exempt total
    // Line 04 is the sum of its parts: Enter opens them, nothing is typed on the line itself.
    if (rows[i].name == "I3_04")
      d.check = [](FormRun& r, ui::Field& fl) {
        fl.number = r.v().I3_04;
        return true;
      };
    f.fields.push_back(d);
  }
  // Runs after every repaint. The lines not typed here are set elsewhere, so their values are read
  // from Vars each time.
  f.paint = [&rows, with_total_44](FormRun& r) {
    for (size_t i = 0; i < N; ++i) {
      if (rows[i].typed) continue;
      const int row = first_row(N) + int(i);
      r.say(row, kValueCol, amount(r.v().*rows[i].member));
    }
    const int total_row = first_row(N) + int(N);
    r.say(total_row, 1, "Total...");
    // The exempt list shows I13_44 as its total; the exclusive one shows I13_45.
    r.say(total_row, kValueCol, amount(with_total_44 ? r.v().I13_44 : r.v().I13_45));
    if (with_total_44) r.say(total_row, 12, "Itens com * lançar na tela F1 ** o programa lança."_cps);
  };
  return f;
}

// The detail of exempt line 04: typed parts and the parts carried from capital gains.
void detail_04(FormRun& r) {
  // Parts 05 to 08 are typed. Only 05 to 07 have a carried amount, shown in a second column 14
  // columns to the right.
  Vars& v = r.v();
  // Wide enough for both columns of amounts and their headings inside the frame.
  ui::Dialog box(r.ui(), {6, 4, 17, 76}, "Ganhos de capitais isentos");
  const term::Rect in = box.inside();
  auto say = [&](int row, const std::string& t) { r.c.ui.screen().write(in.top + row, in.left + 1, t, r.colour()); };
  say(0, "                                          Informado    Transportado");
  say(1, "05.Bens de pequeno valor");
  say(2, "06.Único imóvel"_cps);
  say(3, "07.Outros bens imóveis (reaplicação)"_cps);
  say(4, "08.Moeda estrangeira em espécie"_cps);
  const int col = in.left + 38, carried = in.left + 52;
  std::vector<ui::Field> f{ui::Field::Number(in.top + 1, col, v.I3_04GCPV, 12, 2, kAmount),
                           ui::Field::Number(in.top + 2, col, v.I3_04UNIC, 12, 2, kAmount),
                           ui::Field::Number(in.top + 3, col, v.I3_04REDU, 12, 2, kAmount),
                           ui::Field::Number(in.top + 4, col, v.I3_04EXTR, 12, 2, kAmount)};
  auto carried_row = [&](int row, Decimal value) {
    r.c.ui.screen().write(in.top + row, carried, base::Mask::parse(kAmount).format(value, 12, 2), r.colour());
  };
  // The typed total sums the four editors' current values, not Vars, so it reflects entries not
  // yet saved. The carried total sums the three carried parts.
  auto totals = [&]() {
    const Decimal typed = f[0].number + f[1].number + f[2].number + f[3].number;
    const Decimal moved = v.I3_04GCPVC + v.I3_04UNICC + v.I3_04REDUC;
    // Under the typed and the carried columns.
    r.c.ui.screen().write(in.top + 6, in.left + 1, "Totais", r.colour());
    r.c.ui.screen().write(in.top + 6, col, base::Mask::parse(kAmount).format(typed, 12, 2), r.colour());
    r.c.ui.screen().write(in.top + 6, carried, base::Mask::parse(kAmount).format(moved, 12, 2), r.colour());
  };
  carried_row(1, v.I3_04GCPVC);
  carried_row(2, v.I3_04UNICC);
  carried_row(3, v.I3_04REDUC);
  // Every part accepts any value and only refreshes the totals as the operator leaves it.
  for (auto& fl : f)
    fl.valid = [&](ui::Field&) {
      totals();
      return true;
    };
  totals();
  ui::Reader reader(r.ui(), f);
  // Esc discards the typed parts, and Vars stays as it was.
  if (reader.run() == k::ESC) return;
  v.I3_04GCPV = f[0].number;
  v.I3_04UNIC = f[1].number;
  v.I3_04REDU = f[2].number;
  v.I3_04EXTR = f[3].number;
  // Screen 5 is recomputed first, then screen 3, the screen the list's fields name for the exempt
  // total.
  r.recalc(5);
  r.recalc(3);
}

}  // namespace

const FormDef& exempt_form() {
  // Built once on the first call and shared by every run; FormRun keeps a reference to it.
  static const FormDef f = list_form(kExempt, "", true);
  return f;
}
const FormDef& exclusive_form() {
  static const FormDef f = list_form(kExclusive, "RENDIMENTOS SUJEITOS A TRIBUTAÇÃO EXCLUSIVA NA FONTE - Titular"_cps, false);
  return f;
}

int form_exempt(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  // Screen 3 is recomputed before drawing so that the painted values are current.
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(3, 0);
  if (o.OPCIR_1 == 32) {
    FormRun run(c, o, exclusive_form());
    run.draw();
    // With `read` false the list is only drawn, and 0 is returned.
    if (!read) return 0;
    // Display only: Tab, Shift+Tab and Esc leave (and the keys that change form).
    for (;;) {
      const int key = wait_form_key(c, o);
      // This list has no fields, so Enter and the vertical arrows do nothing. Any other key leaves
      // with that key.
      if (key == k::ENTER || key == k::DOWN || key == k::UP) continue;
      return key;
    }
  }
  FormRun run(c, o, exempt_form());
  run.draw();
  if (!read) return 0;
  // index gives -1 when the name is absent, and then Enter never opens the detail.
  const int line04 = run.index("I3_04");
  int start = 0;
  for (;;) {
    ui::Reader::Options options = form_options();
    options.on_key = [&run, line04](int key, ui::Reader& r) {
      if (key == k::ENTER && r.current() == line04) {
        detail_04(run);
        run.reload();
        run.repaint();
        r.reload();
        return true;
      }
      return declaration_key(run.c, run.o, key, &r);
    };
    const int key = run.read(std::move(options), start);
    // The cursor field is kept so that a read resumed after a menu key starts where it stopped.
    start = run.current;
    // Alt keys other than Alt+F1 to Alt+F12 go to the menu. If menu_key handles one, the key is
    // returned and the form is left; otherwise reading goes on at the same field.
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(c, o, key)) return key;
      continue;
    }
    return key;
  }
}

}  // namespace kardo::entry
