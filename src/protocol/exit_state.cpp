/*
 * One process-wide atomic flag, so any thread may set or read it without a lock.
 */
#include "protocol/exit_state.hpp"

#include <atomic>

namespace kv::protocol {
namespace {
std::atomic<bool> started{false};
}

void mark_exit_started() {
  started.store(true);
}

bool exit_started() {
  return started.load();
}

}  // namespace kv::protocol
