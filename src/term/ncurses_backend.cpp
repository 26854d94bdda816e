#include "term/ncurses_backend.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "base/codepage.h"
#include "term/clipboard.h"
#include "term/input_decoder.h"

namespace kardo::term {

namespace {

using Clock = std::chrono::steady_clock;

// PC colour order (blue = 1, red = 4) to the terminal's ANSI order (red = 1, blue = 4).
constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Terminals whose mouse reports follow xterm's protocol (SGR encoding).
bool xterm_mouse_terminal() {
  const char* t = std::getenv("TERM");
  if (!t) return false;
  for (const char* p : {"xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot", "vte", "gnome", "konsole", "st-", "wezterm"})
    if (std::strncmp(t, p, std::strlen(p)) == 0) return true;
  return false;
}

class NcursesBackend final : public Backend, private detail::InputSource {
 public:
  NcursesBackend() : clipboard_([this](std::string_view s) { write_raw(s); }) {
    if (!isatty(0) || !isatty(1)) throw std::runtime_error("the program needs a terminal");
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    set_escdelay(25);
    if (!initscr()) throw std::runtime_error("the terminal could not be opened");
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (has_colors()) {
      start_color();
      colours16_ = COLORS >= 16;
    }
    std::fill(std::begin(pair_of_), std::end(pair_of_), short(-1));
    mouse_ = xterm_mouse_terminal();
    // Mouse clicks and wheel (SGR encoding), bracketed paste, and xterm's report of keys
    // such as Ctrl+Enter that have no byte of their own.
    write_raw(std::string(mouse_ ? "\033[?1000h\033[?1006h" : "") + "\033[?2004h\033[>4;1m");
  }

  ~NcursesBackend() override {
    write_raw(std::string(mouse_ ? "\033[?1006l\033[?1000l" : "") + "\033[?2004l\033[>4m");
    endwin();
  }

  void present(const Screen& s) override {
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    if (rows < Screen::ROWS || cols < Screen::COLS) {
      show_too_small(rows, cols);
      return;
    }
    bool full = !valid_ || rows != rows_ || cols != cols_;
    if (full) {
      erase();
      rows_ = rows;
      cols_ = cols;
    }
    // The status line goes under the grid when there is a row for it, else over its last row.
    int status_row = rows > Screen::ROWS ? Screen::ROWS : Screen::ROWS - 1;
    bool overlay = status_row == Screen::ROWS - 1 && !s.status().empty();
    for (int r = 0; r < Screen::ROWS; ++r) {
      if (overlay && r == status_row) continue;
      bool row_was_status = shown_overlay_ && r == status_row;
      for (int c = 0; c < Screen::COLS; ++c) {
        Cell cell = s.at(r, c);
        if (!full && !row_was_status && cell == last_.at(r, c)) continue;
        draw(r, c, cell);
      }
    }
    if (overlay || status_row == Screen::ROWS) {
      if (full || s.status() != last_.status() || s.status_colour() != last_.status_colour() || (overlay && !shown_overlay_)) {
        std::string line = s.status().substr(0, Screen::COLS);
        line.resize(Screen::COLS, ' ');
        for (int c = 0; c < Screen::COLS; ++c) draw(status_row, c, {static_cast<unsigned char>(line[c]), s.status_colour()});
      }
    }
    shown_overlay_ = overlay;
    last_ = s;
    valid_ = true;
    bool visible = s.cursor_shape() != CursorShape::HIDDEN && Screen::inside(s.cursor_row(), s.cursor_col());
    curs_set(visible ? (s.cursor_shape() == CursorShape::BLOCK ? 2 : 1) : 0);
    if (visible) move(s.cursor_row(), s.cursor_col());
    refresh();
  }

  std::optional<Event> wait(int timeout_ms) override {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      if (!pending_.empty()) {
        Event e = pending_.front();
        pending_.pop_front();
        return e;
      }
      int left = -1;
      if (timeout_ms >= 0) {
        left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left < 0) left = 0;
      }
      detail::Input in = read(left);
      if (in.kind == detail::Input::Kind::NONE) {
        // A blocking read gives up only at the end of input; many in a row mean the same.
        if (hung_up() || (timeout_ms < 0 && ++failed_reads_ > 1000)) throw TerminalLost("the terminal is gone");
        if (timeout_ms < 0) continue;  // a signal; keep waiting
        return std::nullopt;
      }
      failed_reads_ = 0;
      decoder_.decode(in);
      if (pending_.empty() && timeout_ms >= 0 && Clock::now() >= deadline) return std::nullopt;
    }
  }

  void flush_input() override { flushinp(); pending_.clear(); }

  void tone(int, int) override {
    // The terminal has one sound; a burst of tones rings it once.
    auto now = Clock::now();
    if (now - last_bell_ > std::chrono::milliseconds(200)) {
      beep();
      last_bell_ = now;
    }
  }

  void set_clipboard(std::string_view cp850) override { clipboard_.set(cp850); }
  std::string clipboard() override { return clipboard_.get(); }

 private:
  // Whether standard input has reached its end: the terminal was closed under the program.
  static bool hung_up() {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  void write_raw(std::string_view bytes) {
    if (bytes.empty()) return;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }

  void show_too_small(int rows, int cols) {
    erase();
    std::string lines[] = {
        "A janela do terminal é pequena demais.",
        "Aumente-a para 80 colunas e 25 linhas.",
        "(agora: " + std::to_string(cols) + " colunas e " + std::to_string(rows) + " linhas)",
    };
    int top = rows / 2 - 1;
    for (int i = 0; i < 3; ++i) {
      std::string& l = lines[i];
      int width = 0;
      for (unsigned char c : l) width += (c & 0xC0) != 0x80;
      mvaddstr(top + i < 0 ? 0 : top + i, width < cols ? (cols - width) / 2 : 0, l.c_str());
    }
    curs_set(0);
    refresh();
    valid_ = false;
  }

  short pair_for(int colour) {
    if (pair_of_[colour] >= 0) return pair_of_[colour];
    if (next_pair_ >= COLOR_PAIRS) return 0;  // more colours than the terminal has pairs
    int fg = colour & 15, bg = colour >> 4;
    short f = kAnsi[fg & 7], b = kAnsi[bg & 7];
    if (colours16_) {
      if (fg & 8) f += 8;
      if (bg & 8) b += 8;
    }
    init_pair(short(next_pair_), f, b);
    pair_of_[colour] = short(next_pair_++);
    return pair_of_[colour];
  }

  void draw(int row, int col, Cell cell) {
    const char32_t u = Screen::glyph(cell.ch);
    wchar_t w[2] = {wchar_t(u), 0};
    attr_t attr = A_NORMAL;
    short pair = 0;
    if (has_colors()) {
      pair = pair_for(cell.colour);
      if (!colours16_ && (cell.colour & 8)) attr |= A_BOLD;
    } else if ((cell.colour >> 4) & 7) {
      attr |= A_REVERSE;  // a light background on a terminal without colours
    }
    cchar_t cc;
    setcchar(&cc, w, attr, pair, nullptr);
    mvadd_wch(row, col, &cc);
  }

  std::optional<int> key_of_code(int code) {
    switch (code) {
      case KEY_UP: return key::UP;
      case KEY_DOWN: return key::DOWN;
      case KEY_LEFT: return key::LEFT;
      case KEY_RIGHT: return key::RIGHT;
      case KEY_HOME: case KEY_A1: return key::HOME;
      case KEY_END: case KEY_C1: return key::END;
      case KEY_PPAGE: case KEY_A3: return key::PGUP;
      case KEY_NPAGE: case KEY_C3: return key::PGDN;
      case KEY_IC: return key::INS;
      case KEY_DC: return key::DEL;
      case KEY_BACKSPACE: return key::BACKSPACE;
      case KEY_ENTER: return key::ENTER;
      case KEY_BTAB: return key::SHIFT_TAB;
      case KEY_SLEFT: return key::SHIFT | key::LEFT;
      case KEY_SRIGHT: return key::SHIFT | key::RIGHT;
      case KEY_SR: return key::SHIFT | key::UP;
      case KEY_SF: return key::SHIFT | key::DOWN;
      case KEY_SHOME: return key::SHIFT | key::HOME;
      case KEY_SEND: return key::SHIFT | key::END;
      case KEY_SPREVIOUS: return key::SHIFT | key::PGUP;
      case KEY_SNEXT: return key::SHIFT | key::PGDN;
      case KEY_SDC: return key::SHIFT | key::DEL;
      case KEY_SIC: return key::SHIFT | key::INS;
      default: break;
    }
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
      // xterm numbers the modified function keys in blocks of twelve.
      int n = code - KEY_F(1);
      static constexpr int kBlock[] = {0, key::SHIFT, key::CTRL, key::CTRL | key::SHIFT, key::ALT, key::ALT | key::SHIFT};
      return kBlock[n / 12] | key::F(n % 12 + 1);
    }
    // Extended capabilities of xterm-like terminals: "kUP5" is Ctrl+Up, "kDC3" Alt+Del, …
    if (const char* name = keyname(code); name && name[0] == 'k') {
      std::string n = name + 1;
      if (n.empty() || n.back() < '2' || n.back() > '8') return std::nullopt;
      int m = n.back() - '1';
      n.pop_back();
      int mods = (m & 1 ? key::SHIFT : 0) | (m & 2 ? key::ALT : 0) | (m & 4 ? key::CTRL : 0);
      static const struct { const char* cap; int key; } kCaps[] = {
          {"UP", key::UP}, {"DN", key::DOWN}, {"LFT", key::LEFT}, {"RIT", key::RIGHT}, {"HOM", key::HOME},
          {"END", key::END}, {"PRV", key::PGUP}, {"NXT", key::PGDN}, {"IC", key::INS}, {"DC", key::DEL}};
      for (const auto& c : kCaps)
        if (n == c.cap) return mods | c.key;
    }
    return std::nullopt;
  }

  // --- detail::InputSource: the terminal library's reads for the decoder ---

  detail::Input read(int timeout_ms) override {
    timeout(timeout_ms);
    wint_t ch;
    int r = get_wch(&ch);
    detail::Input in;
    if (r == ERR) return in;
    if (r != KEY_CODE_YES) {
      in.kind = detail::Input::Kind::CHAR;
      in.ch = char32_t(ch);
    } else if (ch == KEY_RESIZE) {
      in.kind = detail::Input::Kind::RESIZE;
    } else if (ch == KEY_MOUSE) {
      in.kind = detail::Input::Kind::MOUSE;
    } else {
      in.kind = detail::Input::Kind::CODE;
      in.key = key_of_code(int(ch)).value_or(0);
    }
    return in;
  }

  void unread(char32_t ch) override { unget_wch(wchar_t(ch)); }

  Event resize_event() override {
    Event e;
    e.type = Event::Type::RESIZE;
    getmaxyx(stdscr, e.row, e.col);
    valid_ = false;
    return e;
  }

  std::string mouse_prefix() override {
    const char* kmous = tigetstr(const_cast<char*>("kmous"));
    if (kmous && kmous != reinterpret_cast<char*>(-1) && std::strncmp(kmous, "\033[", 2) == 0) return kmous + 2;
    return {};
  }

  SystemClipboard clipboard_;
  Screen last_;
  bool valid_ = false;
  bool shown_overlay_ = false;
  int rows_ = 0, cols_ = 0;
  bool colours16_ = false;
  bool mouse_ = false;
  short pair_of_[256];
  int next_pair_ = 1;
  detail::InputDecoder decoder_{*this};
  std::deque<Event>& pending_ = decoder_.events();
  Clock::time_point last_bell_{};
  int failed_reads_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_ncurses_backend() { return std::make_unique<NcursesBackend>(); }

}  // namespace kardo::term
