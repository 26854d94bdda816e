// Helpers for the tests that drive a program in a real terminal under tmux: a shell command's
// output, and waiting on what the screen shows rather than for a fixed time. The program
// draws and tmux reads its output at their own pace (more slowly on a loaded machine, and a
// frame may be captured half written), so every look at the screen waits until the expected
// state shows, up to a generous deadline that costs nothing when the state comes at once.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace kardo::tmux {

inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// Asks `holds` again every 50 ms until it is true (true) or `seconds` have passed (false).
inline bool eventually(const std::function<bool()>& holds, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Row and column (0-based, in character cells) of `text` in a captured screen; -1, -1 when
// absent.
inline std::pair<int, int> position(const std::string& screen, const std::string& text) {
  size_t at = screen.find(text);
  if (at == std::string::npos) return {-1, -1};
  int row = 0, col = 0;
  for (size_t i = 0; i < at; ++i) {
    if (screen[i] == '\n') {
      ++row;
      col = 0;
    } else if ((static_cast<unsigned char>(screen[i]) & 0xC0) != 0x80) {
      ++col;
    }
  }
  return {row, col};
}

}  // namespace kardo::tmux
