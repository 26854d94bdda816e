#include "ui/memo.h"

#include <gtest/gtest.h>

#include "term/keys.h"

namespace kardo::ui {
namespace {

namespace key = term::key;

void type(MemoEditor& m, std::string_view s) {
  for (char c : s) m.key(static_cast<unsigned char>(c));
}
void keys(MemoEditor& m, std::initializer_list<int> ks) {
  for (int k : ks) EXPECT_TRUE(m.key(k)) << k;
}

TEST(MemoEditor, TypingWrapsAtTheLastBlankAndKeepsHardLines) {
  MemoEditor m(10, 3);
  type(m, "aaaa bbbb cccc");
  EXPECT_EQ(m.rows_shown(), (std::vector<std::string>{"aaaa bbbb ", "cccc"}));
  EXPECT_EQ(m.cursor_row(), 1);
  EXPECT_EQ(m.cursor_col(), 4);
  EXPECT_EQ(m.line(), 2);
  EXPECT_EQ(m.column(), 5);
  keys(m, {key::ENTER});
  type(m, "abcdefghijklm");  // a word longer than the width is cut
  EXPECT_EQ(m.text(), "aaaa bbbb cccc\r\nabcdefghijklm\r\n");
  EXPECT_EQ(m.rows_shown(), (std::vector<std::string>{"cccc", "abcdefghij", "klm"}));  // scrolled
  EXPECT_TRUE(m.changed());
  EXPECT_FALSE(m.key(key::F10));
  EXPECT_FALSE(m.key(key::alt('A')));
  EXPECT_FALSE(m.key(key::ESC));

  // Loading keeps every line, CR LF or LF, and is not a change.
  m.set_text("um\r\n\r\ndois\ntres\r\n");
  EXPECT_FALSE(m.changed());
  EXPECT_EQ(m.text(), "um\r\n\r\ndois\r\ntres\r\n");
  m.set_width(2);
  EXPECT_EQ(m.rows_shown(), (std::vector<std::string>{"um", "", "do"}));
}

TEST(MemoEditor, MovesEditsAndModes) {
  MemoEditor m(20, 5);
  m.set_text("uma linha de texto\r\nsegunda linha\r\n");
  keys(m, {key::CTRL | key::RIGHT, key::CTRL | key::RIGHT});  // by word: "de"
  EXPECT_EQ(m.column(), 11);
  keys(m, {key::ctrl('T')});  // the word and its blank
  EXPECT_EQ(m.text(), "uma linha texto\r\nsegunda linha\r\n");
  keys(m, {key::DOWN, key::END});
  EXPECT_EQ(m.line(), 2);
  EXPECT_EQ(m.column(), 14);
  keys(m, {key::HOME, key::BACKSPACE});  // joins with the line above
  EXPECT_EQ(m.text(), "uma linha textosegunda linha\r\n");
  keys(m, {key::ENTER, key::TAB});
  type(m, "x");
  EXPECT_EQ(m.text(), "uma linha texto\r\n    xsegunda linha\r\n");
  keys(m, {key::INS});  // overwrite
  EXPECT_FALSE(m.insert_mode());
  type(m, "YZ");
  EXPECT_EQ(m.text(), "uma linha texto\r\n    xYZgunda linha\r\n");
  keys(m, {key::alt('I'), key::ctrl('Y')});
  EXPECT_TRUE(m.insert_mode());
  EXPECT_EQ(m.text(), "uma linha texto\r\n");
  keys(m, {key::CTRL | key::PGUP, key::DEL, key::ctrl('D'), key::ctrl('S')});
  EXPECT_EQ(m.text(), "ma linha texto\r\n");
  EXPECT_EQ(m.column(), 1);
  keys(m, {key::CTRL | key::PGDN});
  EXPECT_EQ(m.column(), 15);
}

TEST(MemoEditor, PagesAndSearch) {
  MemoEditor m(20, 3);
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "linha " + std::to_string(i) + " Nome\r\n";
  m.set_text(text);
  keys(m, {key::PGDN});
  EXPECT_EQ(m.line(), 4);
  EXPECT_EQ(m.rows_shown().front(), "linha 4 Nome");
  keys(m, {key::CTRL | key::END});
  EXPECT_EQ(m.line(), 6);
  keys(m, {key::PGUP, key::CTRL | key::HOME});
  EXPECT_EQ(m.line(), 1);

  EXPECT_TRUE(m.find("Nome", false));
  EXPECT_EQ(m.line(), 1);
  EXPECT_EQ(m.column(), 9);
  EXPECT_TRUE(m.find("Nome", false));  // from the cursor: the same place
  EXPECT_EQ(m.line(), 1);
  EXPECT_TRUE(m.find("Nome", true));  // again: the next one
  EXPECT_EQ(m.line(), 2);
  EXPECT_FALSE(m.find("nome", true));  // exact case
  EXPECT_EQ(m.line(), 2);
  EXPECT_TRUE(m.find("linha 10", true));
  EXPECT_EQ(m.rows_shown().back(), "linha 10 Nome");  // scrolled to show it
  m.insert(" \xAENome\xAF ");
  EXPECT_EQ(m.rows_shown().back(), " \xAENome\xAF linha 10 ");  // 21 columns: wrapped, cursor on its row
  EXPECT_EQ(m.column(), 9);
  EXPECT_NE(m.text().find("\r\n \xAENome\xAF linha 10 Nome\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kardo::ui
