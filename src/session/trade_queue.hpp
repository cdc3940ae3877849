#pragma once
// The trade queue: order connectors run one at a time, process-wide, in the order their tasks
// arrived. A task waits for its turn at most the turn limit.
#include "core/sticky_mutex.hpp"
#include "session/result.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>

namespace kv::session {

inline constexpr std::chrono::milliseconds kTradeTurnLimit{120000};

// The ticket of the task whose turn it is.
struct TradeTurn {
  std::uint64_t ticket = 0;
};

class TradeQueue {
 public:
  // Tests shorten the turn limit.
  explicit TradeQueue(std::chrono::milliseconds turn_limit = kTradeTurnLimit) : turn_limit_(turn_limit) {}

  // Queues the caller and waits until it is at the head; "trade_queue_timeout" past the limit
  // (the caller then leaves the queue). A failed lock is ignored: the queue keeps working.
  Result<TradeTurn> wait_trade_turn();
  // The same with a limit of its own (tests).
  Result<TradeTurn> wait_trade_turn(std::chrono::milliseconds limit);
  // Leaves the queue, wherever the ticket stands.
  void release_trade_turn(TradeTurn turn);

  // Tasks in the queue, the one holding the turn included.
  std::size_t waiting_count();

  // What a holder that ended abnormally leaves behind (tests use it).
  void fail_lock();

 private:
  struct State {
    std::uint64_t next_ticket = 0;
    std::deque<std::uint64_t> waiting;
  };
  void remove(State& s, std::uint64_t ticket);

  core::StickyMutex<State> state_;
  std::condition_variable turn_changed_;
  std::chrono::milliseconds turn_limit_;
};

// TRADE_QUEUE: the process-wide queue.
TradeQueue& trade_queue();

Result<TradeTurn> wait_trade_turn();
void release_trade_turn(TradeTurn turn);

// A turn held until `release()` or the end of its scope.
class HeldTradeTurn {
 public:
  static Result<HeldTradeTurn> wait(TradeQueue& queue = trade_queue());

  HeldTradeTurn(HeldTradeTurn&& other) noexcept : queue_(other.queue_), turn_(other.turn_), held_(other.held_) {
    other.held_ = false;
  }
  HeldTradeTurn& operator=(HeldTradeTurn&&) = delete;
  HeldTradeTurn(const HeldTradeTurn&) = delete;
  HeldTradeTurn& operator=(const HeldTradeTurn&) = delete;
  ~HeldTradeTurn() { release(); }

  TradeTurn turn() const { return turn_; }
  void release();

 private:
  HeldTradeTurn(TradeQueue& queue, TradeTurn turn) : queue_(&queue), turn_(turn) {}
  TradeQueue* queue_;
  TradeTurn turn_;
  bool held_ = true;
};

}  // namespace kv::session
