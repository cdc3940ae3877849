/*
 * Implements the eventfd bell that lets one poll cover both a hand-off and a pipe. Rings add to
 * the descriptor's counter, so one that arrives before the wait is kept.
 */
#include "session/handoff.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace kv::session {

namespace {

constexpr std::chrono::milliseconds kSlice{1};

// Splits 1.5 s into 1 s and 500000000 ns, as ppoll needs the nanoseconds below one second.
timespec to_timespec(std::chrono::nanoseconds d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return timespec{static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

Doorbell::Doorbell() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Doorbell::~Doorbell() {
  if (fd_ >= 0) ::close(fd_);
}

void Doorbell::ring() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

Doorbell::Woke Doorbell::wait(int watch, std::chrono::nanoseconds timeout) {
  if (fd_ < 0) {
    // Without a bell the caller's own checks run every slice.
    auto slice =
        timeout < std::chrono::nanoseconds::zero() ? kSlice : std::min<std::chrono::nanoseconds>(kSlice, timeout);
    std::this_thread::sleep_for(slice);
    // Reported as a ring so that the caller checks its condition again.
    return Woke::rung;
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {watch, POLLIN, 0}};
  const nfds_t count = watch >= 0 ? 2 : 1;
  timespec ts{};
  if (timeout >= std::chrono::nanoseconds::zero()) ts = to_timespec(timeout);
  int r = ::ppoll(fds, count, timeout >= std::chrono::nanoseconds::zero() ? &ts : nullptr, nullptr);
  if (r <= 0) return r == 0 ? Woke::timeout : Woke::rung;  // an interrupted wait looks again
  // The bell goes first: if the pipe is ready too, it stays ready for the next wait.
  if (fds[0].revents != 0) {
    // One read returns the counter to 0, so three earlier rings cause a single wakeup.
    std::uint64_t taken;
    (void)::read(fd_, &taken, sizeof taken);
    return Woke::rung;
  }
  return Woke::watched;
}

}  // namespace kv::session
