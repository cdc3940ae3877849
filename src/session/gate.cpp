/*
 * Keeps reads and account switches apart with one locked state and a condition variable. A read
 * takes the current generation on admission and can later ask whether it still holds. A switch
 * sets the flag first, which stops new admissions, then raises the generation and sleeps until the
 * reader count reaches 0. The free functions apply the same steps to the process-wide gate, and
 * ReaderAdmission ties one admission to a scope.
 */
#include "session/gate.hpp"

#include <memory>

namespace kv::session {

Result<std::uint64_t> SessionGate::admit_reader() {
  auto guard = state_.lock();
  if (!guard) return Error{"session_lock_failed"};
  State& s = **guard;
  if (s.switching) return Error{"switch_in_progress"};
  ++s.active_readers;
  return s.generation;
}

void SessionGate::release_reader() {
  if (auto guard = state_.lock()) {
    State& s = **guard;
    // Stops at 0, since the unsigned count would otherwise wrap and hold up every later switch.
    if (s.active_readers > 0) --s.active_readers;
  }
  readers_changed_.notify_all();
}

bool SessionGate::generation_changed(std::uint64_t generation) {
  auto guard = state_.lock();
  // A failed lock counts as a change, so a read does not trust a result it cannot verify.
  return !guard || (*guard)->generation != generation;
}

bool SessionGate::is_switching() {
  auto guard = state_.lock();
  return !guard || (*guard)->switching;
}

Status SessionGate::begin_switch() {
  auto guard = state_.lock();
  if (!guard) return Error{"session_lock_failed"};
  State& s = **guard;
  if (s.switching) return Error{"switch_in_progress"};
  s.switching = true;
  ++s.generation;  // every read admitted before now will find its generation changed
  const auto deadline = std::chrono::steady_clock::now() + drain_limit_;
  while (s.active_readers != 0) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      s.switching = false;
      guard.reset();
      readers_changed_.notify_all();
      return Error{"switch_in_progress"};
    }
    // The wait gives up the lock, letting release_reader lower the count. Rounding up turns a
    // remaining 0.4 ms into 1 ms instead of a zero wait that would spin; the loop rechecks the
    // count after every wakeup.
    readers_changed_.wait_for(guard->lock(), std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    if (state_.failed()) return Error{"session_lock_failed"};
  }
  // Success leaves the gate closed, so the caller must follow with end_switch.
  return {};
}

void SessionGate::end_switch() {
  if (auto guard = state_.lock()) (*guard)->switching = false;
  readers_changed_.notify_all();
}

void SessionGate::fail_lock() {
  state_.lock_ignoring_failure().mark_failed();
}

SessionGate& session_state() {
  // Never destroyed: blocking-pool threads may still pass the gate while the process ends.
  static SessionGate* gate = std::make_unique<SessionGate>().release();
  return *gate;
}

Result<std::uint64_t> admit_reader() {
  return session_state().admit_reader();
}
void release_reader() {
  session_state().release_reader();
}
bool generation_changed(std::uint64_t generation) {
  return session_state().generation_changed(generation);
}
bool is_switching() {
  return session_state().is_switching();
}
Status begin_switch() {
  return session_state().begin_switch();
}
void end_switch() {
  session_state().end_switch();
}

Result<ReaderAdmission> ReaderAdmission::admit(SessionGate& gate) {
  auto generation = gate.admit_reader();
  if (!generation) return Error{generation.error()};
  return ReaderAdmission(gate, *generation);
}

bool ReaderAdmission::generation_changed() const {
  return gate_->generation_changed(generation_);
}

void ReaderAdmission::release() {
  if (held_) gate_->release_reader();
  // Makes a second release, such as the destructor's after an explicit one, do nothing.
  held_ = false;
}

}  // namespace kv::session
