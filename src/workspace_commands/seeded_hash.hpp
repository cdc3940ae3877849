#pragma once
// String hashing for the store's hash maps, from a seed drawn once per state, so that keys chosen
// by a caller cannot be lined up to collide.
#include "core/hash.hpp"

#include <cstdint>
#include <random>
#include <string_view>

namespace kv::workspace_commands {

inline std::uint64_t random_hash_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

struct SeededHash {
  std::uint64_t seed = 0;
  std::size_t operator()(std::string_view bytes) const {
    // Mix the seed through once more so that it also shapes the first bytes' collisions.
    std::uint64_t h = core::fnv1a64(bytes, core::kFnv64OffsetBasis ^ seed);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace kv::workspace_commands
