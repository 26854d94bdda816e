#include "term/input_decoder.h"

#include "base/codepage.h"
#include "term/keyseq.h"

namespace kardo::term::detail {

namespace {

constexpr int kSequenceWait = 30;  // ms the rest of an escape sequence or mouse report may take
constexpr int kPasteWait = 200;    // ms between two parts of a pasted text

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) out += char(u);
  else if (u < 0x800) { out += char(0xC0 | (u >> 6)); out += char(0x80 | (u & 0x3F)); }
  else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12)); out += char(0x80 | ((u >> 6) & 0x3F)); out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18)); out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F)); out += char(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::optional<int> char_key(char32_t ch) {
  if (auto k = key_of_byte(int(ch)); k && ch < 32) return k;
  if (ch == 127) return key::BACKSPACE;
  if (ch < 32) return std::nullopt;
  std::string utf8;
  append_utf8(utf8, ch);
  std::string cp = base::utf8_to_cp850(utf8, '\0');
  if (cp.size() != 1 || cp[0] == '\0') return std::nullopt;
  return static_cast<unsigned char>(cp[0]);
}

Input InputDecoder::next(int timeout_ms) {
  for (;;) {
    Input in = source_.read(timeout_ms);
    if (in.kind != Input::Kind::RESIZE) return in;
    resized_ = source_.resize_event();
  }
}

void InputDecoder::decode(const Input& first) {
  switch (first.kind) {
    case Input::Kind::NONE: break;
    case Input::Kind::RESIZE: events_.push_back(source_.resize_event()); break;
    case Input::Kind::MOUSE: mouse_report(); break;
    case Input::Kind::CODE:
      if (first.key) push_key(first.key);
      break;
    case Input::Kind::CHAR:
      if (first.ch == 27) escape();
      else if (auto k = char_key(first.ch)) push_key(*k);
      break;
  }
  if (resized_) {
    events_.push_back(*resized_);
    resized_.reset();
  }
}

// Esc alone, an Alt+key (Esc prefix) or an escape sequence.
void InputDecoder::escape() {
  Input in = next(kSequenceWait);
  switch (in.kind) {
    case Input::Kind::NONE: return push_key(key::ESC);
    case Input::Kind::CODE:
      if (in.key) push_key(key::ALT | in.key);
      return;
    case Input::Kind::MOUSE:
      push_key(key::ESC);
      return mouse_report();
    case Input::Kind::RESIZE:  // next() never returns one
    case Input::Kind::CHAR: break;
  }
  const char32_t c2 = in.ch;
  if (c2 == 27) {
    push_key(key::ESC);
    source_.unread(27);
    return;
  }
  if (c2 == '[' || c2 == 'O') {
    std::string body;
    for (;;) {
      Input c3 = next(kSequenceWait);
      if (c3.kind != Input::Kind::CHAR || c3.ch > 0x7E) break;
      body += char(c3.ch);
      if (c2 == 'O' || is_final_byte(int(c3.ch))) break;
    }
    if (body.empty()) return push_key(key::alt(int(c2)));
    return sequence(char(c2), body);
  }
  if (auto k = char_key(c2)) {
    int b = *k;
    if (key::is_char(b) && b >= 'a' && b <= 'z') b -= 32;
    push_key(key::ALT | b);
  }
}

void InputDecoder::sequence(char intro, const std::string& body) {
  Decoded d = decode_sequence(intro, body);
  switch (d.kind) {
    case Decoded::Kind::KEY: events_.push_back(d.event); break;
    case Decoded::Kind::MOUSE: mouse(d.event); break;
    case Decoded::Kind::PASTE_BEGIN: paste(); break;
    default: break;
  }
}

// The terminal library matched the terminal's mouse prefix ("\E[<" in xterm's entries, "\E[M"
// in others); since it was not asked to track the mouse, the rest of the report is still
// unread. The prefix and the rest make the sequence.
void InputDecoder::mouse_report() {
  const std::string prefix = source_.mouse_prefix();
  std::string body = prefix;
  if (prefix == "M") {
    // The legacy report: three bytes (button, column, row, each plus 32).
    int b[3];
    for (int& v : b) {
      Input c = next(kSequenceWait);
      if (c.kind != Input::Kind::CHAR) return;
      v = int(c.ch) - 32;
    }
    body = "<" + std::to_string(b[0]) + ";" + std::to_string(b[1]) + ";" + std::to_string(b[2]) + "M";
  } else {
    for (;;) {
      Input c = next(kSequenceWait);
      if (c.kind != Input::Kind::CHAR || c.ch > 0x7E) return;
      body += char(c.ch);
      if (is_final_byte(int(c.ch))) break;
    }
  }
  sequence('[', body);
}

// A second left click on the same cell within 400 ms is also a double click.
void InputDecoder::mouse(Event e) {
  events_.push_back(e);
  if (e.mouse != Event::Mouse::CLICK) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_click_ < std::chrono::milliseconds(400) && e.row == click_row_ && e.col == click_col_) {
    events_.push_back(Event::of_mouse(Event::Mouse::DOUBLE_CLICK, e.row, e.col));
    last_click_ = {};
  } else {
    last_click_ = now;
    click_row_ = e.row;
    click_col_ = e.col;
  }
}

// The text up to ESC[201~, as one event.
void InputDecoder::paste() {
  std::string utf8;
  static const std::string kEnd = "\033[201~";
  for (;;) {
    Input c = next(kPasteWait);
    if (c.kind == Input::Kind::NONE) break;
    if (c.kind != Input::Kind::CHAR) continue;
    append_utf8(utf8, c.ch);
    if (utf8.size() >= kEnd.size() && utf8.compare(utf8.size() - kEnd.size(), kEnd.size(), kEnd) == 0) {
      utf8.resize(utf8.size() - kEnd.size());
      break;
    }
  }
  events_.push_back(Event::of_paste(base::utf8_to_cp850(utf8)));
}

}  // namespace kardo::term::detail
