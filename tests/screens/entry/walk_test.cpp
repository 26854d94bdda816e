// Every form drawn after every other form or grid shows its own frame and bottom row.
#include <stdexcept>
#include <string>
#include <vector>

#include "base/xtext.h"
#include "screens/decl/screens.h"
#include "screens/entry/forms_fixture.h"

namespace kardo::entry {
namespace {

using testing::FormsTest;

// The screen as an 80 × 25 terminal shows it: the status line over the last row.
std::vector<std::string> visible(const term::Screen& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < term::Screen::ROWS; ++r) rows.push_back(s.row_text(r));
  if (!s.status().empty()) rows.back() = base::PADR(s.status(), 80);
  return rows;
}

// A UTF-8 literal shown unconverted; a pair of box-drawing characters ("─┐" is 0xC4 0xBF)
// is a frame, not a UTF-8 sequence.
bool shows_utf8(const std::string& row) {
  auto box = [](unsigned char c) {
    return (c >= 0xB0 && c <= 0xB4) || (c >= 0xB9 && c <= 0xBC) || c == 0xBF || (c >= 0xC0 && c <= 0xC5) ||
           (c >= 0xC8 && c <= 0xCE) || (c >= 0xD9 && c <= 0xDC) || c == 0xDF;
  };
  std::string letters = row;
  for (size_t i = 0; i + 1 < letters.size(); ++i)
    if (box(static_cast<unsigned char>(row[i])) && box(static_cast<unsigned char>(row[i + 1])))
      letters[i] = letters[i + 1] = ' ';
  return base::has_utf8_sequence(letters);
}

class WalkTest : public FormsTest {
 protected:
  // Opens option `opcao` in the loop and leaves it with Esc; the screen while it waited.
  std::vector<std::string> visit(int opcao) {
    std::vector<std::string> seen;
    if (!decl::MENUCOMUM(c, o, opcao)) return {};
    int idles = 0;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (idles++ == 0) seen = visible(b.shown());
      if (idles > 20)
        throw std::runtime_error("option " + std::to_string(opcao) + " is not left by Esc:\n" + b.shown().dump());
      b.keys("Esc");
    });
    GIRO(c, o);
    h.when_idle(nullptr);
    return seen;
  }
  // In the open declaration: `first` reaches a form that shows `hint` on the message line;
  // after Esc the bar has the keyboard and after `second` the next form: neither shows it.
  void expect_hint_goes_with_its_form(const std::string& first, const std::string& hint, const std::string& second) {
    std::vector<std::string> said;  // the message line at each wait
    h.keys("Esc " + first);         // Esc: the bar's first menu closed
    h.when_idle([&](term::HeadlessBackend& b) {
      said.push_back(base::cp850_to_utf8(b.shown().status()));
      const char* next[] = {"Esc", second.c_str(), "Alt+T"};  // Alt+T leaves without saving
      if (said.size() > 3) throw std::runtime_error("the declaration is not left:\n" + b.shown().dump());
      b.keys(next[said.size() - 1]);
    });
    decl::run_open_declaration(c, o);
    h.when_idle(nullptr);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[0].find(hint), std::string::npos) << said[0];
    EXPECT_EQ(said[1].find(hint), std::string::npos) << "after Esc: " << said[1];
    EXPECT_EQ(said[2].find(hint), std::string::npos) << "after " << second << ": " << said[2];
  }
};

TEST_F(WalkTest, TheIncomeFormsHintGoesWithIt) {
  expect_hint_goes_with_its_form("F2", "Alt A muda o modo", "F3");
}

TEST_F(WalkTest, TheRuralGridsHintGoesWithIt) {
  o.d.vars.TEMRURAL = "S";
  expect_hint_goes_with_its_form("F12", "<Esc> Tela inicial <Tab> Faturamento", "Alt+F3");
}

TEST_F(WalkTest, TheGainsListsHintGoesWithIt) {
  store::imp07::Record gain;  // a sale of real estate, so that F8 opens on the list
  gain.CPF = gain.CPFALIEN = o.d.vars.CPF;
  gain.BEM_NRO = base::Decimal(1), gain.TIPO_BEM = base::Decimal(1), gain.BEMBRASIL = "S";
  gain.VAL_ALI = base::Decimal(100000), gain.DATA_ALI = base::Date(2018, 3, 1);
  o.d.IMP07.push_back(gain);
  expect_hint_goes_with_its_form("F8", "[ESC] Volta p/ Declaração", "F3");
}

TEST_F(WalkTest, EveryFormAfterEveryGridAndFormShowsItsOwn) {
  o.d.vars.TEMRURAL = "S";  // the rural forms too
  const int options[] = {11, 21, 31, 32, 41, 43, 51, 52, 54, 61, 62, 71, 72, 101, 102, 103, 104, 105, 106};
  for (int b : options) {
    ui.message_line("");
    h.shown();
    const std::vector<std::string> fresh = visit(b);
    ASSERT_FALSE(fresh.empty()) << "option " << b << " refused";
    for (const std::string& row : fresh)  // no UTF-8 literal shown unconverted
      EXPECT_FALSE(shows_utf8(row)) << "option " << b << ": " << base::cp850_to_utf8(row);
    for (int a : options) {
      visit(a);
      const std::vector<std::string> after = visit(b);
      for (size_t r = 1; r < fresh.size() && r < after.size(); ++r)
        EXPECT_EQ(base::cp850_to_utf8(after[r]), base::cp850_to_utf8(fresh[r])) << "form of option " << b << " after option " << a << ", row " << r;
    }
  }
}

}  // namespace
}  // namespace kardo::entry
