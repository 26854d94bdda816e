/*
 * Retries a lock that writers hold only briefly, for up to 500 ms, with growing pauses between
 * tries.
 */
#include "xbase/lock.h"

#include <chrono>
#include <thread>

namespace kardo::xbase::lock {

Status brief(File& f, uint64_t off, uint64_t len, bool exclusive) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(500);
  auto pause = microseconds(10);
  for (;;) {
    Status s = f.lock(off, len, exclusive);
    if (s.code() != Code::LOCKED || steady_clock::now() >= deadline) return s;
    std::this_thread::sleep_for(pause);
    // Pauses go 10, 20, 40 … 1280 µs, then stay at 2560 µs.
    if (pause < milliseconds(2)) pause *= 2;
  }
}

}  // namespace kardo::xbase::lock
