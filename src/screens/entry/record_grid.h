// A grid over a vector of typed declaration records (decl::Declaration's rows): the
// columns name the record's fields by index, and the model keeps the rows the grid's filter
// shows as positions into the vector. Used by every declaration grid of grids.cpp.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "store/catalog_records.h"

namespace kardo::entry {

// The stored width of field `index` of a record.
template <class R>
size_t width_of(int index) {
  return size_t(R::fields()[size_t(index)].width);
}

// The value of field `index` of a record as an editor field (mask applied for editing).
template <class R>
ui::Field field_of(const R& r, int index, std::string_view mask) {
  const store::FieldSpec& field_spec = R::fields()[size_t(index)];
  ui::Field out;
  r.visit([&](std::string_view, auto i, const auto& m) {
    if (int(i) != index) return;
    using T = std::decay_t<decltype(m)>;
    if constexpr (std::is_same_v<T, std::string>) out = ui::Field::Text(0, 0, base::PADR(m, size_t(field_spec.width)), field_spec.width, mask);
    else if constexpr (std::is_same_v<T, base::Decimal>) out = ui::Field::Number(0, 0, m, field_spec.width, field_spec.decimals, mask);
    else if constexpr (std::is_same_v<T, base::Date>) out = ui::Field::DateField(0, 0, m, mask.empty() ? "@D" : mask);
    else out = ui::Field::Logical(0, 0, m, mask);
  });
  return out;
}

// The N member of field `index` of a record (nullptr when that field is no number).
template <class R>
base::Decimal* number_member(R& r, int index) {
  base::Decimal* out = nullptr;
  r.visit([&](std::string_view, auto i, auto& m) {
    if constexpr (std::is_same_v<std::decay_t<decltype(m)>, base::Decimal>)
      if (int(i) == index) out = &m;
  });
  return out;
}

// Stores an editor field's value into field `index` of a record.
template <class R>
void set_field(R& r, int index, const ui::Field& f) {
  const store::FieldSpec& field_spec = R::fields()[size_t(index)];
  r.visit([&](std::string_view, auto i, auto& m) {
    if (int(i) != index) return;
    using T = std::decay_t<decltype(m)>;
    if constexpr (std::is_same_v<T, std::string>) m = base::PADR(f.text, size_t(field_spec.width));
    else if constexpr (std::is_same_v<T, base::Decimal>) m = f.number;
    else if constexpr (std::is_same_v<T, base::Date>) m = f.date;
    else m = f.flag;
  });
}

// Field `index` of a record as the grid shows it through `mask`.
template <class R>
std::string shown(const R& r, int index, const base::Mask& mask, bool has_mask) {
  const store::FieldSpec& field_spec = R::fields()[size_t(index)];
  std::string out;
  r.visit([&](std::string_view, auto i, const auto& m) {
    if (int(i) != index) return;
    using T = std::decay_t<decltype(m)>;
    if constexpr (std::is_same_v<T, std::string>) out = has_mask ? mask.format(m) : m;
    else if constexpr (std::is_same_v<T, base::Decimal>)
      out = has_mask ? mask.format(m, field_spec.width, field_spec.decimals) : base::STR(m, field_spec.width, field_spec.decimals);
    else if constexpr (std::is_same_v<T, base::Date>) out = m.DTOC();
    else out = m ? "S" : "N";
  });
  return out;
}

template <class R>
struct RecordColumn {
  RecordColumn(std::string title, int field, std::string mask = {}, int width = 0)
      : title(std::move(title)), field(field), mask(std::move(mask)), width(width) {}
  std::string title;
  int field = -1;     // the field the cell edits (and shows, without `show`)
  std::string mask;   // display and edit mask
  int width = 0;      // 0: from the mask or the field
  std::function<std::string(const R&)> show;  // a computed display
  // The check on leaving the cell: false keeps the cursor there; may change the value.
  std::function<bool(R&, ui::Field&)> check;
  // Before the cell is edited (a window, a pick list that fills the row); false: no edit.
  std::function<bool(R&)> before;
  // After the value is stored (totals, other fields of the row).
  std::function<void(R&)> after;
  // On the message line while the cell is edited; the line shows again what it showed before
  // when the cell is left.
  std::function<std::string(const R&)> hint;
  bool editable = true;
  std::string refusal;
};

template <class R>
class RecordGrid : public browse::GridModel {
 public:
  RecordGrid(std::vector<R>& rows, std::vector<RecordColumn<R>> cols) : rows_(rows), cols_(std::move(cols)) {
    for (auto& c : cols_) {
      browse::GridColumn g;
      g.title = c.title;
      base::Mask m = base::Mask::parse(c.mask);
      masks_.push_back(m);
      int w = c.width;
      if (w == 0 && c.field >= 0) {
        const store::FieldSpec& field_spec = R::fields()[size_t(c.field)];
        if (m.scroll_width() > 0) w = m.scroll_width();
        else if (!m.picture().empty()) w = int(m.picture().size());
        else w = field_spec.type == 'D' ? 10 : field_spec.width;
      }
      g.width = w;
      g.editable = c.editable && c.field >= 0;
      g.refusal = c.refusal;
      g.numeric = c.field >= 0 && R::fields()[size_t(c.field)].type == 'N';
      grid_cols_.push_back(g);
    }
    refresh();
  }

  // The rows shown (true: the row belongs to this grid).
  std::function<bool(const R&)> filter;
  // A new line with its linking fields (ADIC_REG).
  std::function<R()> make_new;
  // Where a new line goes into the vector (default: at the end).
  std::function<size_t()> append_position;
  // Called after every stored value (F_TROCA's CPF and the grid's totals).
  std::function<void(R&)> stored;
  std::function<std::vector<std::string>()> footer_texts;
  std::function<bool(ui::Ui&, size_t)> on_remove;                 // Del on a shown row
  std::function<bool(ui::Ui&, size_t&)> on_insert;                // Ins on a shown row
  std::function<bool(ui::Ui&, int, browse::GridCursor&)> on_key;  // the grid's own keys
  std::function<bool(int)> on_leaves;                              // more keys that leave it
  size_t frozen_columns = 0;

  // Rebuilds the shown rows after the vector changed.
  void refresh() {
    view_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
      if (!filter || filter(rows_[i])) view_.push_back(i);
  }
  // The vector position of a shown row.
  size_t at(size_t row) const { return view_[row]; }
  R& record(size_t row) { return rows_[view_[row]]; }
  std::vector<R>& rows() { return rows_; }
  const std::vector<size_t>& view() const { return view_; }
  std::vector<RecordColumn<R>>& record_columns() { return cols_; }

  const std::vector<browse::GridColumn>& columns() const override { return grid_cols_; }
  size_t frozen() const override { return frozen_columns; }
  size_t row_count() const override { return view_.size(); }
  std::string cell(size_t row, size_t col) const override {
    const R& r = rows_[view_[row]];
    const RecordColumn<R>& c = cols_[col];
    if (c.show) return c.show(r);
    if (c.field < 0) return {};
    return shown(r, c.field, masks_[col], !c.mask.empty());
  }
  std::vector<std::string> footers() const override { return footer_texts ? footer_texts() : std::vector<std::string>{}; }

  std::optional<ui::Field> editor(ui::Ui&, size_t row, size_t col) override {
    const RecordColumn<R>& c = cols_[col];
    if (c.field < 0 || !c.editable) return std::nullopt;
    const R blank = make_new ? make_new() : R{};
    const R& r = row < view_.size() ? rows_[view_[row]] : blank;
    ui::Field f = field_of(r, c.field, c.mask);
    if (c.hint) f.hint = c.hint(r);
    if (c.check) {
      // The check sees the row being edited (the blank new line on the append row).
      f.valid = [this, row, col](ui::Field& v) {
        if (row < view_.size()) return cols_[col].check(rows_[view_[row]], v);
        R fresh = make_new ? make_new() : R{};
        return cols_[col].check(fresh, v);
      };
    }
    return f;
  }
  bool before_edit(ui::Ui&, size_t row, size_t col) override {
    const RecordColumn<R>& c = cols_[col];
    if (!c.before) return true;
    if (row >= view_.size() && !append()) return false;
    return c.before(record(row));
  }
  bool store(ui::Ui&, size_t row, size_t col, const ui::Field& f) override {
    if (row >= view_.size()) return false;
    R& r = record(row);
    set_field(r, cols_[col].field, f);
    if (stored) stored(r);
    if (cols_[col].after) cols_[col].after(record(row));
    return true;
  }
  bool append() override {
    if (!make_new) return false;
    size_t pos = append_position ? append_position() : rows_.size();
    rows_.insert(rows_.begin() + long(pos), make_new());
    refresh();
    return true;
  }
  bool insert(ui::Ui& ui, size_t& row) override { return on_insert && on_insert(ui, row); }
  bool remove(ui::Ui& ui, size_t row) override {
    if (!on_remove || !on_remove(ui, row)) return false;
    refresh();
    return true;
  }
  bool key(ui::Ui& ui, int key, browse::GridCursor& c) override { return on_key && on_key(ui, key, c); }
  bool leaves(int key) const override { return on_leaves && on_leaves(key); }

  // Removes shown row `row` from the vector.
  void erase(size_t row) {
    rows_.erase(rows_.begin() + long(view_[row]));
    refresh();
  }

 private:
  std::vector<R>& rows_;
  std::vector<RecordColumn<R>> cols_;
  std::vector<browse::GridColumn> grid_cols_;
  std::vector<base::Mask> masks_;
  std::vector<size_t> view_;
};

}  // namespace kardo::entry
