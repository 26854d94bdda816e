#include "browse/select.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"

namespace kardo::browse {

using namespace base::literals;
namespace k = term::key;

namespace {

// Selects `slot` as the current table for the lock routines and puts the caller's back.
class Selected {
 public:
  Selected(store::Session& s, int slot) : s_(s), was_(s.current) { s.current = slot; }
  ~Selected() { s_.current = was_; }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  store::Session& s_;
  int was_;
};

class SelectModel final : public GridModel {
 public:
  SelectModel(store::Session& s, int slot, const SelectOptions& o)
      : s_(s), slot_(slot), o_(o), t_(*s.table(slot)), mark_(t_.field_index(o.mark)) {
    bool has_mark = false;
    for (const SelectColumn& c : o.columns) has_mark |= !c.text && c.field == o.mark;
    if (!has_mark) add_column({o.mark_title, o.mark, 0, {}});
    for (const SelectColumn& c : o.columns) add_column(c);
    load();
  }

  const std::vector<GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size() || !t_.go_to(rows_[row])) return {};
    const SelectColumn& c = defs_[col];
    if (c.text) return c.text(t_);
    if (fields_[col] < 0) return {};
    if (fields_[col] == mark_) return base::PADC(std::string(base::RTRIM(t_.text(mark_))), size_t(cols_[col].width));
    return t_.text(fields_[col]);
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    if (row >= rows_.size() || fields_[col] != mark_ || mark_ < 0) return std::nullopt;
    ui::Field f = ui::Field::Text(0, 0, base::PADR(mark_of(row), 1), 1, "!");
    f.valid = [&ui](ui::Field& v) {
      const std::string_view m = base::RTRIM(v.text);
      if (m.empty() || m == "S" || m == "N") return true;
      ui.refuse();
      return false;
    };
    return f;
  }
  bool store(ui::Ui&, size_t row, size_t, const ui::Field& f) override { return set_mark(row, f.text); }

  bool key(ui::Ui& ui, int key, GridCursor& c) override {
    // A selection has no append row.
    if (key == k::DOWN && c.row + 1 >= rows_.size()) return true;
    if (key == (k::ALT | '+')) {
      all(ui, "S");
      return true;
    }
    if (key == '-' || key == (k::ALT | '-')) {
      all(ui, "N");
      return true;
    }
    for (int n = 0; n < 3; ++n) {
      if (key != k::F(n + 1) || o_.orders[n] <= 0) continue;
      const uint32_t at = c.row < rows_.size() ? rows_[c.row] : 0;
      if (!t_.set_order(o_.orders[n])) {
        ui.refuse();
        return true;
      }
      load();
      c.row = 0;
      for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r] == at) c.row = r;
      return true;
    }
    if (c.row >= rows_.size()) return false;
    const int b = key >= 'a' && key <= 'z' ? key - 32 : key;
    if (b == 'S' || b == 'N' || b == ' ') {
      const std::string to = b == ' ' ? (mark_of(c.row) == "S" ? "N" : "S") : std::string(1, char(b));
      if (!set_mark(c.row, to)) ui.refuse();
      else if (c.row + 1 < rows_.size()) ++c.row;
      return true;
    }
    return false;
  }

  int marked() const {
    int n = 0;
    for (size_t r = 0; r < rows_.size(); ++r) n += mark_of(r) == "S";
    return n;
  }

 private:
  void add_column(const SelectColumn& c) {
    const int f = c.text ? -1 : t_.field_index(c.field);
    GridColumn g;
    g.title = c.title;
    g.width = c.width ? c.width : (f >= 0 ? int(t_.fields()[size_t(f)].width) : 0);
    if (f >= 0 && f == mark_) g.width = std::max<int>(g.width, 3);
    g.editable = f >= 0 && f == mark_;
    cols_.push_back(g);
    defs_.push_back(c);
    fields_.push_back(f);
  }
  void load() {
    rows_.clear();
    for (base::Status st = t_.go_top(); st && !t_.eof(); st = t_.skip())
      if (!o_.listed || o_.listed(t_)) rows_.push_back(t_.recno());
  }
  std::string mark_of(size_t row) const {
    if (mark_ < 0 || !t_.go_to(rows_[row])) return {};
    return std::string(base::RTRIM(t_.text(mark_)));
  }
  // The mark written under the record's lock (or the file lock the caller holds); a record
  // that cannot be locked keeps its mark.
  bool set_mark(size_t row, std::string_view mark) {
    if (mark_ < 0 || !t_.go_to(rows_[row])) return false;
    Selected sel(s_, slot_);
    const bool held = t_.file_locked();
    if (!held && !store::REC_LOCK(s_, 2)) return false;
    const bool ok = t_.set_text(mark_, mark) && t_.commit();
    if (!held) t_.unlock();
    return ok;
  }
  void all(ui::Ui& ui, std::string_view mark) {
    std::function<bool(xbase::Table&)> which = [this, mark](xbase::Table& t) {
      if (o_.listed && !o_.listed(t)) return false;
      return mark != "S" || !o_.markable || o_.markable(t);
    };
    if (!set_all_marks(s_, slot_, mark, o_.mark, which)) ui.refuse();
  }

  store::Session& s_;
  int slot_;
  const SelectOptions& o_;
  xbase::Table& t_;
  int mark_;
  std::vector<GridColumn> cols_;
  std::vector<SelectColumn> defs_;
  std::vector<int> fields_;
  std::vector<uint32_t> rows_;
};

std::string default_hint(const SelectOptions& o) {
  std::string h;
  static const char* const names[3] = {"F1", "F2", "F3"};
  for (int n = 0; n < 3; ++n)
    if (o.orders[n] > 0) h += "[" + std::string(names[n]) + " Ordem]";
  return h + "[Marque com S nos nomes][Esc termina][Alt+ Marca todos][ALT- Desmarca]";
}

}  // namespace

bool set_all_marks(store::Session& s, int slot, std::string_view mark, const std::string& field,
                   const std::function<bool(xbase::Table&)>& which) {
  xbase::Table* t = s.table(slot);
  if (!t) return false;
  const int f = t->field_index(field);
  if (f < 0) return false;
  Selected sel(s, slot);
  const uint32_t at = t->recno();
  const bool held = t->file_locked();
  if (!held && !store::FIL_LOCK(s, 5)) return false;
  bool ok = true;
  for (base::Status st = t->go_top(); st && !t->eof(); st = t->skip()) {
    if (which && !which(*t)) continue;
    if (base::RTRIM(t->text(f)) == base::RTRIM(mark)) continue;
    if (!t->set_text(f, mark) || !t->commit()) ok = false;
  }
  if (!held) ok = bool(t->unlock()) && ok;
  t->go_to(at);
  return ok;
}

SelectResult SELECIONA(ui::Ui& ui, store::Session& s, int slot, const SelectOptions& options) {
  if (!s.table(slot) && !store::ABERTURA(s, slot)) return {k::ESC, 0, 0};
  xbase::Table& t = *s.table(slot);
  const int order = t.order();
  const uint32_t at = t.recno();
  if (options.clear_first) set_all_marks(s, slot, "N", options.mark);
  SelectModel m(s, slot, options);
  SelectResult out;
  out.rows = m.row_count();
  if (out.rows == 0) {
    out.key = k::ESC;
  } else {
    GridOptions g = options.grid;
    if (g.hint.empty()) g.hint = default_hint(options);
    g.page_leaves = false;
    out.key = CL5BROWSE(ui, m, g);  // puts back the message line its hint replaced
    out.marked = m.marked();
  }
  if (t.order() != order) t.set_order(order);
  t.go_to(at);
  return out;
}

}  // namespace kardo::browse
