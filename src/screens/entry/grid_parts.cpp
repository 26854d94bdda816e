/*
 * Implements the pieces the declaration grids share: code tables read from a store slot, the
 * running of a grid framed or inside its hosting form, the monthly-values and whole-line editors,
 * the auxiliary lists that remember lines, and the checks on payee identifiers, family person
 * numbers and dependants' CPFs. Ctx carries the screen context and the open declaration, and its
 * `tables` map caches one CodeTable per slot. When the hosted grid runs with a `changed` callback,
 * its model is wrapped so that each reported change reaches the form. The person checks renumber
 * the family before they read NRODEPEN.
 */
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/record_grid.h"

#include <algorithm>
#include <array>

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/lists.h"
#include "decl/items.h"
#include "screens/entry/grids.h"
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

// A read-only list of texts to choose a row from with Enter (Esc: none).
class PickModel final : public browse::GridModel {
 public:
  PickModel(std::vector<browse::GridColumn> cols, std::vector<std::vector<std::string>> rows)
      : cols_(std::move(cols)), rows_(std::move(rows)) {
    // Every column is made read-only, so the grid never opens an editor; a row can only be chosen
    // with Enter.
    for (auto& c : cols_) c.editable = false;
  }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override { return rows_[row][col]; }
  std::optional<ui::Field> editor(ui::Ui&, size_t, size_t) override { return std::nullopt; }
  bool store(ui::Ui&, size_t, size_t, const ui::Field&) override { return false; }
  bool key(ui::Ui&, int key, browse::GridCursor& c) override {
    // Returning true consumes Down on the last row, so the cursor cannot move past the list.
    if (key == k::DOWN && c.row + 1 >= rows_.size()) return true;  // no append row
    // A cursor past the last row, as in an empty list, leaves `chosen` empty. Returning false lets
    // the engine act on Enter through leaves().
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

std::string CodeTable::shown(int code) const {
  // Code 0 skips the lookup. For example, code 5 with description "Médicos" is shown as "05 -
  // Médicos".
  const Row* r = code ? find(code) : nullptr;
  if (!r || r->description.empty()) return {};
  return base::STRZERO(base::Decimal(code), 2) + " - " + r->description;
}

CodeTable& Ctx::codes(int slot, const char* code_field, const char* desc_field) {
  CodeTable& t = tables[slot];
  // Only a table that was read is cached. After a failed open, `loaded` stays false and the next
  // call tries again; meanwhile has() accepts every code.
  if (t.loaded) return t;
  if (!store::ABERTURA(c.s, slot)) return t;
  xbase::Table* tb = c.s.table(slot);
  if (!tb) return t;
  const int fc = tb->field_index(code_field), fd = tb->field_index(desc_field), ft = tb->field_index("TIPO");
  // A table without the code field is left unloaded, so every code passes.
  if (fc < 0) return t;
  // Numeric fields are read as numbers and character fields through VAL. A field the table lacks,
  // such as a missing TIPO, yields 0.
  auto number = [&](int f) {
    if (f < 0) return 0;
    return tb->fields()[size_t(f)].type == 'N' ? as_int(tb->number(f)) : as_int(base::VAL(tb->text(f)));
  };
  for (tb->go_top(); !tb->eof(); tb->skip()) {
    CodeTable::Row r;
    if (fd >= 0) r.description = std::string(RTRIM(tb->text(fd)));
    r.tipo = number(ft);
    // When a code repeats, the later record replaces the earlier one.
    t.rows[number(fc)] = r;
  }
  t.loaded = true;
  return t;
}

std::string Ctx::pick(const char* asking) { return browse::GERAL2(c.ui, c.s, c.lookup, asking); }

namespace {

// A grid's model that tells the hosting form after each change to the rows: a value stored, a
// line inserted or deleted, a key of the configuration handled.
class TellingModel final : public browse::GridModel {
 public:
  // Both the wrapped model and the callback are held by reference, so the wrapper must not outlive
  // either; run() builds it as a local.
  TellingModel(browse::GridModel& m, const std::function<void()>& changed) : m_(m), changed_(changed) {}
  const std::vector<browse::GridColumn>& columns() const override { return m_.columns(); }
  size_t frozen() const override { return m_.frozen(); }
  size_t row_count() const override { return m_.row_count(); }
  std::string cell(size_t row, size_t col) const override { return m_.cell(row, col); }
  std::vector<std::string> footers() const override { return m_.footers(); }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override { return m_.editor(ui, row, col); }
  bool before_edit(ui::Ui& ui, size_t row, size_t col) override { return m_.before_edit(ui, row, col); }
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& value) override {
    return told(m_.store(ui, row, col, value));
  }
  bool append() override { return m_.append(); }
  bool insert(ui::Ui& ui, size_t& row) override { return told(m_.insert(ui, row)); }
  bool remove(ui::Ui& ui, size_t row) override { return told(m_.remove(ui, row)); }
  bool key(ui::Ui& ui, int key, browse::GridCursor& c) override { return told(m_.key(ui, key, c)); }
  bool leaves(int key) const override { return m_.leaves(key); }
  std::string copy_text(size_t row, size_t col) const override { return m_.copy_text(row, col); }

 private:
  // The form is told only when the inner call reports true, so a refused store or an unhandled key
  // triggers no repaint.
  bool told(bool done) {
    if (done) changed_();
    return done;
  }
  browse::GridModel& m_;
  const std::function<void()>& changed_;
};

}  // namespace

int Ctx::run(browse::GridModel& g, int grid, bool paint_only, const std::string& caption, browse::GridCursor start) {
  browse::GridOptions opt;
  const bool in_form = grid == hosted;
  // The hosted grid takes the form's inner area without its own frame; every other grid gets its
  // numbered window and a frame.
  opt.rect = in_form ? hosted_window(grid) : grid_window(grid);
  opt.frame = !in_form;
  opt.caption = caption;
  opt.paint_only = paint_only;
  opt.start = start;
  opt.hint = "Del-Exclui  Ins-Insere  Alt+W-Salva  Esc-Sai";
  // The model is wrapped only when there is a callback and the run can edit; a paint-only run
  // changes nothing.
  if (in_form && changed && !paint_only) {
    TellingModel telling(g, changed);
    return browse::CL5BROWSE(c.ui, telling, opt);
  }
  return browse::CL5BROWSE(c.ui, g, opt);
}

// The flag is compared after trailing blanks are trimmed, so "S " counts as "S".
bool Ctx::final_declaration() const { return RTRIM(o.d.vars.DecFinal) == "S"; }
bool Ctx::departure() const { return RTRIM(o.d.vars.DecSaida) == "S"; }

bool common_keys(Ctx& x, ui::Ui&, int key, browse::GridCursor&, size_t) {
  // Returning true tells the grid that Alt+W was consumed; every other key is left to the grid's
  // own handling.
  if (key == (k::ALT | 'W')) {
    decl::SAL_DEC(x.c, x.o);
    return true;
  }
  return false;
}

int last_month(Ctx& x) {
  if (!x.final_declaration()) return 12;
  const auto& v = x.o.d.vars;
  // A court-ordered partition uses DataParti, and otherwise the deed date is used. For example, a
  // final declaration with a deed in March gives 3.
  const base::Date d = RTRIM(v.DecJudi) == "S" ? v.DataParti : v.DataLavra;
  return d.empty() ? 12 : int(d.month());
}

Decimal months_into(Ctx& x, const std::array<Decimal*, 12>& fields, const MonthlyOptions& options) {
  std::array<Decimal, 12> months{};
  // The window edits a copy. A null member reads as zero, and its typed month is dropped when the
  // window closes.
  for (size_t m = 0; m < 12; ++m) months[m] = fields[m] ? *fields[m] : Decimal();
  const bool had_months = std::any_of(months.begin(), months.end(), [](const Decimal& v) { return !v.is_zero(); });
  const Decimal total = VALORES_MENSAIS(x.c.ui, months, options);
  for (size_t m = 0; m < 12; ++m)
    if (fields[m]) *fields[m] = months[m];
  // A line typed as a whole amount has no months: looking at them without typing any keeps
  // the amount instead of zeroing it.
  const bool has_months = std::any_of(months.begin(), months.end(), [](const Decimal& v) { return !v.is_zero(); });
  // For example, a line typed as 500 with no months before or after returns 500, not the window's
  // total of 0.
  if (!had_months && !has_months) return options.line_amount;
  return total;
}

void payment_limits(Ctx& x, store::imp06::Record& r) {
  tax::Calc* calc = x.o.tax.calc();
  const auto& rows = x.o.d.IMP06;
  // Only a record that lies inside IMP06 is handled, because its index comes from pointer
  // arithmetic: &r == rows.data()+2 gives row 2.
  if (!calc || rows.empty() || &r < rows.data() || &r >= rows.data() + rows.size()) return;
  // The JA_CALC flag is cleared before FDOAPAG runs on the row.
  calc->totals().JA_CALC = false;
  calc->FDOAPAG(size_t(&r - rows.data()));
}

void line_form(Ctx& x, browse::GridModel& g, size_t row, const std::string& caption) {
  ui::Ui& ui = x.c.ui;
  if (row >= g.row_count()) return;
  // Two columns of labelled fields, each cell of the line with its own editor and check.
  const std::vector<browse::GridColumn>& cols = g.columns();
  std::vector<size_t> which;
  std::vector<ui::Field> fields;
  const int per_column = 18;
  constexpr int kLabel = 20, kValue = 18;
  ui::Dialog dlg(ui, {2, 0, 2 + per_column + 1, 79}, caption);
  const term::Rect in = dlg.inside();
  const uint8_t colour = uint8_t(ui::ACHACOR(ui.colours().COR_CLI_HE));
  for (size_t i = 0; i < cols.size(); ++i) {
    std::optional<ui::Field> f = g.editor(ui, row, i);
    if (!f || !cols[i].editable) continue;
    const int n = int(fields.size());
    // At most 36 fields fit (18 per column, two columns); any later editable cells are not
    // offered.
    if (n >= per_column * 2) break;
    // For example, the field at n=20 goes to row in.top+2 of the second column, at in.left+39.
    const int r = in.top + n % per_column, c = in.left + (n / per_column) * 39;
    ui.screen().write(r, c, base::PADR(base::ALLTRIM(cols[i].title), size_t(kLabel)), colour);
    f->row = r;
    f->col = c + kLabel + 1;
    // A text field wider than its 18-column slot gets an "@S18" mask, so its value scrolls in
    // place.
    if (f->kind == ui::Field::Kind::TEXT && f->shown_width() > kValue) {
      f->mask_text = "@S" + std::to_string(kValue);
      f->mask = base::Mask::parse(f->mask_text);
    }
    which.push_back(i);
    fields.push_back(*f);
  }
  // This snapshot lets only the fields the operator changed be stored afterwards.
  const std::vector<ui::Field> before = fields;
  ui::Reader(ui, fields).run();
  // What changed is stored as the grid stores it, with the column's own follow-up.
  for (size_t n = 0; n < fields.size(); ++n) {
    const ui::Field& a = fields[n];
    const ui::Field& b = before[n];
    // Unchanged fields are skipped, so their columns' follow-up code does not run again.
    if (a.text == b.text && a.number == b.number && a.date == b.date && a.flag == b.flag) continue;
    g.store(ui, row, which[n], a);
  }
}

std::optional<std::map<std::string, std::string>> aux_pick(Ctx& x, const char* list) {
  return browse::GERAL(x.c.ui, x.c.s, x.c.lookup, list);
}

bool aux_remember(Ctx& x, int slot, const std::vector<std::pair<std::string, std::string>>& values) {
  store::Session& s = x.c.s;
  // The session's current slot is saved here and restored on every path, including a failed open.
  const int was = s.current;
  bool ok = false;
  if (store::ABERTURA(s, slot)) {
    xbase::Table& t = *s.table(slot);
    std::vector<int> fields;
    for (const auto& [name, value] : values) fields.push_back(t.field_index(name));
    auto text_of = [&](size_t i) {
      const int f = fields[i];
      if (f < 0) return std::string();
      // Numeric fields are compared as whole numbers without blanks on both sides. For example, a
      // typed "07" becomes "7" and matches a stored 7.
      if (t.fields()[size_t(f)].type == 'N') return std::string(base::ALLTRIM(base::STR(t.number(f), 10, 0)));
      return std::string(RTRIM(t.text(f)));
    };
    auto wanted = [&](size_t i) {
      const int f = fields[i];
      if (f >= 0 && t.fields()[size_t(f)].type == 'N') return std::string(base::ALLTRIM(base::STR(base::VAL(values[i].second), 10, 0)));
      return std::string(RTRIM(values[i].second));
    };
    // A line remembered already is not added twice.
    bool there = false;
    // The scan ends at the first matching record or at the first failing status from go_top or
    // skip.
    for (base::Status st = t.go_top(); st && !t.eof() && !there; st = t.skip()) {
      bool same = true;
      for (size_t i = 0; i < values.size() && same; ++i) same = text_of(i) == wanted(i);
      there = same;
    }
    // A line already present counts as success: the confirmation is shown, but nothing is added.
    ok = there;
    s.current = slot;
    if (!there && store::ADD_REC(s, 5)) {
      for (size_t i = 0; i < values.size(); ++i) {
        const int f = fields[i];
        // A name the table lacks is skipped when writing.
        if (f < 0) continue;
        if (t.fields()[size_t(f)].type == 'N') t.set_number(f, base::VAL(values[i].second));
        else t.set_text(f, values[i].second);
      }
      // Success depends on the commit; the record is unlocked either way.
      ok = bool(t.commit());
      t.unlock();
    }
  }
  s.current = was;
  if (ok) x.c.ui.message_line("Linha memorizada na lista auxiliar.");
  else x.c.ui.refuse();
  return ok;
}

bool aux_remember_description(Ctx& x, std::string_view description, const Decimal& code) {
  // A blank description is refused without a message. The code is stored as its integer text.
  if (!filled(description)) return false;
  return aux_remember(x, 52, {{"DESCRICAO", std::string(RTRIM(description))}, {"CODIGO", std::to_string(as_int(code))}});
}

bool payee_id_check(Ctx& x, int code, ui::Field& v) {
  const ids::PaymentCode p = ids::payment_code(code);
  // NIT codes are checked by VAL_NIT alone.
  if (p.id == ids::PaymentCode::NIT) return ids::VAL_NIT(x.c.s.op, v.text);
  if (p.abroad) {
    if (filled(v.text)) {
      x.c.ui.AVISOSN({"Nao colocar CPF ou CNPJ em despesa no exterior"}, base::BOX_ERROR);
      // The typed identifier is blanked to the field's width after the warning, and the cell is
      // still accepted.
      v.text = std::string(v.text.size(), ' ');
    }
    return true;
  }
  if (!filled(v.text)) return true;
  // A filled CPF or CNPJ is punctuated for the code and then checked. The stored form, padded to
  // the field's width, replaces the text whether or not the check passes.
  ids::Stored s = ids::CPFCGC1(x.c.s.op, ids::POEPONTO(v.text, 1, code), false);
  v.text = base::PADR(s.value, v.text.size());
  return s.ok;
}

namespace {

// The family members a payment of `code` may name: alimony codes only the recipients of
// the code's place, the others every dependant and alimony recipient.
std::vector<const store::imp03::Record*> persons_for(const decl::Declaration& d, int code) {
  // Members coded above 99 are never offered. Alimony kind 1 keeps code 99 only, kind 2 code 98
  // only, and kind 3 either; kind 0 keeps every member up to 99.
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

// The persons a payment may name, under the line that asks for the number.
std::vector<std::string> person_lines(const decl::Declaration& d, int code) {
  const bool alimony = ids::payment_code(code).alimony != 0;
  std::vector<std::string> lines{alimony ? "Informe o número do Alimentando conforme a relação."_cps
                                         : "Informe o número do Dependente ou Alimentando conforme a relação."_cps};
  // Number 0 names the holder and is offered only for codes that are not alimony.
  if (!alimony) lines.push_back(" 0 - Titular ");
  for (const auto* m : persons_for(d, code))
    lines.push_back(base::STR(m->NRODEPEN, 2) + " - " + std::string(RTRIM(m->NOMEDEPEN)));
  return lines;
}

}  // namespace

bool person_number_before(Ctx& x, store::imp06::Record& r) {
  const int code = as_int(r.I6_3);
  // The field is refused when the code names no person or the family list is empty.
  if (!ids::payment_code(code).person || x.o.d.IMP03.empty()) {
    x.c.ui.refuse();
    return false;
  }
  decl::number_family(x.o.d);
  // The list stays on the message boxes' record for the operator before the number is typed.
  x.c.ui.AVISOSN(person_lines(x.o.d, code), base::BOX_INFO, "Nr");
  return true;
}

std::string person_number_hint(Ctx& x, const store::imp06::Record& r) {
  const std::vector<std::string> lines = person_lines(x.o.d, as_int(r.I6_3));
  // An alimony code with no matching recipient yields only the header line, so the hint is empty.
  return lines.size() > 1 ? lines[0] : "";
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
      // Alimony kind 2 is reported as abroad, and kinds 1 and 3 as in Brazil.
      std::string place = p.alimony == 2 ? "no exterior" : "no Brasil";
      x.c.ui.AVISOSN({"Não existe alimentando "_cps + place + " com esse número."_cps,
                      "ou o código " + std::to_string(code) + " não está correto!"_cps},
                     base::BOX_ERROR);
      return false;
    }
    // For alimony, the recipient's name and punctuated CPF are copied into the payment, padded to
    // their field widths.
    r.I6_1 = base::PADR(who->NOMEDEPEN, width_of<store::imp06::Record>(store::imp06::I6_1));
    r.I6_2 = base::PADR(ids::POEPONTO(who->CPFDEPEN, 1, code), width_of<store::imp06::Record>(store::imp06::I6_2));
    return true;
  }
  // Outside alimony, 0 is accepted as the holder; any other number must match a listed member.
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
    // List 2 collects codes 98 and 99, and any other list collects codes below 98. `members` stays
    // parallel to `rows`, so a pick index maps back to its record.
    if (list == 2 ? (c == 98 || c == 99) : c < 98) {
      rows.push_back({std::string(RTRIM(m.CPFDEPEN)), c});
      members.push_back(&m);
    }
  }
  ids::FamilyLookup found = ids::VE_RELDEP(x.c.s.op, cpf, rows, list_kind);
  // A found CPF is returned as stored in the family list, not as it was typed.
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
  // Esc, an empty list, or a member with a blank CPF all give nullopt.
  if (!pm.chosen || !filled(members[*pm.chosen]->CPFDEPEN)) return std::nullopt;
  return std::string(RTRIM(members[*pm.chosen]->CPFDEPEN));
}

}  // namespace kardo::entry
