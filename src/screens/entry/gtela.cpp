// Drawing and reading a form by its number, and the keys every form shares.
#include <algorithm>

#include "base/codepage.h"
#include "screens/entry/forms.h"
#include "screens/entry/gains_form.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly.h"
#include "screens/entry/monthly_forms.h"
#include "term/keys.h"
#include "ui/menubar.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
namespace k = term::key;

// Form 5: the spouse, estate and departure forms, or the assets and debts.
int form_five(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  return o.OPCIR_1 >= 56 && o.OPCIR_1 <= 58 ? form_small5(c, o, read) : form_grid_host(c, o, read);
}

// The forms of the loop by number. A form not here (yet) shows its frame and says it is not
// available; the keys still move on from it.
struct FormEntry {
  int tela;
  FormRunner run;
};
const FormEntry kForms[] = {
    {1, form_grid_host},
    {2, form_leao},
    {3, form_exempt},
    {4, form_grid_host},
    {5, form_five},
    {6, form_identification},
    {7, form_computation},
    {8, form_gains},
    {9, form_renvar},
    {10, form_balance},
    {11, form_office},
    {12, form_rural},
    {13, form_rural},
    {14, form_rural},
    {15, form_rural},
    {16, form_rural},
    {17, form_rural},
    {22, form_grid_host},
    {23, form_grid_host},
};

int not_built(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  c.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2),
                  static_cast<unsigned char>(c.ui.colours().COR_TEL1));
  const std::string text = "Função não disponível nesta versão."_cps;
  c.ui.screen().write(11, (80 - int(text.size())) / 2, text, static_cast<unsigned char>(c.ui.colours().COR_TEL1));
  return read ? wait_form_key(c, o) : 0;
}

int dispatch(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  for (const FormEntry& f : kForms)
    if (f.tela == o.TELA && f.run) return f.run(c, o, read);
  return not_built(c, o, read);
}

}  // namespace

namespace {

// Alt+U on the field being edited.
void alt_u_key(decl::ScreenContext& c, ui::Reader& reader, const AltU& what) {
  ui::Field& f = reader.field();
  if (f.kind != ui::Field::Kind::NUMBER || f.width < 10) {
    c.ui.refuse();
    return;
  }
  switch (what.kind) {
    case AltU::CTRL_ENTER_FIRST:
      c.ui.AVISOSN({"Tecle antes CTRL ENTER para acionar o conversor mensal do DOLAR"});
      return;
    case AltU::CONVERTER:
      if (std::optional<base::Decimal> reais = CONVERSOR(c.ui, f.number, what.month)) f.number = reais->truncated(f.decimals);
      break;
    case AltU::MONTHS: {
      // The months live only in the window: their total becomes the field's value, and a
      // window left without months keeps the value.
      std::array<base::Decimal, 12> months{};
      MonthlyOptions options;
      options.line_amount = f.number;
      const base::Decimal total = VALORES_MENSAIS(c.ui, months, options);
      if (std::any_of(months.begin(), months.end(), [](const base::Decimal& m) { return !m.is_zero(); }))
        f.number = total.truncated(f.decimals);
      break;
    }
  }
  reader.reload();
}

}  // namespace

bool declaration_key(decl::ScreenContext& c, decl::OpenDeclaration& o, int key, ui::Reader* reader, AltU alt_u) {
  if (key == k::alt('U')) {
    if (!reader) return false;
    alt_u_key(c, *reader, alt_u);
    return true;
  }
  if (key == k::alt('W')) {
    decl::SAL_DEC(c, o);
    return true;
  }
  if (key == k::alt('H')) {
    o.clock.toggle(o.d.vars, c.s.clock());
    decl::show_clock(c, o);
    return true;
  }
  // Alt+S and Alt+K: the calculator, its result typed into the field (as in the grids).
  if (key == k::alt('S') || key == k::alt('K')) {
    if (reader)
      reader->calculator_into_field();
    else
      c.ui.CALCULADORA();
    return true;
  }
  return false;
}

bool menu_key(decl::ScreenContext& c, decl::OpenDeclaration& o, int key) {
  if (!(key & k::ALT) || (key & k::CTRL)) return false;
  int item = 0;
  if (key == k::alt('F') || key == k::alt('T')) {
    item = decl::item_of_key(o, key);
  } else {
    const int base = k::base(key);
    if (base < 'A' || base > 'Z') return false;
    const std::vector<ui::MenuItem> bar = decl::CREATEMAINMENU(o);
    const int open = ui::bar_item_of_letter(bar, char(base));
    if (!open) return false;
    item = ui::choose_from_bar(c.ui, bar, open).command;
    ui::choose_from_bar(c.ui, bar, -1);
  }
  if (!item) return false;
  if (decl::MENUCOMUM(c, o, item)) {
    o.TECLAMUDA = true;
    return true;
  }
  return o.LSAI;
}

ui::Reader::Options form_options() {
  ui::Reader::Options options;
  options.is_exit_key = [](int key) {
    return key != k::alt('W') && key != k::alt('H') && key != k::alt('S') && key != k::alt('K') && key != k::alt('U') &&
           (ui::Reader::usual_exit_key(key) || key == k::SHIFT_TAB);
  };
  return options;
}

int read_fields(FormRun& run, int start) {
  for (;;) {
    ui::Reader::Options options = form_options();
    if (!run.def.exit_keys.empty())
      options.is_exit_key = [&run, usual = options.is_exit_key](int key) {
        return usual(key) || std::find(run.def.exit_keys.begin(), run.def.exit_keys.end(), key) != run.def.exit_keys.end();
      };
    options.on_key = [&run](int key, ui::Reader& r) {
      run.o.clock.key_pressed(run.o.d.vars, run.c.s.clock(), int(run.c.s.define.TEMP_DES.whole()));
      AltU alt_u;
      // The complementary tax of the computation is converted month by month from Ctrl+Enter.
      if (run.def.number == 7 && size_t(r.current()) < run.def.fields.size() &&
          run.def.fields[size_t(r.current())].name == "I13_31")
        alt_u.kind = AltU::CTRL_ENTER_FIRST;
      return declaration_key(run.c, run.o, key, &r, alt_u);
    };
    // The clock runs and a due automatic save is made while the cursor waits in a field.
    options.idle_ms = 1000;
    options.on_idle = [&run] {
      decl::show_clock(run.c, run.o);
      decl::auto_save(run.c, run.o);
    };
    const int key = run.read(std::move(options), start);
    start = run.current;
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(run.c, run.o, key)) return key;
      continue;  // no form chosen: back to the field
    }
    return key;
  }
}

int wait_form_key(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  for (;;) {
    term::Event e = c.ui.terminal().wait(1000);
    if (e.type == term::Event::Type::TICK) {
      decl::show_clock(c, o);
      decl::auto_save(c, o);
      continue;
    }
    if (e.type != term::Event::Type::KEY) continue;
    const int key = e.key;
    o.clock.key_pressed(o.d.vars, c.s.clock(), int(c.s.define.TEMP_DES.whole()));
    if (declaration_key(c, o, key, nullptr)) continue;
    if ((key & k::ALT) && !(key >= (k::ALT | k::F1) && key <= (k::ALT | k::F12))) {
      if (menu_key(c, o, key)) return key;
      continue;
    }
    return key;
  }
}

void MTELA(decl::ScreenContext& c, decl::OpenDeclaration& o) { dispatch(c, o, false); }

int GTELA(decl::ScreenContext& c, decl::OpenDeclaration& o) { return dispatch(c, o, true); }

}  // namespace kardo::entry
