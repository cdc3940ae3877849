/*
 * Serialises orders with tickets: each waiter appends an increasing number to a deque and has the
 * turn while its number is at the front. Waiters and releasers share State under one lock and
 * signal through turn_changed_. A turn that is never released blocks everyone behind it until
 * their limits pass, which is why HeldTradeTurn ties the release to a scope.
 */
#include "session/trade_queue.hpp"

#include <algorithm>
#include <memory>

namespace kv::session {

void TradeQueue::remove(State& s, std::uint64_t ticket) {
  auto it = std::find(s.waiting.begin(), s.waiting.end(), ticket);
  if (it != s.waiting.end()) s.waiting.erase(it);
}

Result<TradeTurn> TradeQueue::wait_trade_turn() {
  return wait_trade_turn(turn_limit_);
}

Result<TradeTurn> TradeQueue::wait_trade_turn(std::chrono::milliseconds limit) {
  auto guard = state_.lock_ignoring_failure();
  State& s = *guard;
  const std::uint64_t ticket = s.next_ticket++;
  s.waiting.push_back(ticket);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so a ticket at the head gets its turn even with a limit of 0 or
    // when it wakes late.
    if (s.waiting.front() == ticket) return TradeTurn{ticket};
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      remove(s, ticket);
      guard.lock().unlock();
      turn_changed_.notify_all();
      return Error{"trade_queue_timeout"};
    }
    // Rounded up: with 0.4 ms left, rounding down would wait 0 ms and spin until the deadline.
    turn_changed_.wait_for(guard.lock(), std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
  }
}

void TradeQueue::release_trade_turn(TradeTurn turn) {
  {
    auto guard = state_.lock_ignoring_failure();
    remove(*guard, turn.ticket);
  }
  // Wakes all waiters because only the new front ticket can proceed; a single wake-up could reach
  // another thread, which would just sleep again.
  turn_changed_.notify_all();
}

std::size_t TradeQueue::waiting_count() {
  return state_.lock_ignoring_failure()->waiting.size();
}

void TradeQueue::fail_lock() {
  state_.lock_ignoring_failure().mark_failed();
}

TradeQueue& trade_queue() {
  // Never destroyed: blocking-pool threads may still wait for a turn while the process ends.
  static TradeQueue* queue = std::make_unique<TradeQueue>().release();
  return *queue;
}

Result<TradeTurn> wait_trade_turn() {
  return trade_queue().wait_trade_turn();
}
void release_trade_turn(TradeTurn turn) {
  trade_queue().release_trade_turn(turn);
}

Result<HeldTradeTurn> HeldTradeTurn::wait(TradeQueue& queue) {
  auto turn = queue.wait_trade_turn();
  if (!turn) return Error{turn.error()};
  return HeldTradeTurn(queue, *turn);
}

// held_ makes a second call do nothing, so the destructor can follow an explicit release, and a
// moved-from object releases nothing.
void HeldTradeTurn::release() {
  if (held_) queue_->release_trade_turn(turn_);
  held_ = false;
}

}  // namespace kv::session
