// The menu bar and its drop-downs: long drop-downs fit the screen; Right on the bar.
#include <cstdio>

#include "fixture.h"
#include "term/keys.h"
#include "ui/menubar.h"

namespace kardo::ui::testing {
namespace {

MenuItem command(std::string text, int number) {
  MenuItem m;
  m.text = std::move(text);
  m.command = number;
  return m;
}
MenuItem menu(std::string text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}
std::vector<MenuItem> numbered(const char* prefix, int count, int first_command) {
  std::vector<MenuItem> out;
  for (int i = 1; i <= count; ++i) {
    char t[32];
    std::snprintf(t, sizeof t, "%s %02d", prefix, i);
    out.push_back(command(t, first_command + i - 1));
  }
  return out;
}

class MenuBar : public UiTest {
 protected:
  // Rows (0-based) where `text` shows on the screen as presented, with whether its first
  // cell is in the highlight colour.
  struct Place { int row = -1; bool highlighted = false; };
  Place where(const std::string& text) {
    const term::Screen& shown = h.shown();
    for (int r = 0; r < term::Screen::ROWS; ++r) {
      size_t at = shown.row_text(r).find(text);
      if (at != std::string::npos)
        return {r, shown.at(r, int(at)).colour == uint8_t(ACHACOR(ui.colours().COR_ESC_CL))};
    }
    return {};
  }
};

// Every item of a drop-down is drawn between the bar and the message line: one taller than
// the screen scrolls with the cursor (the last item reached with Down is on the screen and
// highlighted), and a sub-menu that would pass the bottom moves up with all its items shown.
TEST_F(MenuBar, DropDownsFitTheScreen) {
  std::vector<MenuItem> top = numbered("Item", 30, 1);
  std::vector<MenuItem> bar{menu("&Um", top)};
  std::string down;
  for (int i = 0; i < 29; ++i) down += "Down ";
  h.keys(down);
  h.when_idle([&](term::HeadlessBackend& hb) {
    hb.when_idle(nullptr);
    const Place last = where("Item 30"), first = where("Item 01");
    EXPECT_GE(last.row, 2);
    EXPECT_LE(last.row, 22);
    EXPECT_TRUE(last.highlighted);
    EXPECT_EQ(first.row, -1);  // scrolled off
    EXPECT_EQ(h.shown().at(23, 1).ch, cp("└"_cp));  // the frame from column 1 to 9
    EXPECT_EQ(h.shown().at(2, 9).ch, 0x1E);  // items above
    hb.keys("Home Enter");
  });
  // Home is not a menu key: Enter chooses the item under the cursor.
  EXPECT_EQ(choose_from_bar(ui, bar, 1).command, 30);

  // A 14-item sub-menu from the 15th item of the drop-down: it moves up.
  std::vector<MenuItem> items = numbered("Item", 16, 1);
  items[14] = menu("Copia &Parte", numbered("Sub", 14, 100));
  bar = {menu("&Um", items)};
  down.clear();
  for (int i = 0; i < 14; ++i) down += "Down ";
  h.keys(down + "Enter");
  h.when_idle([&](term::HeadlessBackend& hb) {
    hb.when_idle(nullptr);
    for (int i = 1; i <= 14; ++i) {
      char t[8];
      std::snprintf(t, sizeof t, "Sub %02d", i);
      const Place p = where(t);
      EXPECT_GE(p.row, 2) << t;
      EXPECT_LE(p.row, 22) << t;
    }
    EXPECT_EQ(where("Sub 14").row, 22);
    EXPECT_TRUE(where("Sub 01").highlighted);
    hb.keys("Up Enter");
  });
  EXPECT_EQ(choose_from_bar(ui, bar, 1).command, 113);
}

// Right on the bar moves to the next menu even when the first item opens a sub-menu; once
// the operator moved inside the drop-down, Right opens the sub-menu under the cursor, and
// Right on a plain item of a sub-menu goes on to the next menu.
TEST_F(MenuBar, RightArrow) {
  std::vector<MenuItem> bar{menu("&Seleção"_cps, {menu("&Grupo", {command("&X", 10), command("&Y", 11)}), command("&Outro", 12)}),
                            menu("&Impressão"_cps, {command("&Lista", 20)}), command("&Fim", 90)};
  struct Case { const char* keys; int expect; } cases[] = {
      {"Right Enter", 20},
      {"Right Right Enter", 90},        // "&Fim" has no drop-down: Enter runs it
      {"Down Up Right Enter", 10},
      {"Down Up Right Down Enter", 11},
      {"Down Up Right Right Enter", 20},
      {"Down Up Right Left Down Enter", 12},  // Left closes the sub-menu only
      {"Left Enter", 90},
  };
  for (const Case& c : cases) {
    h.keys(c.keys);
    EXPECT_EQ(choose_from_bar(ui, bar, 1).command, c.expect) << c.keys;
    EXPECT_EQ(h.pending(), 0u) << c.keys;
  }
}

}  // namespace
}  // namespace kardo::ui::testing
