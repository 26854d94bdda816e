// The texts the screens show are code page 850: none of the menus, form definitions and
// hints holds a UTF-8 literal that reached them without conversion.
#include <string>
#include <vector>

#include "base/codepage.h"
#include "decl/demo.h"
#include "menu_fixture.h"
#include "screens/decl/screens.h"
#include "screens/entry/internal.h"
#include "screens/entry/monthly_forms.h"
#include "screens/import/menu_import.h"

namespace kardo::shell {
namespace {

// Walks menus and forms, counting each text it is given and recording "where: text" for any that
// holds a UTF-8 sequence, so the failure message names where the text sits.
class ShownTexts : public testing_util::HeadlessMenuTest {
 protected:
  ShownTexts() : HeadlessMenuTest("shown", base::Date(2019, 4, 10)) {}

  // Recurses into each item's submenu with the path extended by " > " and the item's text, so an
  // offender deep in a submenu is reported with its full path; an item with no submenu recurses
  // over an empty list and stops.
  void menu(const std::string& where, const std::vector<ui::MenuItem>& items) {
    for (const ui::MenuItem& m : items) {
      text(where, m.text);
      text(where + " " + m.text, m.hint);
      text(where + " " + m.text, m.key_label);
      menu(where + " > " + m.text, m.items);
    }
  }
  void form(const entry::FormDef& f) {
    const std::string where = "form " + std::to_string(f.number);
    text(where, f.title);
    for (const entry::FormText& t : f.texts) text(where, t.text);
    // Labels and hints are placed by form number and field name, so an offending field can be
    // found without counting rows.
    for (const entry::FieldDef& d : f.fields) {
      text(where + " " + std::string(d.name), d.label);
      text(where + " " + std::string(d.name), d.hint);
    }
  }
  // Every text is counted, empty ones too; an offender is turned from code page 850 to UTF-8 so it
  // reads plainly in the test's output.
  void text(const std::string& where, std::string_view shown) {
    ++texts;
    if (base::has_utf8_sequence(shown)) offenders.push_back(where + ": " + base::cp850_to_utf8(shown));
  }

  size_t texts = 0;
  std::vector<std::string> offenders;
};

TEST_F(ShownTexts, Utf8SequenceTold) {
  menu("main menu", main_menu(*app_));
  decl::OpenDeclaration o;
  o.d = decl::make_demo_declaration(3, 0);
  // The top bar is built once with no dependants and once with two, so the texts of both builds
  // are checked.
  for (int deps : {0, 2}) {
    o.QTD_DEP = deps;
    menu("top bar", decl::CREATEMAINMENU(o));
  }
  menu("import menu", import::import_menu());
  for (const entry::FormDef* f :
       {&entry::identification_form(), &entry::exempt_form(), &entry::exclusive_form(), &entry::office_form(),
        &entry::computation_form(false), &entry::computation_form(true), &entry::spouse_form(), &entry::estate_form(),
        &entry::departure_form(), &entry::balance_form()})
    form(*f);
  // The floor on the count keeps a walk that reaches almost nothing from passing with no
  // offenders.
  EXPECT_GT(texts, 300u);
  EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
  // The check itself: a UTF-8 literal in a menu is named.
  menu("planted", {ui::MenuItem{"Avança ou Volta Pag", 1, 0, 0, {}, "Avan├ºa", ""}});
  // Offenders had to be empty just above, so the planted item alone must add exactly two entries,
  // showing the walk and the UTF-8 test really catch such a literal.
  EXPECT_EQ(offenders.size(), 2u);
}

}  // namespace
}  // namespace kardo::shell
