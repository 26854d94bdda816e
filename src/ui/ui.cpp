/*
 * Implements the Ui layer's shared pieces. The message line goes either to the screen's status bar
 * or to row 24, and it is kept in message_ so that a Dialog can put it back. It also provides the
 * error beep, an Esc poll that drains the input queue, and frame drawing from box_chars. A Dialog
 * saves what lies under its rectangle and the current message, draws its frame, and restores both
 * once on close.
 */
#include "ui/ui.h"

#include "base/xtext.h"
#include "base/year.h"

namespace kardo::ui {

Ui::Ui(term::Terminal& terminal, base::Clock& clock)
    : caption("Kardo" + std::string(base::CANOATUAL) + " - Trel Informatica"),
      terminal_(terminal),
      clock_(clock),
      windows_(terminal.screen()) {
  windows_.define_start_windows();
}

// message_ is updated in both branches, so message() reflects the text whichever way it was shown.
void Ui::message_line(std::string_view text) {
  message_ = std::string(text);
  if (status_bar_) {
    screen().set_status(base::RTRIM(text), static_cast<unsigned char>(colours_.COR_MENS));
    return;
  }
  screen().write(24, 0, base::PADC(base::ALLTRIM(text), 80), static_cast<unsigned char>(ACHACOR(colours_.COR_SAY)));
}

// Each round is four one-tick tones; a count of 0 or less makes no sound.
void Ui::BEEP_ERRO(int count) {
  for (int i = 0; i < count; ++i) {
    tone(300, 1);
    tone(499, 1);
    tone(300, 1);
    tone(499, 1);
  }
}

// The whole queue is drained: an Esc anywhere in it gives true, and every other event is
// discarded.
bool Ui::escape_pressed() {
  bool esc = false;
  while (auto e = terminal_.poll())
    if (e->is_key(term::key::ESC)) esc = true;
  return esc;
}

// box_chars is read clockwise from the top-left corner: 0 is that corner, 1 the top edge, 2
// top-right, 3 right edge, 4 bottom-right, 5 bottom edge, 6 bottom-left, 7 left edge. A title is
// cut to fit and centred. For example, with left 10 and right 40, room is 27, and " Aviso " starts
// at column 11 + (29 - 7) / 2 = 22.
void Ui::draw_frame(term::Rect r, unsigned char frame_colour, unsigned char inside_colour, std::string_view title) {
  std::string_view b = box_chars();
  term::Screen& s = screen();
  s.fill({r.top + 1, r.left + 1, r.bottom - 1, r.right - 1}, ' ', inside_colour);
  auto ch = [&](int i) { return static_cast<unsigned char>(b[size_t(i)]); };
  for (int c = r.left + 1; c < r.right; ++c) {
    s.put(r.top, c, ch(1), frame_colour);
    s.put(r.bottom, c, ch(5), frame_colour);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    s.put(row, r.left, ch(7), frame_colour);
    s.put(row, r.right, ch(3), frame_colour);
  }
  s.put(r.top, r.left, ch(0), frame_colour);
  s.put(r.top, r.right, ch(2), frame_colour);
  s.put(r.bottom, r.right, ch(4), frame_colour);
  s.put(r.bottom, r.left, ch(6), frame_colour);
  if (!title.empty()) {
    int room = r.right - r.left - 3;
    if (room > 0) {
      std::string t = " " + std::string(title.substr(0, size_t(room))) + " ";
      s.write(r.top, r.left + 1 + (room + 2 - int(t.size())) / 2, t, frame_colour);
    }
  }
}

Dialog::Dialog(Ui& ui, term::Rect rect, std::string_view caption)
    : ui_(ui), rect_(rect), under_(ui.screen().save(rect)), message_(ui.message()) {
  const unsigned char colour = static_cast<unsigned char>(ui.colours().COR_MENS);
  ui.draw_frame(rect, colour, colour, caption);
}

void Dialog::close() {
  // open_ makes a second close, such as the destructor's after an explicit one, do nothing.
  if (!open_) return;
  ui_.screen().restore(under_);
  if (ui_.message() != message_) ui_.message_line(message_);
  open_ = false;
}

std::string Ui::AVISOSN(std::vector<std::string> lines, int mode, std::string_view caption_text) {
  base::Box b;
  b.lines = std::move(lines);
  b.mode = mode;
  b.caption = std::string(caption_text);
  return AVISOSN(b);
}

}  // namespace kardo::ui
