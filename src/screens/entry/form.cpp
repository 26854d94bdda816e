// The form engine: fields built from the definitions, checks before storing, recomputation
// and repainting after every accepted change.
#include "screens/entry/form.h"

#include <cctype>

#include "base/xtext.h"
#include "store/catalog_records.h"
#include "ui/colours.h"

namespace kardo::entry {
namespace {

// Width and decimals of a declaration variable as the layouts give them.
store::FieldSpec spec_of(std::string_view name) {
  // Names are compared in upper case, so the layouts' letter case does not matter.
  auto find = [&](std::span<const store::FieldSpec> fields) -> const store::FieldSpec* {
    for (const auto& f : fields)
      if (base::UPPER(f.name) == base::UPPER(name)) return &f;
    return nullptr;
  };
  // Layouts are searched in the order imp09, imp01, imp12, and the first match wins. A name in
  // none of them gets a character spec of width 1 with no decimals.
  if (auto* f = find(store::imp09::Record::fields())) return *f;
  if (auto* f = find(store::imp01::Record::fields())) return *f;
  if (auto* f = find(store::imp12::Record::fields())) return *f;
  return store::FieldSpec{name, name, 'C', 1, 0};
}

}  // namespace

// Returns the first non-blank character upper-cased, or a blank when there is none: " s" gives
// 'S', and "" gives ' '.
char flag(std::string_view value) {
  for (char ch : value)
    if (ch != ' ') return char(std::toupper(static_cast<unsigned char>(ch)));
  return ' ';
}

// The member variant picks the editor. Local text and numbers come from the run's maps by name:
// blank or zero when absent, numbers always with 2 decimals. Vars members are chosen by type, and
// a Decimal takes the layout's decimals. A width in the definition overrides the layout's.
ui::Field make_field(const FieldDef& def, const FormRun& run) {
  const decl::Vars& v = run.v();
  const store::FieldSpec field_spec = spec_of(def.name);
  const int width = def.width ? def.width : field_spec.width;
  return std::visit(
      [&](auto m) -> ui::Field {
        using M = decltype(m);
        if constexpr (std::is_same_v<M, LocalText>) {
          auto it = run.texts.find(def.name);
          return ui::Field::Text(def.row, def.col, base::PADR(it == run.texts.end() ? "" : it->second, size_t(width)), width, def.mask);
        } else if constexpr (std::is_same_v<M, LocalNumber>) {
          auto it = run.numbers.find(def.name);
          return ui::Field::Number(def.row, def.col, it == run.numbers.end() ? base::Decimal() : it->second, width, 2, def.mask);
        } else {
          using T = std::remove_cvref_t<decltype(v.*m)>;
          if constexpr (std::is_same_v<T, std::string>) {
            return ui::Field::Text(def.row, def.col, base::PADR(v.*m, size_t(width)), width, def.mask);
          } else if constexpr (std::is_same_v<T, base::Decimal>) {
            return ui::Field::Number(def.row, def.col, v.*m, width, field_spec.decimals, def.mask);
          } else if constexpr (std::is_same_v<T, base::Date>) {
            return ui::Field::DateField(def.row, def.col, v.*m, def.mask.empty() ? "@D" : def.mask);
          } else {
            // A bool is edited as a one-letter S/N field, with mask "!" by default.
            return ui::Field::Text(def.row, def.col, v.*m ? "S" : "N", 1, def.mask.empty() ? "!" : def.mask);
          }
        }
      },
      def.member);
}

namespace {

// The editor's value written into the variable; true when it differs from what was there.
bool store_value(const FieldDef& def, const ui::Field& f, FormRun& run) {
  // Text is compared after trimming trailing blanks on both sides, so padding alone is no change.
  // A bool becomes true only when the field's first non-blank is S.
  decl::Vars& v = run.v();
  return std::visit(
      [&](auto m) -> bool {
        using M = decltype(m);
        if constexpr (std::is_same_v<M, LocalText>) {
          std::string value(base::RTRIM(f.text));
          // operator[] creates the entry on the first store, so an absent value is compared as
          // empty or zero.
          std::string& slot = run.texts[std::string(def.name)];
          if (slot == value) return false;
          slot = value;
          return true;
        } else if constexpr (std::is_same_v<M, LocalNumber>) {
          base::Decimal& slot = run.numbers[std::string(def.name)];
          if (slot == f.number) return false;
          slot = f.number;
          return true;
        } else {
          using T = std::remove_cvref_t<decltype(v.*m)>;
          T value{};
          if constexpr (std::is_same_v<T, std::string>) {
            value = std::string(base::RTRIM(f.text));
            if (base::RTRIM(v.*m) == value) return false;
          } else if constexpr (std::is_same_v<T, base::Decimal>) {
            value = f.number;
            if (v.*m == value) return false;
          } else if constexpr (std::is_same_v<T, base::Date>) {
            value = f.date;
            if (v.*m == value) return false;
          } else {
            value = flag(f.text) == 'S';
            if (v.*m == value) return false;
          }
          v.*m = value;
          return true;
        }
      },
      def.member);
}

}  // namespace

// Fields are built at once. def is held by reference and must live as long as the run.
FormRun::FormRun(decl::ScreenContext& c, decl::OpenDeclaration& o, const FormDef& def) : c(c), o(o), def(def) {
  reload();
}

unsigned char FormRun::colour() const { return static_cast<unsigned char>(c.ui.colours().COR_TEL1); }
unsigned char FormRun::alert_colour() const { return static_cast<unsigned char>(c.ui.colours().COR_FERID); }

void FormRun::reload() {
  fields.clear();
  fields.reserve(def.fields.size());
  for (size_t i = 0; i < def.fields.size(); ++i) {
    fields.push_back(make_field(def.fields[i], *this));
    ui::Field& f = fields.back();
    f.hint = def.fields[i].hint;
    // Callbacks capture the run and the index rather than the field, so they reach the current
    // definition and run.
    if (def.fields[i].when) f.when = [this, i](const ui::Field&) { return def.fields[i].when(*this); };
    // The order of steps: check may refuse and leave everything as it was; the value is stored;
    // only a real change calls changed and recalculates; then every field is refreshed, placed and
    // repainted. For the field being left, the refreshed value goes into `field`, the reader's
    // copy, not into fields[i].
    f.valid = [this, i](ui::Field& field) {
      const FieldDef& d = def.fields[i];
      if (d.check && !d.check(*this, field)) return false;
      if (store_value(d, field, *this)) {
        if (d.changed) d.changed(*this);
        if (d.calc) recalc(d.calc);
      }
      // Other variables may have changed with this one: every field shows its variable again.
      for (size_t j = 0; j < fields.size(); ++j) {
        ui::Field fresh = make_field(def.fields[j], *this);
        ui::Field& old = j == i ? field : fields[j];
        old.text = fresh.text;
        old.number = fresh.number;
        old.date = fresh.date;
      }
      place();
      repaint();
      return true;
    };
  }
  place();
}

void FormRun::place() {
  // A field the form does not show is moved off the screen, so the editor never paints it.
  for (size_t j = 0; j < fields.size(); ++j) {
    const FieldDef& d = def.fields[j];
    // A field stays on its row when it has no when test, the test passes, or always_shown is set;
    // otherwise its row becomes -100.
    fields[j].row = !d.when || d.when(*this) || d.always_shown ? d.row : -100;
  }
}

void FormRun::say(int row, int col, std::string_view text, int width) {
  std::string t(text);
  // With a width, the text is padded and cut to exactly that many columns, blanking what was
  // there. Without one, it is written as is.
  if (width > 0) t = base::PADR(t, size_t(width)).substr(0, size_t(width));
  c.ui.screen().write(row, col, t, colour());
}

void FormRun::draw() {
  // An empty rect clears rows 1 to 24 across the whole screen; otherwise the frame is drawn with
  // the title.
  if (def.rect.empty())
    c.ui.screen().fill({1, 0, 24, 79}, ' ', colour());
  else
    c.ui.draw_frame(def.rect, static_cast<unsigned char>(c.ui.colours().COR_TEL2), colour(), def.title);
  for (const FormText& t : def.texts) say(t.row, t.col, t.text);
  repaint();
}

void FormRun::repaint() {
  // Fields that can be entered use colour 4 of the normal set. Shown fields that cannot be entered
  // use the screen colour.
  const unsigned char value_colour = static_cast<unsigned char>(ui::colour_of_set(c.ui.colours().CORNORM(), 4));
  // Hidden fields first: two definitions may share a place (a mask that depends on a value).
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const FieldDef& d = def.fields[i];
      const ui::Field& f = fields[i];
      const bool entered = !d.when || d.when(*this);
      const bool shown = entered || d.always_shown;
      if (shown != (pass == 1)) continue;
      // The label sits to the left with one blank column between: label "UF" for a field at column
      // 10 starts at column 7. A label that would start before column 0 is not drawn.
      const int lcol = d.col - int(d.label.size()) - 1;
      // A hidden field's label is overwritten with as many blanks.
      if (!d.label.empty() && lcol >= 0) say(d.row, lcol, shown ? d.label : std::string(d.label.size(), ' '));
      if (shown)
        c.ui.screen().write(d.row, d.col, f.display().substr(0, size_t(f.shown_width())), entered ? value_colour : colour());
      else
        say(d.row, d.col, "", f.shown_width());
    }
  // The form's own paint runs last, so its text lies over the fields' text.
  if (def.paint) def.paint(*this);
}

int FormRun::read(ui::Reader::Options options, int start) {
  options.start = start;
  ui::Reader reader(c.ui, fields, std::move(options));
  const int key = reader.run();
  // The field the reader stopped on is kept for the next start.
  current = reader.current();
  return key;
}

int FormRun::index(std::string_view name) const {
  for (size_t i = 0; i < def.fields.size(); ++i)
    if (def.fields[i].name == name) return int(i);
  // Returns -1 when no field has that name.
  return -1;
}

void FormRun::recalc(int screen) {
  // Nothing is recomputed without a tax engine.
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(screen, 0);
}

}  // namespace kardo::entry
