#include "entry/grid_parts.h"
#include "entry/record_grid.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/lists.h"
#include "decl/items.h"
#include "entry/grids.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "ids/payments.h"
#include "store/abertura.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {
int as_int(const Decimal& d) { return int(d.whole()); }
bool filled(std::string_view s) { return !base::is_blank(s); }

// A read-only list of texts to choose a row from with Enter (Esc: none).
class PickModel final : public browse::GridModel {
 public:
  PickModel(std::vector<browse::GridColumn> cols, std::vector<std::vector<std::string>> rows)
      : cols_(std::move(cols)), rows_(std::move(rows)) {
    for (auto& c : cols_) c.editable = false;
  }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override { return rows_[row][col]; }
  std::optional<ui::Field> editor(ui::Ui&, size_t, size_t) override { return std::nullopt; }
  bool store(ui::Ui&, size_t, size_t, const ui::Field&) override { return false; }
  bool key(ui::Ui&, int key, browse::GridCursor& c) override {
    if (key == k::DOWN && c.row + 1 >= rows_.size()) return true;  // no append row
    if (key == k::ENTER) chosen = c.row < rows_.size() ? std::optional<size_t>(c.row) : std::nullopt;
    return false;
  }
  bool leaves(int key) const override { return key == k::ENTER; }
  std::optional<size_t> chosen;

 private:
  std::vector<browse::GridColumn> cols_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

CodeTable& Ctx::codes(int slot, const char* code_field, const char* desc_field) {
  CodeTable& t = tables[slot];
  if (t.loaded) return t;
  if (!store::ABERTURA(c.s, slot)) return t;
  xbase::Table* tb = c.s.table(slot);
  if (!tb) return t;
  const int fc = tb->field_index(code_field), fd = tb->field_index(desc_field), ft = tb->field_index("TIPO");
  if (fc < 0) return t;
  auto number = [&](int f) {
    if (f < 0) return 0;
    return tb->fields()[size_t(f)].type == 'N' ? as_int(tb->number(f)) : as_int(base::VAL(tb->text(f)));
  };
  for (tb->go_top(); !tb->eof(); tb->skip()) {
    CodeTable::Row r;
    if (fd >= 0) r.description = std::string(RTRIM(tb->text(fd)));
    r.tipo = number(ft);
    t.rows[number(fc)] = r;
  }
  t.loaded = true;
  return t;
}

std::string Ctx::pick(const char* asking) { return browse::GERAL2(c.ui, c.s, c.lookup, asking); }

int Ctx::run(browse::GridModel& g, int grid, bool paint_only, const std::string& caption, browse::GridCursor start) {
  browse::GridOptions opt;
  opt.rect = grid_window(grid);
  opt.caption = caption;
  opt.paint_only = paint_only;
  opt.start = start;
  opt.hint = "Del-Exclui  Ins-Insere  Alt+W-Salva  Esc-Sai";
  return browse::CL5BROWSE(c.ui, g, opt);
}

bool Ctx::final_declaration() const { return RTRIM(o.d.vars.DecFinal) == "S"; }
bool Ctx::departure() const { return RTRIM(o.d.vars.DecSaida) == "S"; }

bool common_keys(Ctx& x, ui::Ui& ui, int key, browse::GridCursor&, size_t) {
  if (key == (k::ALT | 'W')) {
    decl::SAL_DEC(x.c, x.o);
    return true;
  }
  if (key == (k::ALT | 'K')) {
    // There is no operating-system calculator to start from a text terminal.
    ui.not_available();
    return true;
  }
  return false;
}

bool payee_id_check(Ctx& x, int code, ui::Field& v) {
  const ids::PaymentCode p = ids::payment_code(code);
  if (p.id == ids::PaymentCode::NIT) return ids::VAL_NIT(x.c.s.op, v.text);
  if (p.abroad) {
    if (filled(v.text)) {
      x.c.ui.AVISOSN({"Nao colocar CPF ou CNPJ em despesa no exterior"}, base::BOX_ERROR);
      v.text = std::string(v.text.size(), ' ');
    }
    return true;
  }
  if (!filled(v.text)) return true;
  ids::Stored s = ids::CPFCGC1(x.c.s.op, ids::POEPONTO(v.text, 1, code), false);
  v.text = base::PADR(s.value, v.text.size());
  return s.ok;
}

namespace {

// The family members a payment of `code` may name: alimony codes only the recipients of
// the code's place, the others every dependant and alimony recipient.
std::vector<const store::imp03::Record*> persons_for(const decl::Declaration& d, int code) {
  const int alimony = ids::payment_code(code).alimony;
  std::vector<const store::imp03::Record*> out;
  for (const auto& m : d.IMP03) {
    const int c = as_int(m.CODIDEPEN);
    if (c > 99) continue;
    if (alimony == 1 && c != 99) continue;
    if (alimony == 2 && c != 98) continue;
    if (alimony == 3 && c != 98 && c != 99) continue;
    out.push_back(&m);
  }
  return out;
}

}  // namespace

bool person_number_before(Ctx& x, store::imp06::Record& r) {
  const int code = as_int(r.I6_3);
  if (!ids::payment_code(code).person || x.o.d.IMP03.empty()) {
    x.c.ui.refuse();
    return false;
  }
  decl::number_family(x.o.d);
  const bool alimony = ids::payment_code(code).alimony != 0;
  std::vector<std::string> lines{alimony ? "Informe o número do Alimentando conforme a relação."_cps
                                         : "Informe o número do Dependente ou Alimentando conforme a relação."_cps};
  if (!alimony) lines.push_back(" 0 - Titular ");
  for (const auto* m : persons_for(x.o.d, code))
    lines.push_back(base::STR(m->NRODEPEN, 2) + " - " + std::string(RTRIM(m->NOMEDEPEN)));
  x.c.ui.message_line(lines.size() > 1 ? lines[0] : "");
  // The list stays on the message boxes' record for the operator before the number is typed.
  x.c.ui.AVISOSN(lines, base::BOX_INFO, "Nr");
  return true;
}

bool person_number_check(Ctx& x, store::imp06::Record& r, ui::Field& v) {
  const int code = as_int(r.I6_3), n = as_int(v.number);
  const ids::PaymentCode p = ids::payment_code(code);
  decl::number_family(x.o.d);
  const store::imp03::Record* who = nullptr;
  for (const auto* m : persons_for(x.o.d, code))
    if (as_int(m->NRODEPEN) == n && n > 0) who = m;
  if (p.alimony) {
    if (!who) {
      std::string place = p.alimony == 2 ? "no exterior" : "no Brasil";
      x.c.ui.AVISOSN({"Não existe alimentando "_cps + place + " com esse número."_cps,
                      "ou o código " + std::to_string(code) + " não está correto!"_cps},
                     base::BOX_ERROR);
      return false;
    }
    r.I6_1 = base::PADR(who->NOMEDEPEN, width_of<store::imp06::Record>(store::imp06::I6_1));
    r.I6_2 = base::PADR(ids::POEPONTO(who->CPFDEPEN, 1, code), width_of<store::imp06::Record>(store::imp06::I6_2));
    return true;
  }
  if (n != 0 && !who) {
    x.c.ui.AVISOSN({"Não existe dependente ou alimentando com esse número."_cps}, base::BOX_ERROR);
    return false;
  }
  return true;
}

std::optional<std::string> VE_RELDEP(Ctx& x, std::string_view cpf, int list) {
  const auto list_kind = list == 2 ? ids::FamilyList::ALIMONY : ids::FamilyList::DEPENDANTS;
  std::vector<ids::FamilyRow> rows;
  std::vector<const store::imp03::Record*> members;
  for (const auto& m : x.o.d.IMP03) {
    const int c = as_int(m.CODIDEPEN);
    if (list == 2 ? (c == 98 || c == 99) : c < 98) {
      rows.push_back({std::string(RTRIM(m.CPFDEPEN)), c});
      members.push_back(&m);
    }
  }
  ids::FamilyLookup found = ids::VE_RELDEP(x.c.s.op, cpf, rows, list_kind);
  if (found.outcome == ids::FamilyLookup::FOUND) return rows[found.row].cpf;
  // The pick list of the members; a CPF not chosen from it is refused.
  std::vector<std::vector<std::string>> shown;
  for (const auto* m : members)
    shown.push_back({base::SUBSTR(m->NOMEDEPEN, 0, 28), base::Mask::parse("@R 999.999.999-99").format(m->CPFDEPEN)});
  browse::GridColumn name, cpf_col;
  name.title = "Nome Dependente ";
  name.width = 28;
  cpf_col.title = "CPF";
  cpf_col.width = 14;
  PickModel pm({name, cpf_col}, shown);
  browse::GridOptions opt;
  opt.rect = {8, 6, 18, 50};
  browse::CL5BROWSE(x.c.ui, pm, opt);
  if (!pm.chosen || !filled(members[*pm.chosen]->CPFDEPEN)) return std::nullopt;
  return std::string(RTRIM(members[*pm.chosen]->CPFDEPEN));
}

}  // namespace kardo::entry
