#include "core/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

namespace kv::core {
namespace {

TEST(Runtime, BlockingRunsElsewhereAndReturnsItsResult) {
  auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  int v = Runtime::get().blocking([&] {
    ran_on = std::this_thread::get_id();
    return 42;
  });
  EXPECT_EQ(v, 42);
  EXPECT_NE(ran_on, caller);
  EXPECT_THROW(Runtime::get().blocking([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(Runtime, LongBlockingJobsDoNotStarveOthers) {
  // More sleeping jobs than the machine has cores still all run at once.
  const int n = 64;
  std::latch all_started(n);
  std::atomic<int> done{0};
  for (int i = 0; i < n; ++i) {
    Runtime::get().spawn_blocking([&] {
      all_started.count_down();
      all_started.wait();
      ++done;
    });
  }
  for (int i = 0; i < 500 && done < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(done.load(), n);
}

TEST(Runtime, AnnouncedJobsRunAndNeverWaitBehindEachOther) {
  // Idle threads first, so that an announcement finds one.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Runtime::get().blocking([] { return 1; }), 1);
  for (auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(100), std::chrono::microseconds(2000)}) {
    // Two jobs after one announcement: the second runs while the first still waits for it, whether
    // the jobs come while a thread waits awake for them or after it gave up.
    Runtime::get().expect_blocking();
    std::this_thread::sleep_for(pause);
    std::latch both(2);
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i) {
      Runtime::get().spawn_blocking([&] {
        both.count_down();
        both.wait();
        ++done;
      });
    }
    for (int i = 0; i < 500 && done < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(done.load(), 2) << pause.count() << " us";
  }
  // An announcement without a job is harmless.
  Runtime::get().expect_blocking();
  EXPECT_EQ(Runtime::get().blocking([] { return 2; }), 2);
}

TEST(Runtime, SpawnedTasksRunOnWorkers) {
  std::promise<std::thread::id> where;
  Runtime::get().spawn([&] { where.set_value(std::this_thread::get_id()); });
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kv::core
