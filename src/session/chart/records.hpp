#pragma once
// The records of the tick and candle answers (tick, candle, read timing) as the host accepts
// them and hands them on: prices and volumes as 64-bit floats, times as JSON integers.
#include "core/chart_rules.hpp"
#include "core/json.hpp"
#include "session/result.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::session {

// The largest millisecond time of candles, ticks, read times and history cursors, and the
// timeframe codes (shared with the chart cache).
using core::kMaxTimeMsc;
inline bool is_timeframe(std::string_view code) {
  return core::is_mt5_timeframe(code);
}

// Every rule below fails with this code.
inline constexpr const char* kChartAnswerInvalid = "chart_answer_invalid";

// Null (or absent) gives null; else {ask, bid, time, timeMsc}: bid finite and above 0, ask null or
// not below bid (handed on unchanged), timeMsc 1 to kMaxTimeMsc, time null or timeMsc / 1000.
Result<json::Json> parse_tick(const json::Json* value);

// A closed or forming candle: exactly the eight keys, timestamp 1 to kMaxTimeMsc, the requested
// symbol, finite prices with low and high around open and close, volumes null or not below 0.
struct ParsedCandle {
  json::Json candle;
  std::uint64_t timestamp = 0;
};
Result<ParsedCandle> parse_candle(const json::Json& value, const std::string& symbol);

// Absent fails; null gives null; a finite number of at least 0 as a float.
Result<json::Json> parse_candle_volume(const json::Json* value);

// Null (or absent) gives null; else {queueMs, connectorMs, mt5ReadMs, natvMs}, each present and
// null or a finite number of at least 0, values unchanged.
Result<json::Json> parse_read_timing(const json::Json* value);

}  // namespace kv::session
