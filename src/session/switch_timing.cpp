/*
 * Holds the process-wide switch timing behind a mutex. Reads return a copy, so a caller can wait
 * without holding the lock.
 */
#include "session/switch_timing.hpp"

#include <mutex>

namespace kv::session {
namespace {

std::mutex timing_mutex;
SwitchTiming current_timing;

}  // namespace

SwitchTiming switch_timing() {
  std::lock_guard<std::mutex> lock(timing_mutex);
  return current_timing;
}

void set_switch_timing(const SwitchTiming& timing) {
  std::lock_guard<std::mutex> lock(timing_mutex);
  current_timing = timing;
}

}  // namespace kv::session
