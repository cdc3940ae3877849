#pragma once
// Limits shared by the chart reads and the chart cache: the terminal's timeframe codes and the
// largest millisecond time any chart record may carry.
#include <array>
#include <cstdint>
#include <string_view>

namespace kv::core {

// Compared byte for byte: upper case, no other spelling.
inline constexpr std::array<std::string_view, 21> kMt5Timeframes = {"M1",  "M2",  "M3",  "M4",  "M5", "M6", "M10",
                                                                    "M12", "M15", "M20", "M30", "H1", "H2", "H3",
                                                                    "H4",  "H6",  "H8",  "H12", "D1", "W1", "MN1"};

constexpr bool is_mt5_timeframe(std::string_view code) {
  for (auto t : kMt5Timeframes) {
    if (t == code) return true;
  }
  return false;
}

// 8.64e15 ms, the last instant a JavaScript Date can hold.
inline constexpr std::uint64_t kMaxTimeMsc = 8640000000000000ull;

// 2^53 - 1: the largest integer the page can hold exactly.
inline constexpr std::uint64_t kMaxSafeInteger = 9007199254740991ull;

}  // namespace kv::core
