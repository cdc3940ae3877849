#pragma once
// The answer checks of the tick and candle page reads and the replies built from them.
#include "core/json.hpp"
#include "session/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv::session {

// What a market read asked for.
struct ChartRead {
  json::Json context;
  std::string symbol;
  std::string timeframe;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> cursor;  // the candle read's beforeTimestamp
};

inline constexpr std::size_t kLatestPageCandles = 100;
inline constexpr std::size_t kCursorPageCandles = 5000;
inline constexpr double kMaxReadDurationMs = 20000;

// TickAnswer, its 14 keys, from the read connector's "tick" answer.
Result<json::Json> tick_answer(const json::Json& answer, const ChartRead& read);

// ChartAnswer, its 16 keys, from the read connector's "chart" answer.
Result<json::Json> chart_answer(const json::Json& answer, const ChartRead& read);

// {history, currentCandle, tick} as answered, when they agree with what the answer holds; else
// "chart_answer_invalid".
Result<json::Json> check_data_status(const json::Json* value, bool page_not_empty, bool forming_present,
                                     bool tick_present);

}  // namespace kv::session
