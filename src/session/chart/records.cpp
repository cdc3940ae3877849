/*
 * Checks the single records inside a connector answer and rebuilds them from the known keys. Each
 * parser gives either a clean value or the one invalid code, and the answer checks combine the
 * results. Whether null or a missing key is allowed differs from record to record.
 */
#include "session/chart/records.hpp"

#include "session/json_values.hpp"

#include <algorithm>

namespace kv::session {

using json::Json;

Result<Json> parse_tick(const Json* value) {
  const Error invalid{kChartAnswerInvalid};
  // No tick is a valid result and comes back as null, unlike a malformed one.
  if (!value || value->is_null()) return Json(nullptr);
  if (!value->is_object()) return invalid;
  auto bid = finite_number(member(*value, "bid"));
  if (!bid || *bid <= 0) return invalid;
  const Json& ask = member_or_null(*value, "ask");
  if (!ask.is_null()) {
    auto a = finite_number(&ask);
    // An ask equal to the bid passes: with a bid of 1.1000, an ask of 1.1000 is accepted and
    // 1.0999 refused.
    if (!a || *a < *bid) return invalid;
  }
  const Json* time_msc = member(*value, "timeMsc");
  if (!integer_in(time_msc, 1, kMaxTimeMsc)) return invalid;
  const Json& time = member_or_null(*value, "time");
  // `time` must be `timeMsc` in whole seconds, rounded down: 1700000000999 goes with 1700000000.
  if (!time.is_null() && json_unsigned(&time) != *json_unsigned(time_msc) / 1000) return invalid;
  return Json{{"ask", ask}, {"bid", *bid}, {"time", time}, {"timeMsc", *time_msc}};
}

Result<Json> parse_candle_volume(const Json* value) {
  // Unlike a tick, a volume may be null but its key may not be missing.
  if (!value) return Error{kChartAnswerInvalid};
  if (value->is_null()) return Json(nullptr);
  auto v = finite_number(value);
  if (!v || *v < 0) return Error{kChartAnswerInvalid};
  return Json(*v);
}

Result<ParsedCandle> parse_candle(const Json& value, const std::string& symbol) {
  const Error invalid{kChartAnswerInvalid};
  // Eight is the number of keys read below, so a candle with an extra key is refused.
  if (!value.is_object() || value.size() != 8) return invalid;
  auto timestamp = json_unsigned(member(value, "timestamp"));
  if (!timestamp || *timestamp < 1 || *timestamp > kMaxTimeMsc) return invalid;
  const std::string* name = text_of(member(value, "symbol"));
  if (!name || *name != symbol) return invalid;
  auto open = finite_number(member(value, "open"));
  auto high = finite_number(member(value, "high"));
  auto low = finite_number(member(value, "low"));
  auto close = finite_number(member(value, "close"));
  if (!open || !high || !low || !close) return invalid;
  // The range must enclose open and close: with open 10 and close 12, low may be at most 10 and
  // high at least 12.
  if (*low > std::min(*open, *close) || *high < std::max(*open, *close)) return invalid;
  auto tick_volume = parse_candle_volume(member(value, "tickVolume"));
  if (!tick_volume) return invalid;
  auto real_volume = parse_candle_volume(member(value, "realVolume"));
  if (!real_volume) return invalid;
  // The timestamp is also kept beside the object, so that callers can compare the order of candles
  // without reading it back.
  return ParsedCandle{Json{{"timestamp", *timestamp},
                           {"symbol", symbol},
                           {"open", *open},
                           {"high", *high},
                           {"low", *low},
                           {"close", *close},
                           {"tickVolume", std::move(*tick_volume)},
                           {"realVolume", std::move(*real_volume)}},
                      *timestamp};
}

Result<Json> parse_read_timing(const Json* value) {
  if (!value || value->is_null()) return Json(nullptr);
  if (!value->is_object()) return Error{kChartAnswerInvalid};
  Json timing = Json::object();
  for (const char* key : {"queueMs", "connectorMs", "mt5ReadMs", "natvMs"}) {
    const Json* v = member(*value, key);
    // Once timing is an object, each of the four keys must be present, though its value may be
    // null; other keys are dropped.
    if (!v) return Error{kChartAnswerInvalid};
    if (!v->is_null()) {
      auto ms = finite_number(v);
      if (!ms || *ms < 0) return Error{kChartAnswerInvalid};
    }
    timing[key] = *v;
  }
  return timing;
}

}  // namespace kv::session
