// Turning what the terminal library reads into events: a lone Esc told from an Alt key and
// from an escape sequence by a short wait, mouse reports, bracketed paste, the double click.
// A resize that arrives while a key or a sequence is being read is kept and follows it, never
// dropped. Private to term/; apart from the ncurses backend so that it can be tested.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "term/keys.h"

namespace kardo::term::detail {

// One read of the terminal library.
struct Input {
  enum class Kind {
    NONE,    // nothing arrived within the wait
    CHAR,    // a character (Unicode)
    CODE,    // a key the library decoded itself: `key` (0 when it has no key here)
    RESIZE,  // the window changed size
    MOUSE,   // the library matched the start of a mouse report; its rest is still unread
  };
  Kind kind = Kind::NONE;
  char32_t ch = 0;
  int key = 0;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next input, waiting up to `timeout_ms` (-1: until there is one).
  virtual Input read(int timeout_ms) = 0;
  // Puts a character back in front of the input.
  virtual void unread(char32_t ch) = 0;
  // The resize event with the window's size now.
  virtual Event resize_event() = 0;
  // What follows "ESC [" in the terminal's mouse prefix ("<" for SGR reports, "M" for legacy).
  virtual std::string mouse_prefix() = 0;
};

class InputDecoder {
 public:
  explicit InputDecoder(InputSource& source) : source_(source) {}
  // Decodes the input that begins with `first` (read by the caller) into events.
  void decode(const Input& first);
  std::deque<Event>& events() { return events_; }

 private:
  // A read inside a key or a sequence: a resize there is kept for after it, and read past.
  Input next(int timeout_ms);
  void push_key(int k) { events_.push_back(Event::of_key(k)); }
  void escape();
  void sequence(char intro, const std::string& body);
  void mouse_report();
  void mouse(Event e);
  void paste();

  InputSource& source_;
  std::deque<Event> events_;
  std::optional<Event> resized_;
  std::chrono::steady_clock::time_point last_click_{};
  int click_row_ = -1, click_col_ = -1;
};

// The key of a character read from the terminal (code page 850); nullopt when it has none.
std::optional<int> char_key(char32_t ch);

}  // namespace kardo::term::detail
