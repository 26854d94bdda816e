// VEJA_IMOV: the asset details window, by the asset's code and the kind (TIPO) of the code.
#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/items.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/postcode.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "store/abertura.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {

// One labelled line of the window, bound to a member of the asset row (none: a label or a
// separator only).
struct Line {
  Line(std::string label, std::string* text, base::Date* date, base::Decimal* number, int width = 0, std::string mask = {})
      : label(std::move(label)), text(text), date(date), number(number), width(width), mask(std::move(mask)) {}
  std::string label;
  std::string* text = nullptr;
  base::Date* date = nullptr;
  base::Decimal* number = nullptr;
  int width = 0;
  std::string mask;
  // The check on leaving; `window` reaches the other fields (a look-up that fills the state).
  std::function<bool(ui::Field&, struct Window& window)> valid;
  std::function<bool(struct Window& window)> when;
  bool has_field() const { return text || date || number; }
};

// The fields of the window as it is read.
struct Window {
  std::vector<Line>* lines = nullptr;
  std::vector<ui::Field>* fields = nullptr;
  std::vector<size_t> line_of;  // field → line
  // The field bound to a member, or nullptr when the window has none.
  ui::Field* field_of(const void* member) {
    for (size_t i = 0; i < line_of.size(); ++i) {
      const Line& l = (*lines)[line_of[i]];
      if (l.text == member || l.date == member || l.number == member) return &(*fields)[i];
    }
    return nullptr;
  }
};

// Reads the window's lines at row 5, column 40, 38 columns wide, again and again until Esc.
// The lines are built anew by `build` after every read, from the members as they stand, so a
// change that reshapes the window (the registration answer) or a key that fills members
// (`on_key`: Alt+B, the bank list) shows at once; after a reshape or such a key the cursor
// goes back to the field it was on. Every read puts the fields back into their members.
void read_window(Ctx& x, const std::function<std::vector<Line>()>& build, const std::string& caption,
                 const std::function<bool(int)>& on_key = {}) {
  ui::Ui& ui = x.c.ui;
  int start = 0;
  for (;;) {
    std::vector<Line> lines = build();
    const int height = int(lines.size()) + 2;
    ui::Dialog dlg(ui, {5, 40, 5 + height - 1, 77}, caption);
    const term::Rect in = dlg.inside();
    const uint8_t colour = uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE));
    std::vector<ui::Field> fields;
    Window w;
    w.lines = &lines;
    w.fields = &fields;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      const int row = in.top + int(i);
      ui.screen().write(row, in.left, base::PADR(l.label, size_t(in.right - in.left + 1), l.has_field() ? ' ' : '\xC4'),
                        colour);
      if (!l.has_field()) continue;
      const int col = in.left + int(l.label.size()) + 1;
      ui::Field f = l.date ? ui::Field::DateField(row, col, *l.date)
                    : l.number ? ui::Field::Number(row, col, *l.number, l.width, 1, l.mask)
                               : ui::Field::Text(row, col, base::PADR(*l.text, size_t(l.width)), l.width, l.mask);
      // A text wider than the room left on its line scrolls inside the window.
      const int room = in.right - col + 1;
      const bool plain = l.mask.empty() || base::UPPER(l.mask).starts_with("@S");
      if (l.text && plain && f.shown_width() > room) {
        f.mask_text = "@S" + std::to_string(room);
        f.mask = base::Mask::parse(f.mask_text);
      }
      w.line_of.push_back(i);
      fields.push_back(f);
    }
    for (size_t n = 0; n < fields.size(); ++n) {
      const Line& l = lines[w.line_of[n]];
      if (l.valid) fields[n].valid = [&w, &l](ui::Field& v) { return l.valid(v, w); };
      if (l.when) fields[n].when = [&w, &l](const ui::Field&) { return l.when(w); };
    }
    ui::Reader::Options ro;
    ro.start = start;
    ui::Reader r(ui, fields, ro);
    const int key = r.run();
    const int at = r.current();
    for (size_t n = 0; n < fields.size(); ++n) {
      const Line& l = lines[w.line_of[n]];
      if (l.date) *l.date = fields[n].date;
      else if (l.number) *l.number = fields[n].number;
      else *l.text = base::PADR(fields[n].text, size_t(l.width));
    }
    if (key == k::ESC) return;
    // After a key of the window or a change of its shape the cursor stays on its field;
    // otherwise the reading starts again from the top.
    const bool handled = on_key && on_key(key);
    start = handled || build().size() != lines.size() ? at : 0;
  }
}

bool yes_no(Ctx& x, ui::Field& v, const std::string& why) {
  std::string_view a = RTRIM(v.text);
  if (a == "S" || a == "N") return true;
  x.c.ui.AVISOSN({"Informe com 'S'(Sim) ou 'N'(Não) "_cps + why}, base::BOX_ERROR);
  return false;
}

// A bank's CNPJ and name into the bank list, unless that CNPJ is already there.
void remember_bank(Ctx& x, const std::string& cnpj, const std::string& name) {
  const std::string digits = ids::TIRA_PONTO(cnpj);
  if (digits.empty() || !filled(name)) return;
  if (!store::ABERTURA(x.c.s, 77)) return;
  xbase::Table* t = x.c.s.table(77);
  if (!t) return;
  const int fc = t->field_index("CNPJ"), fn = t->field_index("NOME");
  for (t->go_top(); !t->eof(); t->skip())
    if (ids::TIRA_PONTO(t->text(fc)) == digits) return;
  const int was = x.c.s.current;
  x.c.s.current = 77;
  if (store::ADD_REC(x.c.s, 5)) {
    t->set_text(fc, digits);
    t->set_text(fn, name);
    t->commit();
    t->unlock();
  }
  x.c.s.current = was;
}

// The municipality of a property in Brazil, looked up by name and state (the pick list, opened
// on the nearest name of the state, when absent): the name as listed, the state and the
// municipality code are filled. The name as stored with its code changes nothing.
bool town_check(Ctx& x, store::imp04::Record& r, ui::Field& v, Window& w) {
  if (!filled(v.text)) {
    r.CODMIMO.clear();
    return true;
  }
  ui::Field* uf = w.field_of(&r.UFIMO);
  const std::string state = uf ? std::string(RTRIM(uf->text)) : std::string(RTRIM(r.UFIMO));
  if (RTRIM(v.text) == RTRIM(r.MUNICIMO) && filled(r.CODMIMO) && state == RTRIM(r.UFIMO)) return true;
  auto town = town_lookup(x.c, v.text, state, "MUNICIMO");
  if (!town) return false;
  v.text = base::PADR(town->name, v.text.size());
  r.CODMIMO = base::PADR(town->code, width_of<store::imp04::Record>(store::imp04::CODMIMO));
  if (uf && !town->uf.empty()) uf->text = base::PADR(town->uf, uf->text.size());
  return true;
}

// The heirs' share question of a final declaration; "S" fills the shares from the asset and
// opens them (or says the heirs must come first).
void heirs_question(Ctx& x, size_t index, bool had_reference) {
  ui::Ui& ui = x.c.ui;
  std::vector<ui::Field> q{ui::Field::Text(12, 42, " ", 1, "!")};
  q[0].valid = [&x](ui::Field& v) { return yes_no(x, v, "para digitar o percentual de cada herdeiro"); };
  ui::Dialog dlg(ui, {10, 40, 14, 77}, "");
  const uint8_t colour = uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE));
  ui.screen().write(11, 41, "Será "_cps + (had_reference ? "alterado " : "informado") + " nesse bem o percentual", colour);
  ui.screen().write(12, 41, "     de participação herdeiros?"_cps, colour);
  if (ui::Reader(ui, q).run() == k::ESC || RTRIM(q[0].text) != "S") return;
  dlg.close();
  if (!decl::fill_heir_shares(x.o.d, index)) {
    ui.AVISOSN({"Cadastre antes os nomes e CPF/CNPJ dos herdeiros"}, base::BOX_ERROR);
    return;
  }
  heirs_shares(x, as_int(x.o.d.IMP04[index].I7_6), false);
}

}  // namespace

void VEJA_IMOV(Ctx& x, size_t index) {
  auto& assets = x.o.d.IMP04;
  if (index >= assets.size()) return;
  const bool had_reference = !assets[index].I7_6.is_zero();
  decl::give_reference(assets, index);
  const int code = as_int(assets[index].I7_5);
  const bool abroad = RTRIM(assets[index].I7_7) == "S";
  ui::Ui& ui = x.c.ui;
  if (x.final_declaration() && code != 0) heirs_question(x, index, had_reference);
  // The shares grid may have grown other vectors, never this one: the row stays in place.
  store::imp04::Record& r = assets[index];
  const std::string caption(base::SUBSTR(r.I7_2, 0, 36));
  if (code >= 1 && code <= 19) {
    auto build = [&]() {
      std::vector<Line> lines;
      if (!abroad) {
        // The postcode directory fills the fields below; a postcode for a whole town only the
        // state and the municipality (whose code its own line then looks up).
        // The postcode's 9 cells end at the window's last column, inside its border.
        Line cep{"Dados sobre o imóvel   CEP"_cps, &r.CEPIMO, nullptr, nullptr, 8, "@r 99999-999"};
        cep.valid = [&x, &r](ui::Field& v, Window& w) {
          ui::Field* district = w.field_of(&r.BAIRIMO);
          std::optional<PostcodeAddress> a = BUSCA_CEP(x.c, v.text, district ? district->text : r.BAIRIMO);
          if (!a) return true;
          auto put = [&w](std::string* member, const std::string& value) {
            if (ui::Field* f = w.field_of(member)) f->text = base::PADR(value, f->text.size());
          };
          put(&r.UFIMO, a->uf);
          put(&r.MUNICIMO, a->city);
          // The town as the municipality list names it, with its code.
          if (auto towns = store::Municipalities::load(x.c.s))
            if (auto town = towns->find(a->city, a->uf)) {
              put(&r.MUNICIMO, town->name);
              r.CODMIMO = base::PADR(town->code, width_of<store::imp04::Record>(store::imp04::CODMIMO));
            }
          if (!a->whole_town) {
            put(&r.ENDEIMO, std::string(base::ALLTRIM(a->street_type + " " + a->street)));
            put(&r.BAIRIMO, a->district);
          }
          return true;
        };
        lines.push_back(cep);
      }
      lines.push_back({"Ender.", &r.ENDEIMO, nullptr, nullptr, 30, "@s30"});
      lines.push_back({"Nro.", &r.NUMIMO, nullptr, nullptr, 6, ""});
      lines.push_back({"Compl.", &r.COMPIMO, nullptr, nullptr, 30, "@s18"});
      lines.push_back({"Bairro", &r.BAIRIMO, nullptr, nullptr, 30, "@s29"});
      if (!abroad) {
        Line uf{"UF", &r.UFIMO, nullptr, nullptr, 2, "@!"};
        uf.valid = [&ui](ui::Field& v, Window&) {
          static const char* states[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
          std::string_view st = RTRIM(v.text);
          if (st.empty()) return true;
          for (const char* one : states)
            if (st == one) return true;
          ui.AVISOSN({"Sigla de estado inválida"_cps}, base::BOX_ERROR);
          return false;
        };
        lines.push_back(uf);
      }
      Line town{"Município:"_cps, &r.MUNICIMO, nullptr, nullptr, 30, "@s21"};
      if (!abroad) town.valid = [&x, &r](ui::Field& v, Window& w) { return town_check(x, r, v, w); };
      lines.push_back(town);
      if (abroad) {
        lines.push_back({"Livro", &r.LIVRORG, nullptr, nullptr, 40, "@S27"});
        lines.push_back({"Data de aquisição:"_cps, nullptr, &r.DATA_IMO, nullptr});
      } else if (code == 14) {
        Line nirf{"NIRF", &r.REG_NIRF, nullptr, nullptr, 8, "@S8"};
        nirf.valid = [&x](ui::Field& v, Window&) { return !filled(v.text) || ids::VENIRF(x.c.s.op, v.text); };
        lines.push_back(nirf);
        lines.push_back({"Data de aquisição:"_cps, nullptr, &r.DATA_IMO, nullptr});
      } else if (code == 16) {
        lines.push_back({"Data de aquisição:"_cps, nullptr, &r.DATA_IMO, nullptr});
      } else if (code != 17) {
        lines.push_back({"IPTU", &r.REG_IPTU, nullptr, nullptr, 20, "@S20"});
        lines.push_back({"Data de aquisição:"_cps, nullptr, &r.DATA_IMO, nullptr});
      }
      lines.push_back({"Area do imóvel"_cps, nullptr, nullptr, &r.AREAIMO, 9, "@z 999,999.9"});
      Line unit{"M2(S) ou Ha(N)", &r.UNIDADE, nullptr, nullptr, 1, "!"};
      unit.valid = [&ui](ui::Field& v, Window&) {
        std::string_view u = RTRIM(v.text);
        if (u.empty() || u == "S" || u == "N") return true;
        ui.AVISOSN({"Informe com S (sim) se a unidade de medida do imóvel é M2"_cps,
                    "ou N (Não) se a unidade de medida do imóvel é Ha   "_cps},
                   base::BOX_ERROR);
        return false;
      };
      lines.push_back(unit);
      if (!abroad) {
        Line reg{"Registrado no cartório de imóveis?"_cps, &r.REGISTRO, nullptr, nullptr, 1, "!"};
        reg.valid = [&x](ui::Field& v, Window&) {
          return !filled(v.text) || yes_no(x, v, "se o imóvel está  registrado em Cartório!"_cps);
        };
        lines.push_back(reg);
        // A registered property asks for its registry office and registration, below a
        // separator; the answer changed to "N" skips them and the window shrinks.
        if (RTRIM(r.REGISTRO) == "S") {
          auto registered = [&r](Window& w) {
            const ui::Field* f = w.field_of(&r.REGISTRO);
            return f && RTRIM(f->text) == "S";
          };
          lines.push_back({"", nullptr, nullptr, nullptr});
          Line office{"Nome cartório"_cps, &r.CARTORIO, nullptr, nullptr, 40, "@S23"};
          office.when = registered;
          lines.push_back(office);
          Line number{"Matricula", &r.MATRICU, nullptr, nullptr, 40, "@S27"};
          number.when = registered;
          lines.push_back(number);
        }
      }
      return lines;
    };
    // The postcode is kept as typed: no postcode directory ships with this version.
    read_window(x, build, caption);
    r.JA_FEZ = decl::JA_FEZ(r, 0);
    return;
  }
  CodeTable& codes = x.codes(46, "CODBEM", "DESCBENS");
  const CodeTable::Row* row = codes.find(code);
  if (!row) return;  // an unknown code ends here
  const int tipo = row->tipo;
  auto build = [&]() {
    std::vector<Line> lines;
    switch (tipo) {
      case 2:
        if (abroad) {
          lines.push_back({"Registro do veiculo", &r.REG_AVI, nullptr, nullptr, 30, "@S20"});
        } else {
          Line ren{"Renavam", &r.RENAVAM, nullptr, nullptr, 11, ""};
          ren.valid = [&x](ui::Field& v, Window&) {
            if (!filled(v.text)) return true;
            ids::Stored st = ids::VERENAVAM(x.c.s.op, v.text);
            if (st.ok) v.text = base::PADR(st.value, v.text.size());
            return st.ok;
          };
          lines.push_back(ren);
          lines.push_back({"Data Aquisicão            (opcional)"_cps, nullptr, &r.DATA_IMO, nullptr});
        }
        break;
      case 3: case 4:
        lines.push_back({tipo == 3 ? "Registro de Aeronaves  " : "Registro de Embarcacoes", tipo == 3 ? &r.REG_AVI : &r.REG_BAR,
                         nullptr, nullptr, 30, "@S12"});
        lines.push_back({"Data Aquisicão (opcional)"_cps, nullptr, &r.DATA_IMO, nullptr});
        break;
      case 5: case 6:
        if (tipo == 5) {
          lines.push_back({"Agencia", &r.AGENCBAN, nullptr, nullptr, 4, "@r 9999"});
          lines.push_back({"Conta", &r.CONTABAN, nullptr, nullptr, 13, "@r 9999999999999"});
          lines.push_back({"-", &r.DVBAN, nullptr, nullptr, 2, "@r !!"});
        }
        if (tipo == 6 && abroad) break;
        if (!abroad) {
          Line cnpj{"CNPJ", &r.CPF_CNPJ, nullptr, nullptr, 18, "@R 99.999.999/9999-99"};
          cnpj.valid = [&x](ui::Field& v, Window&) { return ids::VAL_CGC(x.c.s.op, ids::TIRA_PONTO(v.text), false); };
          lines.push_back(cnpj);
        }
        lines.push_back({"Nome", &r.REG_AVI, nullptr, nullptr, 30, "@S30"});
        lines.push_back({"AltB - Mostra Lista", nullptr, nullptr, nullptr});
        break;
      case 7:
        if (abroad) break;
        {
          Line id{"CPF ou CNPJ", &r.CPF_CNPJ, nullptr, nullptr, 18, ""};
          id.valid = [&x](ui::Field& v, Window&) {
            ids::Stored st = ids::CPFCGC1(x.c.s.op, v.text, false);
            v.text = base::PADR(st.value, v.text.size());
            return st.ok;
          };
          lines.push_back(id);
        }
        break;
      default:
        break;
    }
    return lines;
  };
  // Alt+B (banks and companies): the bank list fills the name and the CNPJ; the window is
  // read again from them, so the typed fields do not write the old values back.
  auto keys = [&](int key) {
    if (key != (k::ALT | 'B') || (tipo != 5 && tipo != 6)) return false;
    auto v = browse::GERAL(x.c.ui, x.c.s, x.c.lookup, "ListaBanco");
    if (v) {
      if (v->count("REG_AVI")) r.REG_AVI = base::PADR((*v)["REG_AVI"], width_of<store::imp04::Record>(store::imp04::REG_AVI));
      if (v->count("CPF_CNPJ")) r.CPF_CNPJ = base::PADR((*v)["CPF_CNPJ"], width_of<store::imp04::Record>(store::imp04::CPF_CNPJ));
    }
    return true;
  };
  if (!build().empty()) {
    read_window(x, build, caption, keys);
    if (tipo == 5) {
      // The account is kept right-aligned in its 13 places, leading zeros as typed.
      std::string acct(base::ALLTRIM(r.CONTABAN));
      if (!acct.empty()) r.CONTABAN = base::PADL(acct, width_of<store::imp04::Record>(store::imp04::CONTABAN));
    }
    if ((tipo == 5 || tipo == 6) && !abroad) remember_bank(x, r.CPF_CNPJ, std::string(RTRIM(r.REG_AVI)));
  }
  r.JA_FEZ = decl::JA_FEZ(r, tipo);
}

}  // namespace kardo::entry
