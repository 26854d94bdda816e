// The decoding of terminal input into events, fed from a script of library reads: above all,
// a window resize arriving while a key or a sequence is still being read follows it instead of
// being lost.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "term/input_decoder.h"

namespace kardo::term::detail {
namespace {

using Kind = Input::Kind;

// Builds a plain character read; the third field stays zero for every scripted character.
Input ch(char32_t c) { return {Kind::CHAR, c, 0}; }
const Input kResize{Kind::RESIZE, 0, 0};

// Replays a fixed list of reads in order, standing in for the library. unread pushes a character
// back to the front, so the decoder sees it on the next read. Every resize reports 30 rows by 100
// columns, which is why each expected resize reads "R:30x100".
class ScriptedInput final : public InputSource {
 public:
  explicit ScriptedInput(std::vector<Input> script) : script_(script.begin(), script.end()) {}
  Input read(int) override {
    // Past the end of the script a default Input comes back; decode_all stops before reaching that
    // point.
    if (script_.empty()) return {};
    Input in = script_.front();
    script_.pop_front();
    return in;
  }
  void unread(char32_t c) override { script_.push_front(ch(c)); }
  Event resize_event() override {
    Event e;
    e.type = Event::Type::RESIZE;
    e.row = 30;
    e.col = 100;
    return e;
  }
  // This is the '<' that opens the mouse report bodies, as in "<0;10;5M".
  std::string mouse_prefix() override { return "<"; }
  // True once every read has been taken, counting any character pushed back by unread.
  bool done() const { return script_.empty(); }

 private:
  std::deque<Input> script_;
};

std::vector<Input> text(const std::string& s) {
  std::vector<Input> out;
  // Going through unsigned char keeps bytes above 127 as code points 128 to 255 instead of
  // negative values.
  for (unsigned char c : s) out.push_back(ch(c));
  return out;
}

std::vector<Input> join(std::initializer_list<std::vector<Input>> parts) {
  std::vector<Input> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Events as short words: "K:<key name>", "R:30x100", "M:<row>,<col>", "P:<text>".
std::vector<std::string> decode_all(std::vector<Input> script) {
  ScriptedInput source(std::move(script));
  InputDecoder decoder(source);
  while (!source.done()) decoder.decode(source.read(0));
  std::vector<std::string> out;
  for (const Event& e : decoder.events()) {
    switch (e.type) {
      case Event::Type::KEY: out.push_back("K:" + key_name(e.key)); break;
      case Event::Type::RESIZE: out.push_back("R:" + std::to_string(e.row) + "x" + std::to_string(e.col)); break;
      case Event::Type::MOUSE: out.push_back("M:" + std::to_string(e.row) + "," + std::to_string(e.col)); break;
      case Event::Type::PASTE: out.push_back("P:" + e.text); break;
      case Event::Type::TICK: out.push_back("T"); break;
    }
  }
  return out;
}

// In each case the resize is held until the key, sequence, report or paste it interrupted is
// complete, and is queued after it. In "0;5;3M" the column 5 and row 3 come out zero-based as
// "M:2,4". A second Esc ends the first one as a lone Esc rather than joining it into an Alt key.
TEST(InputDecoder, AResizeDuringAKeyFollowsIt) {
  using V = std::vector<std::string>;
  const std::string up = "K:" + key_name(key::UP), esc = "K:" + key_name(key::ESC);
  const std::string alt_x = "K:" + key_name(key::alt('x')), resized = "R:30x100";
  struct Case {
    const char* what;
    std::vector<Input> script;
    V events;
  } cases[] = {
      {"resize alone", {kResize}, {resized}},
      {"while telling a lone Esc from an Alt key", {ch(27), kResize}, {esc, resized}},
      {"before the key of an Alt key", {ch(27), kResize, ch('x')}, {alt_x, resized}},
      {"inside an escape sequence", {ch(27), ch('['), kResize, ch('A')}, {up, resized}},
      {"inside a mouse report", join({{Input{Kind::MOUSE, 0, 0}}, text("0;5"), {kResize}, text(";3M")}),
       {"M:2,4", resized}},
      {"inside a pasted text", join({text("\033[200~ab"), {kResize}, text("c\033[201~")}),
       {"P:abc", resized}},
      {"an Esc and then a sequence", text("\033\033[A"), {esc, up}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_all(c.script), c.events) << c.what;
}

}  // namespace
}  // namespace kardo::term::detail
