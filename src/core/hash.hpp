#pragma once
#include <cstdint>
#include <string_view>

namespace kv::core {

inline constexpr std::uint64_t kFnv64OffsetBasis = 0xcbf29ce484222325ull;

// FNV-1a with 64-bit arithmetic over bytes, from `basis`.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t basis = kFnv64OffsetBasis) {
  std::uint64_t h = basis;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace kv::core
