#pragma once
// The session gate: a generation raised by every account switch or terminal restart, the number
// of reads in progress, and a switching flag. Reads and orders are admitted while no switch holds
// the gate; a switch closes it and waits for the admitted reads to end.
#include "core/sticky_mutex.hpp"
#include "session/result.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>

namespace kv::session {

inline constexpr std::chrono::milliseconds kSwitchDrainLimit{22000};

class SessionGate {
 public:
  // Tests shorten the drain limit.
  explicit SessionGate(std::chrono::milliseconds drain_limit = kSwitchDrainLimit) : drain_limit_(drain_limit) {}

  // The current generation, or "switch_in_progress" / "session_lock_failed".
  Result<std::uint64_t> admit_reader();
  // Ends one admitted read; never fails.
  void release_reader();
  // True when the generation differs from `generation` (and when the lock has failed).
  bool generation_changed(std::uint64_t generation);
  // True while a switch holds the gate (and when the lock has failed).
  bool is_switching();
  // Raises the generation, closes the gate and waits up to the drain limit for the admitted reads
  // to end. "switch_in_progress" (another switch, or reads still active at the limit, which
  // reopens the gate with the generation left raised) or "session_lock_failed".
  Status begin_switch();
  // Reopens the gate; never fails.
  void end_switch();

  // What a holder that ended abnormally leaves behind (tests use it).
  void fail_lock();

 private:
  struct State {
    std::uint64_t generation = 0;
    std::uint32_t active_readers = 0;
    bool switching = false;
  };
  core::StickyMutex<State> state_;
  std::condition_variable readers_changed_;
  std::chrono::milliseconds drain_limit_;
};

// SESSION_STATE: the process-wide gate.
SessionGate& session_state();

Result<std::uint64_t> admit_reader();
void release_reader();
bool generation_changed(std::uint64_t generation);
bool is_switching();
Status begin_switch();
void end_switch();

// One admitted read, released exactly once: by `release()` or at the end of its scope.
class ReaderAdmission {
 public:
  // Admits a read at `gate`; its errors are those of admit_reader.
  static Result<ReaderAdmission> admit(SessionGate& gate = session_state());

  ReaderAdmission(ReaderAdmission&& other) noexcept
      : gate_(other.gate_), generation_(other.generation_), held_(other.held_) {
    other.held_ = false;
  }
  ReaderAdmission& operator=(ReaderAdmission&&) = delete;
  ReaderAdmission(const ReaderAdmission&) = delete;
  ReaderAdmission& operator=(const ReaderAdmission&) = delete;
  ~ReaderAdmission() { release(); }

  std::uint64_t generation() const { return generation_; }
  // True when a switch began since the admission.
  bool generation_changed() const;
  void release();

 private:
  ReaderAdmission(SessionGate& gate, std::uint64_t generation) : gate_(&gate), generation_(generation) {}
  SessionGate* gate_;
  std::uint64_t generation_;
  bool held_ = true;
};

}  // namespace kv::session
