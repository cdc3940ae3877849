#pragma once
// Hand-offs between the threads of a read: a waiting thread parks on an eventfd, so that its wait
// can also watch the connector's output pipe. Whoever hands something over rings the bell only
// while somebody is parked, and a thread that sees the pipe become readable knows that what it
// waits for is due within microseconds: it spins briefly instead of parking again.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace kv::session {

class Doorbell {
 public:
  Doorbell();
  ~Doorbell();
  Doorbell(const Doorbell&) = delete;
  Doorbell& operator=(const Doorbell&) = delete;

  void ring();

  enum class Woke { rung, watched, timeout };
  // Waits until the bell rings, `watch` (when not -1) becomes readable or ends, or `timeout`
  // passes (none when negative). A ring that came before the wait ends it at once; the wait
  // takes every ring so far.
  Woke wait(int watch, std::chrono::nanoseconds timeout);

 private:
  int fd_ = -1;  // without one (descriptors exhausted), waits sleep in short slices instead
};

// Spins until `ready()` or `budget` has passed; true when ready. It never yields: on a busy
// machine a yield can hand the processor to another program for a whole time slice.
template <class Ready>
bool spin_until(Ready&& ready, std::chrono::nanoseconds budget) {
  if (budget <= std::chrono::nanoseconds::zero()) return ready();
  const auto until = std::chrono::steady_clock::now() + budget;
  for (unsigned k = 0;; ++k) {
    if (ready()) return true;
    if ((k & 63) == 63 && std::chrono::steady_clock::now() >= until) return ready();
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// How long to spin at one hand-off: twice the typical time the other side takes (at most
// `longest`) while that is short, and not at all while it is not. On a busy machine, where the other side waits for a
// processor itself, spinning in vain would only take processor time from it; the typical time is
// learned from when the other side really handed over, so spinning resumes once it is quick again.
class SpinPolicy {
 public:
  explicit SpinPolicy(std::chrono::nanoseconds longest) : longest_(longest.count()), typical_(longest.count() / 4) {}

  std::chrono::nanoseconds budget() const {
    const std::int64_t t = typical_.load(std::memory_order_relaxed);
    return std::chrono::nanoseconds(t <= longest_ ? std::min(2 * t, longest_) : 0);
  }
  // The other side handed over `took` after the wait began (negative: before it).
  void observe(std::chrono::nanoseconds took) {
    const std::int64_t t = typical_.load(std::memory_order_relaxed);
    const std::int64_t sample = std::clamp<std::int64_t>(took.count(), 0, 4 * longest_);
    typical_.store(t + (sample - t) / 8, std::memory_order_relaxed);
  }

 private:
  const std::int64_t longest_;
  std::atomic<std::int64_t> typical_;
};

// A monotonic instant in nanoseconds, for hand-off times kept in atomics.
inline std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace kv::session
