// VEJA_IMOV: the asset details window, by the asset's code and the kind (TIPO) of the code.
#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/items.h"
#include "entry/grid_parts.h"
#include "entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "store/abertura.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {

int as_int(const Decimal& d) { return int(d.whole()); }
bool filled(std::string_view s) { return !base::is_blank(s); }

// One labelled field of the window, bound to a text member of the asset row.
struct Line {
  Line(std::string label, std::string* text, base::Date* date, base::Decimal* number, int width = 0, std::string mask = {})
      : label(std::move(label)), text(text), date(date), number(number), width(width), mask(std::move(mask)) {}
  std::string label;
  std::string* text = nullptr;
  base::Date* date = nullptr;
  base::Decimal* number = nullptr;
  int width = 0;
  std::string mask;
  std::function<bool(ui::Field&)> valid;
};

// Reads the lines in a window at row 5, column 40, 38 columns wide, again and again until
// Esc; the values are put back into their members when the window closes. `on_key` sees
// the keys first (Alt+B, the bank list).
void read_window(Ctx& x, std::vector<Line>& lines, const std::string& caption,
                 std::function<bool(int, ui::Reader&)> on_key = {}) {
  ui::Ui& ui = x.c.ui;
  const int height = int(lines.size()) + 2;
  ui::Dialog dlg(ui, {5, 40, 5 + height - 1, 77}, caption);
  const term::Rect in = dlg.inside();
  const uint8_t colour = uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE));
  std::vector<ui::Field> fields;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const int row = in.top + int(i);
    ui.screen().write(row, in.left, base::PADR(l.label, size_t(in.right - in.left + 1)), colour);
    const int col = in.left + int(l.label.size()) + 1;
    ui::Field f = l.date ? ui::Field::DateField(row, col, *l.date)
                  : l.number ? ui::Field::Number(row, col, *l.number, l.width, 1, l.mask)
                             : ui::Field::Text(row, col, base::PADR(*l.text, size_t(l.width)), l.width, l.mask);
    f.valid = l.valid;
    fields.push_back(f);
  }
  ui::Reader::Options ro;
  ro.on_key = std::move(on_key);
  for (;;) {
    ui::Reader r(ui, fields, ro);
    if (r.run() == k::ESC) break;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].date) *lines[i].date = fields[i].date;
    else if (lines[i].number) *lines[i].number = fields[i].number;
    else *lines[i].text = base::PADR(fields[i].text, size_t(lines[i].width));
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

}  // namespace

void VEJA_IMOV(Ctx& x, size_t index) {
  auto& assets = x.o.d.IMP04;
  if (index >= assets.size()) return;
  decl::give_reference(assets, index);
  store::imp04::Record& a = assets[index];
  const int code = as_int(a.I7_5);
  const bool abroad = RTRIM(a.I7_7) == "S";
  ui::Ui& ui = x.c.ui;
  if (x.final_declaration() && code != 0) {
    std::vector<ui::Field> q{ui::Field::Text(12, 42, " ", 1, "!")};
    q[0].valid = [&x](ui::Field& v) { return yes_no(x, v, "para digitar o percentual de cada herdeiro"); };
    ui::Dialog dlg(ui, {10, 40, 14, 77}, "");
    ui.screen().write(11, 41, "Será alterado  nesse bem o percentual"_cps, uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE)));
    ui.screen().write(12, 44, "de participação herdeiros?"_cps, uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE)));
    if (ui::Reader(ui, q).run() != k::ESC && RTRIM(q[0].text) == "S") {
      dlg.close();
      heirs_shares(x, as_int(a.I7_6), false);
    }
  }
  store::imp04::Record& r = assets[index];
  if (code >= 1 && code <= 19) {
    std::vector<Line> lines;
    if (!abroad) lines.push_back({"Dados sobre o imóvel    CEP"_cps, &r.CEPIMO, nullptr, nullptr, 8, "@r 99999-999"});
    lines.push_back({"Ender.", &r.ENDEIMO, nullptr, nullptr, 30, "@s30"});
    lines.push_back({"Nro.", &r.NUMIMO, nullptr, nullptr, 6, ""});
    lines.push_back({"Compl.", &r.COMPIMO, nullptr, nullptr, 30, "@s18"});
    lines.push_back({"Bairro", &r.BAIRIMO, nullptr, nullptr, 30, "@s29"});
    if (!abroad) {
      Line uf{"UF", &r.UFIMO, nullptr, nullptr, 2, "@!"};
      uf.valid = [&ui](ui::Field& v) {
        static const char* states[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                       "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
        std::string_view s = RTRIM(v.text);
        if (s.empty()) return true;
        for (const char* st : states)
          if (s == st) return true;
        ui.AVISOSN({"Sigla de estado inválida"_cps}, base::BOX_ERROR);
        return false;
      };
      lines.push_back(uf);
    }
    lines.push_back({"Município:"_cps, &r.MUNICIMO, nullptr, nullptr, 30, "@s21"});
    if (abroad) {
      lines.push_back({"Livro", &r.LIVRORG, nullptr, nullptr, 40, "@S27"});
      lines.push_back({"Data de aquisição:"_cps, nullptr, &r.DATA_IMO, nullptr});
    } else if (code == 14) {
      Line nirf{"NIRF", &r.REG_NIRF, nullptr, nullptr, 8, "@S8"};
      nirf.valid = [&x](ui::Field& v) { return !filled(v.text) || ids::VENIRF(x.c.s.op, v.text); };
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
    unit.valid = [&ui](ui::Field& v) {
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
      reg.valid = [&x](ui::Field& v) { return !filled(v.text) || yes_no(x, v, "se o imóvel está  registrado em Cartório!"_cps); };
      lines.push_back(reg);
      lines.push_back({"Nome cartório"_cps, &r.CARTORIO, nullptr, nullptr, 40, "@S23"});
      lines.push_back({"Matricula", &r.MATRICU, nullptr, nullptr, 40, "@S27"});
    }
    // The postcode look-up of an asset row is not part of this version: the postcode is kept
    // as typed.
    read_window(x, lines, std::string(base::SUBSTR(r.I7_2, 0, 36)));
    r.JA_FEZ = decl::JA_FEZ(r, 0);
    return;
  }
  CodeTable& codes = x.codes(46, "CODBEM", "DESCBENS");
  const CodeTable::Row* row = codes.find(code);
  if (!row) return;  // an unknown code ends here
  std::vector<Line> lines;
  std::function<bool(int, ui::Reader&)> keys;
  switch (row->tipo) {
    case 2:
      if (abroad) {
        lines.push_back({"Registro do veiculo", &r.REG_AVI, nullptr, nullptr, 30, "@S20"});
      } else {
        Line ren{"Renavam", &r.RENAVAM, nullptr, nullptr, 11, ""};
        ren.valid = [&x](ui::Field& v) {
          if (!filled(v.text)) return true;
          ids::Stored s = ids::VERENAVAM(x.c.s.op, v.text);
          if (s.ok) v.text = base::PADR(s.value, v.text.size());
          return s.ok;
        };
        lines.push_back(ren);
        lines.push_back({"Data Aquisicão            (opcional)"_cps, nullptr, &r.DATA_IMO, nullptr});
      }
      break;
    case 3: case 4:
      lines.push_back({row->tipo == 3 ? "Registro de Aeronaves  " : "Registro de Embarcacoes",
                       row->tipo == 3 ? &r.REG_AVI : &r.REG_BAR, nullptr, nullptr, 30, "@S12"});
      lines.push_back({"Data Aquisicão (opcional)"_cps, nullptr, &r.DATA_IMO, nullptr});
      break;
    case 5: case 6: {
      if (row->tipo == 5) {
        lines.push_back({"Agencia", &r.AGENCBAN, nullptr, nullptr, 4, "@r 9999"});
        lines.push_back({"Conta", &r.CONTABAN, nullptr, nullptr, 13, "@r 9999999999999"});
        lines.push_back({"-", &r.DVBAN, nullptr, nullptr, 2, "@r !!"});
      }
      if (row->tipo == 6 && abroad) break;
      if (!abroad) {
        Line cnpj{"CNPJ", &r.CPF_CNPJ, nullptr, nullptr, 18, "@R 99.999.999/9999-99"};
        cnpj.valid = [&x](ui::Field& v) { return ids::VAL_CGC(x.c.s.op, ids::TIRA_PONTO(v.text), false); };
        lines.push_back(cnpj);
      }
      lines.push_back({"Nome", &r.REG_AVI, nullptr, nullptr, 30, "@S30"});
      // Alt+B: the bank list fills the name and the CNPJ.
      keys = [&x, &r, &lines](int key, ui::Reader& reader) {
        if (key != (k::ALT | 'B')) return false;
        auto v = browse::GERAL(x.c.ui, x.c.s, x.c.lookup, "ListaBanco");
        if (v) {
          if (v->count("REG_AVI")) r.REG_AVI = base::PADR((*v)["REG_AVI"], width_of<store::imp04::Record>(store::imp04::REG_AVI));
          if (v->count("CPF_CNPJ")) r.CPF_CNPJ = base::PADR((*v)["CPF_CNPJ"], width_of<store::imp04::Record>(store::imp04::CPF_CNPJ));
          (void)lines;
          reader.field();
          reader.reload();
        }
        return true;
      };
      break;
    }
    case 7:
      if (abroad) break;
      {
        Line id{"CPF ou CNPJ", &r.CPF_CNPJ, nullptr, nullptr, 18, ""};
        id.valid = [&x](ui::Field& v) {
          ids::Stored s = ids::CPFCGC1(x.c.s.op, v.text, false);
          v.text = base::PADR(s.value, v.text.size());
          return s.ok;
        };
        lines.push_back(id);
      }
      break;
    default:
      break;
  }
  if (!lines.empty()) {
    read_window(x, lines, std::string(base::SUBSTR(r.I7_2, 0, 36)), keys);
    if (row->tipo == 5) {
      // The account is kept right-aligned in its 13 places, leading zeros as typed.
      std::string acct(base::ALLTRIM(r.CONTABAN));
      if (!acct.empty()) r.CONTABAN = base::PADL(acct, width_of<store::imp04::Record>(store::imp04::CONTABAN));
    }
    if ((row->tipo == 5 || row->tipo == 6) && !abroad) remember_bank(x, r.CPF_CNPJ, std::string(RTRIM(r.REG_AVI)));
  }
  r.JA_FEZ = decl::JA_FEZ(r, row->tipo);
}

}  // namespace kardo::entry
