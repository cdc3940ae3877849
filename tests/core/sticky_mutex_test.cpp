#include "core/sticky_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace kv::core {
namespace {

TEST(StickyMutex, FailedHolderLeavesItUnusableForGood) {
  StickyMutex<int> m;
  {
    auto g = m.lock();
    ASSERT_TRUE(g);
    **g = 1;
  }
  EXPECT_FALSE(m.failed());
  try {
    auto g = m.lock();
    **g = 2;
    throw std::runtime_error("holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(m.failed());
  EXPECT_FALSE(m.lock());
  EXPECT_FALSE(m.try_lock());
  // Users that ignore the failure still get the value.
  EXPECT_EQ(*m.lock_ignoring_failure(), 2);
}

TEST(StickyMutex, ExceptionOutsideTheGuardDoesNotMarkIt) {
  StickyMutex<int> m;
  try {
    try {
      throw std::runtime_error("before");
    } catch (...) {
      // A guard taken and released inside a handler of an exception in flight.
      auto g = m.lock();
      ASSERT_TRUE(g);
    }
  } catch (...) {
  }
  EXPECT_FALSE(m.failed());
}

TEST(StickyMutex, TryLockRefusesWhileHeld) {
  StickyMutex<int> m;
  auto g = m.lock();
  std::thread([&] { EXPECT_FALSE(m.try_lock()); }).join();
  g.reset();
  EXPECT_TRUE(m.try_lock());
}

TEST(StickyMutex, MarkFailedByHand) {
  StickyMutex<int> m;
  m.lock()->mark_failed();
  EXPECT_FALSE(m.lock());
}

}  // namespace
}  // namespace kv::core
