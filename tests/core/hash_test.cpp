/*
 * Pins 64-bit FNV-1a to fixed results for short inputs, with the default start value and a
 * caller's own.
 */
#include "core/hash.hpp"

#include <gtest/gtest.h>

namespace kv::core {
namespace {

TEST(Fnv1a64, KnownValues) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
  EXPECT_EQ(fnv1a64("", 0x6c62272e07bb0142ull), 0x6c62272e07bb0142ull);
}

}  // namespace
}  // namespace kv::core
