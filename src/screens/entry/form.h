// The form engine: a form is a table of field definitions (the variable, its label and
// place, its mask, when it is shown and entered, its check, what changes when it changes)
// read by one engine over the field editor of ui/field.h. Code is written only for the rules
// a table cannot say: the checks and the `changed` hooks.
//
// A check sees the value typed in the editor's field before anything is stored. It may keep
// the cursor (false), or replace the value and say so. Only a value the check accepted is
// written into the declaration's variable; then the variable's `changed` hook runs, the tax
// engine recomputes what the field feeds, and the whole form is repainted from the variables.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screens/decl/screens.h"
#include "term/screen.h"
#include "ui/field.h"

namespace kardo::entry {

struct FormRun;

// A value the form keeps while it is open (a switch, a simulator's input), by the field's name.
struct LocalText {};
struct LocalNumber {};

// A variable of the open declaration, or a value of the form. A logical is edited as one
// letter, S or N.
using Member = std::variant<std::string decl::Vars::*, base::Decimal decl::Vars::*, base::Date decl::Vars::*,
                            bool decl::Vars::*, LocalText, LocalNumber>;

struct FieldDef {
  std::string_view name;  // the variable's name: its width and decimals come from the layouts
  Member member;
  std::string label;      // code page 850; drawn ending one cell before the field
  int row = 0, col = 0;   // screen place of the field
  std::string_view mask;
  std::function<bool(const FormRun&)> when;           // shown and entered; empty: always
  std::function<bool(FormRun&, ui::Field&)> check;    // false keeps the cursor; may change the value
  std::function<void(FormRun&)> changed;              // after an accepted change is stored
  int calc = 0;  // the tax engine's CALC screen run after a change (7: the whole summary)
  int width = 0; // overrides the layout's width (a variable that is not a stored field)
  bool always_shown = false;  // shown even when `when` keeps the cursor out
  std::string hint;  // on the message line while the field is edited (code page 850)
};

// A fixed text of the form.
struct FormText {
  int row = 0, col = 0;
  std::string text;  // code page 850
};

struct FormDef {
  int number = 0;
  std::string title;   // drawn in the frame's top edge
  term::Rect rect{1, 0, 23, 79};  // empty: no frame, rows 1 to 24 cleared
  std::vector<FormText> texts;
  std::vector<FieldDef> fields;
  // The texts that follow the variables (descriptions, totals, the age), painted after every
  // change; empty: none.
  std::function<void(FormRun&)> paint;
  // Keys besides the usual ones that end a read (a window the form's runner opens).
  std::vector<int> exit_keys;
};

// An open form: the definition, the declaration and the editor's fields.
struct FormRun {
  FormRun(decl::ScreenContext& c, decl::OpenDeclaration& o, const FormDef& def);

  decl::ScreenContext& c;
  decl::OpenDeclaration& o;
  const FormDef& def;
  std::vector<ui::Field> fields;

  decl::Vars& v() { return o.d.vars; }
  const decl::Vars& v() const { return o.d.vars; }
  ui::Ui& ui() { return c.ui; }
  base::Operator& op() { return c.s.op; }

  // The frame, the fixed texts, the labels and the values.
  void draw();
  // The labels and values of every field (hidden ones blanked) and the form's painted texts.
  void repaint();
  // Every editor field reloaded from the variables.
  void reload();
  // The fields the form does not show now kept off the screen.
  void place();
  // Reads the fields from `start`; the key that ended the read. `options.on_key` and
  // `is_exit_key` are passed to the editor.
  int read(ui::Reader::Options options, int start = 0);
  // The index of a field by its variable's name, -1 when the form has none.
  int index(std::string_view name) const;
  // Writes text in the form's text colour; `width` pads or cuts it.
  void say(int row, int col, std::string_view text, int width = 0);
  unsigned char colour() const;
  unsigned char alert_colour() const;
  // Runs the tax engine's CALC(screen) when the declaration has one.
  void recalc(int screen);

  int current = 0;  // the field the last read ended on
  std::map<std::string, std::string, std::less<>> texts;          // LocalText values
  std::map<std::string, base::Decimal, std::less<>> numbers;      // LocalNumber values
  bool redraw = false;  // a check changed the form's layout: the read ends after the field
};

// The field of a definition built from the variable's present value.
ui::Field make_field(const FieldDef& def, const FormRun& run);

// The first letter of a one-letter answer, upper case; ' ' when empty.
char flag(std::string_view value);

}  // namespace kardo::entry
