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

TEST(Runtime, SpawnedTasksRunOnWorkers) {
  std::promise<std::thread::id> where;
  Runtime::get().spawn([&] { where.set_value(std::this_thread::get_id()); });
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kv::core
