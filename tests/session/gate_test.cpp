/*
 * Tests the gate between reads and account switches, and the queue that gives trades their turn.
 * Reads enter the gate under a generation number; a switch raises that number, shuts out new reads
 * and waits for those still inside. Threads are used where a call has to block, and each test
 * polls a visible state before its next step, so the order does not hang on a guess about timing.
 */
#include "session/gate.hpp"
#include "session/trade_queue.hpp"

#include "session/fixture.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace kv::session;
using namespace std::chrono_literals;
using kvtest::eventually;

TEST(SessionGate, ASwitchClosesTheGateAndRaisesTheGeneration) {
  SessionGate gate;
  auto g0 = gate.admit_reader();
  ASSERT_TRUE(g0.ok());
  EXPECT_EQ(*g0, 0u);
  // The switch below waits for reads still inside, so this one has to leave first.
  gate.release_reader();

  ASSERT_TRUE(gate.begin_switch().ok());
  EXPECT_TRUE(gate.is_switching());
  EXPECT_EQ(gate.admit_reader().error(), "switch_in_progress");
  // A second switch is refused and leaves the generation alone.
  EXPECT_EQ(gate.begin_switch().error(), "switch_in_progress");
  gate.end_switch();
  EXPECT_FALSE(gate.is_switching());
  auto g1 = gate.admit_reader();
  ASSERT_TRUE(g1.ok());
  // One switch began and one was refused, so the generation went from 0 to 1 and not to 2.
  EXPECT_EQ(*g1, 1u);
  EXPECT_TRUE(gate.generation_changed(0));
  EXPECT_FALSE(gate.generation_changed(1));
  gate.release_reader();
}

TEST(SessionGate, AReadAdmittedBeforeASwitchFindsItsGenerationChanged) {
  SessionGate gate;
  auto read = ReaderAdmission::admit(gate);
  ASSERT_TRUE(read.ok());
  // begin_switch blocks until the read is released, so it needs a thread of its own.
  auto switched = std::async(std::launch::async, [&] { return gate.begin_switch(); });
  ASSERT_TRUE(eventually([&] { return gate.is_switching(); }));
  // The read finishes its work under the old generation and sees the change.
  EXPECT_TRUE(read->generation_changed());
  read->release();
  EXPECT_TRUE(switched.get().ok());
  gate.end_switch();
}

TEST(SessionGate, ASwitchWaitsForActiveReadsUpToItsLimit) {
  SessionGate gate(150ms);
  // This read is never released, so the switch has to run into its 150 ms limit.
  ASSERT_TRUE(gate.admit_reader().ok());
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(gate.begin_switch().error(), "switch_in_progress");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
  // The gate opens again; the generation stays raised.
  EXPECT_FALSE(gate.is_switching());
  auto again = gate.admit_reader();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, 1u);
}

TEST(SessionGate, ReleasesNeverGoBelowZero) {
  SessionGate gate(50ms);
  gate.release_reader();
  ASSERT_TRUE(gate.admit_reader().ok());
  gate.release_reader();
  // One release more than there were admissions, besides the stray one at the start. The count has
  // to stop at zero for the switch to find no reads inside.
  gate.release_reader();
  EXPECT_TRUE(gate.begin_switch().ok());
}

TEST(SessionGate, AFailedHolderBreaksTheGateForGood) {
  SessionGate gate;
  gate.fail_lock();
  EXPECT_EQ(gate.admit_reader().error(), "session_lock_failed");
  EXPECT_EQ(gate.begin_switch().error(), "session_lock_failed");
  // Generation 0 is current, as no switch took place, yet it counts as changed so that a read in
  // progress does not keep its result.
  EXPECT_TRUE(gate.generation_changed(0));
  EXPECT_TRUE(gate.is_switching());
  gate.release_reader();
  // Neither a release nor the end of a switch repairs a failed lock.
  gate.end_switch();
  EXPECT_EQ(gate.admit_reader().error(), "session_lock_failed");
}

TEST(SessionGate, ASwitchWaitingWhenTheLockFailsAnswersLockFailed) {
  SessionGate gate;
  ASSERT_TRUE(gate.admit_reader().ok());
  auto switched = std::async(std::launch::async, [&] { return gate.begin_switch(); });
  ASSERT_TRUE(eventually([&] { return gate.is_switching(); }));
  gate.fail_lock();
  // Releasing the last read would normally let the switch succeed; the failure recorded before it
  // must win.
  gate.release_reader();
  EXPECT_EQ(switched.get().error(), "session_lock_failed");
}

TEST(TradeQueue, TurnsGoInArrivalOrder) {
  TradeQueue queue;
  auto first = HeldTradeTurn::wait(queue);
  ASSERT_TRUE(first.ok());
  std::mutex mutex;
  std::vector<std::string> served;
  auto task = [&](std::string name) {
    auto turn = HeldTradeTurn::wait(queue);
    ASSERT_TRUE(turn.ok());
    // Declared after the turn and so destroyed before it: the mutex is free again by the time the
    // next task gets its turn.
    std::lock_guard<std::mutex> lock(mutex);
    served.push_back(name);
  };
  std::vector<std::thread> tasks;
  for (std::size_t i = 0; i < 4; ++i) {
    tasks.emplace_back(task, std::string(1, static_cast<char>('B' + i)));
    // The count includes the holder, so it is 2 once "B" waits. Starting the next thread only then
    // fixes the order of arrival.
    ASSERT_TRUE(eventually([&] { return queue.waiting_count() == i + 2; }));
  }
  first->release();
  for (auto& t : tasks) t.join();
  EXPECT_EQ(served, (std::vector<std::string>{"B", "C", "D", "E"}));
  EXPECT_EQ(queue.waiting_count(), 0u);
}

TEST(TradeQueue, ATaskThatGivesUpLeavesTheOthersInOrder) {
  TradeQueue queue;
  auto a = queue.wait_trade_turn();
  ASSERT_TRUE(a.ok());
  auto b = std::async(std::launch::async, [&] { return queue.wait_trade_turn(100ms); });
  ASSERT_TRUE(eventually([&] { return queue.waiting_count() == 2; }));
  auto c = std::async(std::launch::async, [&] { return queue.wait_trade_turn(); });
  ASSERT_TRUE(eventually([&] { return queue.waiting_count() == 3; }));
  auto gave_up = b.get();
  ASSERT_FALSE(gave_up.ok());
  EXPECT_EQ(gave_up.error(), "trade_queue_timeout");
  // The holder and c remain; b left the queue when its 100 ms ran out.
  EXPECT_EQ(queue.waiting_count(), 2u);
  queue.release_trade_turn(*a);
  auto turn = c.get();
  ASSERT_TRUE(turn.ok());
  // Tickets count from 0 in order of arrival: a has 0, b had 1 and c has 2. The turn passes over
  // the abandoned 1 without handing it out again.
  EXPECT_EQ(turn->ticket, 2u);
  queue.release_trade_turn(*turn);
}

TEST(TradeQueue, TheQueueIgnoresAFailedLock) {
  TradeQueue queue(100ms);
  queue.fail_lock();
  auto a = queue.wait_trade_turn();
  ASSERT_TRUE(a.ok());
  // The turn is still held by a, so this wait ends by its time limit and not with a lock error.
  EXPECT_EQ(queue.wait_trade_turn().error(), "trade_queue_timeout");
  queue.release_trade_turn(*a);
  EXPECT_TRUE(queue.wait_trade_turn().ok());
}

}  // namespace
