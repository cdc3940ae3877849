#include "session/handoff.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace kv::session {
namespace {

using namespace std::chrono_literals;
using Woke = Doorbell::Woke;

TEST(Doorbell, WakesForARingAPipeOrTheTime) {
  Doorbell bell;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A ring before the wait ends it at once, and the wait takes every ring so far.
  bell.ring();
  bell.ring();
  EXPECT_EQ(bell.wait(fds[0], 1s), Woke::rung);
  EXPECT_EQ(bell.wait(fds[0], 20ms), Woke::timeout);
  std::thread writer([&] {
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
  });
  EXPECT_EQ(bell.wait(fds[0], -1ns), Woke::watched);
  writer.join();
  // Without a descriptor to watch, only the bell ends a wait without a limit.
  std::thread ringer([&] {
    std::this_thread::sleep_for(20ms);
    bell.ring();
  });
  EXPECT_EQ(bell.wait(-1, -1ns), Woke::rung);
  ringer.join();
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SpinPolicy, SpinsWhileTheOtherSideIsQuickAndNotWhileItIsSlow) {
  SpinPolicy spin(100us);
  EXPECT_GT(spin.budget(), 0ns);
  for (int i = 0; i < 40; ++i) spin.observe(10us);
  EXPECT_GE(spin.budget(), 18us);
  EXPECT_LE(spin.budget(), 22us);
  // Longer, but still worth a spin: as long as spins go.
  for (int i = 0; i < 40; ++i) spin.observe(80us);
  EXPECT_EQ(spin.budget(), 100us);
  // A busy machine: hand-offs take longer than a spin is worth.
  for (int i = 0; i < 40; ++i) spin.observe(400us);
  EXPECT_EQ(spin.budget(), 0ns);
  // Handing over before the wait began counts as no time at all.
  for (int i = 0; i < 60; ++i) spin.observe(-5us);
  EXPECT_GT(spin.budget(), 0ns);
  EXPECT_LT(spin.budget(), 5us);
}

TEST(SpinUntil, StopsWhenReadyOrWhenTheBudgetIsSpent) {
  int looks = 0;
  EXPECT_TRUE(spin_until([&] { return ++looks == 3; }, 1s));
  EXPECT_EQ(looks, 3);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(spin_until([] { return false; }, 2ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2ms);
  EXPECT_FALSE(spin_until([] { return false; }, 0ns));
}

}  // namespace
}  // namespace kv::session
