// A word-wrapped memo editor: the text of a letter edited in a window of `rows` rows, each
// hard line (ended by Enter, CR LF in the file) shown wrapped at `width` columns at the last
// blank that fits (a word longer than the width is cut). The model is headless: `key` edits,
// `rows_shown` and the cursor position say what to draw.
//
// Keys: the arrows (and Ctrl+E up, Ctrl+X down, Ctrl+S left, Ctrl+D right), Ctrl+Left/Ctrl+A
// and Ctrl+Right/Ctrl+F by word, Home/End of the row, Ctrl+Home/Ctrl+End the first and last row
// of the window, PgUp/PgDn by a window, Ctrl+PgUp/Ctrl+PgDn the start and end of the text,
// Enter (splits the line; in overwrite mode goes to the next row), Delete, Backspace, Tab
// (blanks to the next multiple of 4), Ctrl+Y deletes the row, Ctrl+T the word right of the
// cursor, Ins and Alt+I switch insert mode. Text is code page 850.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kardo::ui {

class MemoEditor {
 public:
  MemoEditor(int width, int rows);

  // The text, lines separated by CR LF (a lone LF is taken too); the cursor goes to the start
  // and the text is unchanged.
  void set_text(std::string_view text);
  std::string text() const;  // lines joined with CR LF
  void set_width(int width);
  int width() const { return width_; }

  // One key; false when the editor does not take it (F-keys, Alt+letters, Esc: the screen's).
  bool key(int k);
  // Inserts text at the cursor (a merge token), as typed in insert mode.
  void insert(std::string_view s);
  // Finds `pattern` (exact case) from the cursor, or from the next character when `again`;
  // the cursor goes to it. False when it is not found (the cursor stays).
  bool find(std::string_view pattern, bool again);

  bool changed() const { return changed_; }
  void set_changed(bool c) { changed_ = c; }
  bool insert_mode() const { return insert_; }

  // The rows of the window, from the first shown, as many as there are (at most `rows`).
  std::vector<std::string> rows_shown() const;
  int cursor_row() const;  // in the window, 0-based
  int cursor_col() const;  // 0-based
  int line() const;        // row of the cursor in the whole wrapped text, 1-based ("Linha:")
  int column() const;      // column of the cursor, 1-based ("Coluna:")

 private:
  struct Row {
    int para, start, end;  // the characters [start, end) of line `para`
  };
  std::vector<Row> layout() const;
  int row_of(const std::vector<Row>& rows) const;
  void goto_row(const std::vector<Row>& rows, int r, int col);
  void fit();  // scrolls so the cursor is shown
  void edited() { changed_ = true; }
  void type(char c);
  void word_left();
  void word_right();
  void delete_row();
  void delete_word();

  int width_, rows_;
  std::vector<std::string> lines_{std::string()};
  int para_ = 0, pos_ = 0;  // cursor: line and offset in it
  int top_ = 0;             // first row shown
  bool insert_ = true;
  bool changed_ = false;
};

}  // namespace kardo::ui
