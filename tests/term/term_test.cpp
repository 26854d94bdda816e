/*
 * Checks the terminal layer without a real terminal. It covers colour numbers against their letter
 * pairs, and the screen grid with its clipping, save and restore, UTF-8 dump and visible glyph for
 * each byte. It also covers key names and the decoding of escape sequences and raw bytes, the
 * scripted headless backend, and the OSC 52 clipboard text.
 */
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "term/clipboard.h"
#include "term/colour.h"
#include "term/headless.h"
#include "term/keyseq.h"
#include "term/keys.h"
#include "term/screen.h"

using namespace kardo::term;
using namespace kardo::base::literals;

TEST(Colour, PairsBothWays) {
  // The low nibble is the foreground and the high nibble the background, with '+' marking the
  // bright bit of either. For example, 0x4F is foreground 15 "W+" on background 4 "R", and 0xC7 is
  // "W" on the bright background "R+".
  struct Case { int number; const char* pair; } cases[] = {
      {30, "GR+/B"}, {112, "N/W"}, {79, "W+/R"}, {7, "W/N"}, {48, "N/BG"}, {31, "W+/B"},
      {0xC7, "W/R+"}, {240, "N/W+"}, {121, "B+/W"}, {0x5D, "BR+/BR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colour_pair(c.number), c.pair) << c.number;
    EXPECT_EQ(colour_number(c.pair), c.number) << c.pair;
  }
  // All 256 numbers survive the round trip, so colour_pair gives a spelling that colour_number
  // reads back exactly.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(colour_number(colour_pair(n)), n) << n;
  // Spellings settings carry: lower case, letters in either order, blink as bright
  // background, a list of pairs, an empty side.
  struct Loose { const char* pair; int number; } loose[] = {
      {"gr+/b", 30}, {"GB/N", 3}, {"RB/N", 5}, {"R/W*", 0xF4}, {"W/N,N/W", 7}, {"W+", 15}, {"/W", 112},
  };
  for (const Loose& l : loose) EXPECT_EQ(colour_number(l.pair), l.number) << l.pair;
  // These fail: an unknown letter, a '+' with no colour, and a bare number.
  for (const char* bad : {"Y/B", "W/+", "12"}) EXPECT_FALSE(colour_number(bad)) << bad;
}

TEST(Screen, WritesAndSavedAreasAreClippedToTheGrid) {
  Screen s;
  s.write(24, 75, "ABCDEFGH", 30);  // runs past the right edge
  EXPECT_EQ(s.text(24, 75, 5), "ABCDE");
  EXPECT_EQ(s.at(24, 79).colour, 30);
  s.write(-1, 0, "lost", 30);
  s.put(25, 0, 'X', 30);
  s.put(0, -1, 'X', 30);
  // Writes with a negative row or column, or with row 25, are dropped rather than landing on row
  // 0.
  EXPECT_EQ(s.row_text(0), std::string(80, ' '));

  // A rectangle half off the screen keeps and restores just its visible part.
  Screen before = s;
  SavedArea a = s.save({20, 70, 30, 90});
  // Clipped to rows 20 to 24 and columns 70 to 79, which gives 5 times 10 cells.
  EXPECT_EQ(a.rect, (Rect{20, 70, 24, 79}));
  EXPECT_EQ(a.cells.size(), 5u * 10u);
  s.fill({20, 70, 30, 90}, 'x', 0x1F);
  s.restore(a);
  for (int r = 0; r < Screen::ROWS; ++r)
    for (int c = 0; c < Screen::COLS; ++c) ASSERT_EQ(s.at(r, c), before.at(r, c)) << r << "," << c;
  // A rectangle wholly above the grid saves nothing.
  EXPECT_TRUE(s.save({-5, -5, -1, 10}).cells.empty());
}

TEST(Screen, DumpIsUtf8) {
  Screen s;
  s.write(3, 2, "ATENÇÃO ░"_cp, 7);
  EXPECT_TRUE(s.shows("ATENÇÃO"_cp));
  std::string dump = s.dump();
  size_t line3 = 0;
  // Skipping three newlines reaches the start of row 3.
  for (int i = 0; i < 3; ++i) line3 = dump.find('\n', line3) + 1;
  // The 15 bytes are 2 spaces, "ATEN", Ç and Ã at 2 bytes each, "O", a space, and ░ at 3 bytes.
  EXPECT_EQ(dump.substr(line3, 15), "  ATENÇÃO ░");
}

// Every byte is shown as a character the terminal draws: the control bytes as the PC's
// glyphs (the sub-menu mark 0x10 among them), the rest through code page 850.
TEST(Screen, EveryByteHasAVisibleGlyph) {
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Screen::glyph(static_cast<unsigned char>(b));
    // No glyph may be a C0 control, DEL or a C1 control.
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << b;
  }
  EXPECT_EQ(Screen::glyph(0x10), U'\u25BA');
  EXPECT_EQ(Screen::glyph(0x1F), U'\u25BC');
  EXPECT_EQ(Screen::glyph(0), U' ');
  EXPECT_EQ(Screen::glyph(0xC7), kardo::base::cp850_unicode(0xC7));
  Screen s;
  s.write(0, 0, "Copia \x10", 7);
  // "Copia " is 6 bytes and ► adds 3, which makes 9.
  EXPECT_EQ(s.dump().substr(0, 9), "Copia \u25BA");
}

TEST(Keys, NamesRoundTrip) {
  struct Case { const char* name; int key; } cases[] = {
      {"Enter", key::ENTER}, {"Ctrl+Enter", key::CTRL_ENTER}, {"Alt+A", key::alt('a')},
      {"F12", key::F12}, {"Shift+Tab", key::SHIFT_TAB}, {"Ctrl+C", key::ctrl('c')},
      {"a", 'a'}, {"+", '+'}, {"Alt++", key::alt('+')}, {"Space", ' '}, {"ç", 0x87},
      {"Ctrl+PgDn", key::CTRL | key::PGDN}, {"Alt+F2", key::ALT | key::F2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
    EXPECT_EQ(key_name(c.key), c.name) << c.name;
  }
  // A lower-case spelling is accepted as well.
  EXPECT_EQ(key_from_name("alt+a"), key::alt('A'));
  EXPECT_EQ(keys_from_names("5 + 3 = Ctrl+Enter"), (std::vector<int>{'5', '+', '3', '=', key::CTRL_ENTER}));
  // An unknown name anywhere in the list throws.
  EXPECT_THROW(keys_from_names("F13"), std::invalid_argument);
  EXPECT_THROW(keys_from_names("Ctrl+Entr"), std::invalid_argument);
}

TEST(Keys, TerminalSequences) {
  using K = detail::Decoded::Kind;
  // The modifier field follows the xterm rule of value minus one as a mask, with Shift 1, Alt 2
  // and Ctrl 4. For example, "27;6;65~" gives 5, which is Shift with Ctrl, applied to 'A'.
  struct Case { char intro; const char* body; K kind; int key; } cases[] = {
      {'[', "27;5;13~", K::KEY, key::CTRL_ENTER},  // xterm modifyOtherKeys
      {'[', "13;5u", K::KEY, key::CTRL_ENTER},     // CSI u
      {'[', "13;2u", K::KEY, key::SHIFT | key::ENTER},
      {'[', "97;3u", K::KEY, key::alt('a')},
      {'[', "27;6;65~", K::KEY, key::ctrl('A')},
      {'[', "1;5A", K::KEY, key::CTRL | key::UP},
      {'[', "1;3D", K::KEY, key::ALT | key::LEFT},
      {'[', "5;5~", K::KEY, key::CTRL | key::PGUP},
      {'[', "1;5H", K::KEY, key::CTRL | key::HOME},
      {'[', "15~", K::KEY, key::F5},
      {'[', "24;2~", K::KEY, key::SHIFT | key::F12},
      {'[', "1;2P", K::KEY, key::SHIFT | key::F1},
      {'[', "3~", K::KEY, key::DEL},
      {'[', "Z", K::KEY, key::SHIFT_TAB},
      {'O', "P", K::KEY, key::F1},
      {'O', "M", K::KEY, key::ENTER},
      {'[', "200~", K::PASTE_BEGIN, 0},
      {'[', "99~", K::UNKNOWN, 0},
      {'[', "?1;2c", K::UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    detail::Decoded d = detail::decode_sequence(c.intro, c.body);
    EXPECT_EQ(d.kind, c.kind) << c.body;
    if (c.kind == K::KEY) {
      // Keys are compared by their names, so equal keys built in different ways still match.
      EXPECT_EQ(key_name(d.event.key), key_name(c.key)) << c.body;
    }
  }
  detail::Decoded m = detail::decode_sequence('[', "<0;10;5M");
  ASSERT_EQ(m.kind, K::MOUSE);
  EXPECT_EQ(m.event.mouse, Event::Mouse::CLICK);
  // The column 10 and row 5 of the report come back zero-based.
  EXPECT_EQ(m.event.row, 4);
  EXPECT_EQ(m.event.col, 9);
  // Button code 65 has the wheel bit 64 set and means down.
  EXPECT_EQ(detail::decode_sequence('[', "<65;1;1M").event.mouse, Event::Mouse::WHEEL_DOWN);
  EXPECT_EQ(detail::decode_sequence('[', "<0;10;5m").kind, K::MOUSE_RELEASE);

  EXPECT_EQ(detail::key_of_byte(10), key::CTRL_ENTER);  // Ctrl+J
  EXPECT_EQ(detail::key_of_byte(13), key::ENTER);
  EXPECT_EQ(detail::key_of_byte(3), key::ctrl('C'));   // raw mode: Ctrl+C is a key
  EXPECT_EQ(detail::key_of_byte(127), key::BACKSPACE);
  // Esc alone gives no key, since it may begin a sequence and needs the next byte.
  EXPECT_EQ(detail::key_of_byte(27), std::nullopt);
}

TEST(Headless, ScriptAndRecords) {
  HeadlessBackend h;
  Terminal t(h);
  h.keys("F1 Alt+X").type("ção").click(3, 4).paste("colado").tick();
  t.screen().write(0, 0, "hello", 30);
  EXPECT_EQ(t.read_key(), key::F1);
  EXPECT_EQ(h.shown().text(0, 0, 5), "hello");  // waiting shows what was drawn
  EXPECT_EQ(t.read_key(), key::alt('X'));
  EXPECT_EQ(t.read_key(), 0x87);  // ç in code page 850
  // These two reads take the "ã" and the "o" typed after the "ç".
  t.read_key();
  t.read_key();
  Event click = t.wait();
  EXPECT_EQ(click.type, Event::Type::MOUSE);
  EXPECT_EQ(click.row, 3);
  EXPECT_EQ(t.wait().text, "colado");
  EXPECT_EQ(t.wait(100).type, Event::Type::TICK);
  EXPECT_FALSE(t.poll());
  // When the script is exhausted, reading a key throws instead of waiting.
  EXPECT_THROW(t.read_key(), ScriptEnded);
  t.tone(800, 10);
  EXPECT_EQ(h.tones(), (std::vector<HeadlessBackend::Tone>{{800, 10}}));
}

TEST(Clipboard, Osc52EncodesUtf8InBase64) {
  EXPECT_EQ(SystemClipboard::osc52("Ma"), "\033]52;c;TWE=\a");
  EXPECT_EQ(SystemClipboard::osc52("Man"), "\033]52;c;TWFu\a");
  // The base64 padding follows the length: 1 byte gives "==", 2 bytes give "=", and 3 bytes give
  // none.
  EXPECT_EQ(SystemClipboard::osc52("M"), "\033]52;c;TQ==\a");
}
