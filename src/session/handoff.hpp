#pragma once
// Hand-offs between the threads of a read: a waiting thread parks on an eventfd, so that its wait
// can also watch the connector's output pipe. Whoever hands something over rings the bell only
// while somebody is parked, and a thread that sees the pipe become readable knows that what it
// waits for is due within microseconds: it spins briefly instead of parking again.
#include <chrono>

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

// How long a thread that saw the pipe become readable spins before it parks again.
inline constexpr std::chrono::microseconds kDueSpin{60};

// Spins until `ready()` or `budget` has passed; true when ready. It never yields: on a busy
// machine a yield can hand the processor to another program for a whole time slice.
template <class Ready>
bool spin_until(Ready&& ready, std::chrono::nanoseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  for (unsigned k = 0;; ++k) {
    if (ready()) return true;
    if ((k & 63) == 63 && std::chrono::steady_clock::now() >= until) return ready();
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace kv::session
