/*
 * Turns a decoded connector answer into the reply of a tick or candle-page read, or into the code
 * of the first check it fails. Both answer functions begin with the account and echo checks, go on
 * to the market records and end with the read time, duration and timing. The reply object is built
 * only after the last check, so a refused answer leaves no half-filled reply. Symbol, timeframe,
 * generation and context in the reply come from the request, which the echoes have been matched
 * against.
 */
#include "session/chart/answers.hpp"

#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"
#include "session/json_values.hpp"

namespace kv::session {

using json::Json;

namespace {

// A forming or closed candle: null or absent gives none.
Result<std::optional<ParsedCandle>> optional_candle(const Json& answer, const char* key, const std::string& symbol) {
  const Json& value = member_or_null(answer, key);
  if (value.is_null()) return std::optional<ParsedCandle>();
  auto candle = parse_candle(value, symbol);
  if (!candle) return Error{candle.error()};
  return std::optional<ParsedCandle>(std::move(*candle));
}

// Moves the candle out while the optional stays engaged, so call it once per candle and only when
// the reply is being built.
Json candle_or_null(std::optional<ParsedCandle>& candle) {
  return candle ? std::move(candle->candle) : Json(nullptr);
}

// Passing this also proves the key is there, which reply_frame relies on when it indexes the
// answer.
bool read_time_valid(const Json& answer) {
  return integer_in(member(answer, "readTimeMsc"), 1, kMaxTimeMsc);
}

// Both ends of the range pass: 0 and 20000 are accepted, -1 and 20000.5 give none, which the
// callers turn into their invalid code.
std::optional<double> read_duration(const Json& answer) {
  auto d = finite_number(member(answer, "readDurationMs"));
  if (!d || *d < 0 || *d > kMaxReadDurationMs) return std::nullopt;
  return d;
}

// The keys every market reply shares.
Json reply_frame(const Json& answer, const ChartRead& read, double read_duration_ms, Json timing) {
  return Json{{"ok", true},
              {"tradingAllowed", false},
              {"context", read.context},
              {"source", kMarketSource},
              {"expectedServer", member_or_null(read.context, "server")},
              {"sessionGeneration", read.generation},
              {"symbol", read.symbol},
              {"timeframe", read.timeframe},
              {"readTimeMsc", answer["readTimeMsc"]},
              {"readDurationMs", read_duration_ms},
              {"timing", std::move(timing)}};
}

// The account comes first, so an answer for another account that also names another symbol reports
// the identity error.
Status check_echoes(const Json& answer, const ChartRead& read) {
  if (Status s = check_answer_identity(answer, read.context); !s) return s;
  return check_chart_echo(answer, read.generation, read.symbol, read.timeframe);
}

}  // namespace

Result<Json> tick_answer(const Json& answer, const ChartRead& read) {
  const Error invalid{kChartAnswerInvalid};
  if (Status s = check_echoes(answer, read); !s) return Error{s.error()};
  auto tick = parse_tick(member(answer, "tick"));
  if (!tick) return tick;
  auto current = optional_candle(answer, "currentCandle", read.symbol);
  if (!current) return Error{current.error()};
  auto closed = optional_candle(answer, "closedCandle", read.symbol);
  if (!closed) return Error{closed.error()};
  // Equal timestamps are refused too: with a forming candle at 600, a closed one at 540 passes and
  // one at 600 does not. Nothing is compared when either is missing.
  if (*current && *closed && (*closed)->timestamp >= (*current)->timestamp) return Error{"current_boundary_invalid"};
  if (!read_time_valid(answer)) return invalid;
  auto duration = read_duration(answer);
  if (!duration) return invalid;
  auto timing = parse_read_timing(member(answer, "timing"));
  if (!timing) return timing;

  Json reply = reply_frame(answer, read, *duration, std::move(*timing));
  reply["tick"] = std::move(*tick);
  reply["currentCandle"] = candle_or_null(*current);
  reply["closedCandle"] = candle_or_null(*closed);
  return reply;
}

// The three words must agree with what was parsed. A missing forming candle may be "empty" or
// "unavailable", and the word is passed on as answered. With three candles, no forming candle and
// no tick, only "available", one of those two words, and "unavailable" pass.
Result<Json> check_data_status(const Json* value, bool page_not_empty, bool forming_present, bool tick_present) {
  const Error invalid{kChartAnswerInvalid};
  if (!value || !value->is_object()) return invalid;
  const std::string* history = text_of(member(*value, "history"));
  const std::string* current = text_of(member(*value, "currentCandle"));
  const std::string* tick = text_of(member(*value, "tick"));
  if (!history || !current || !tick) return invalid;
  if (*history != (page_not_empty ? "available" : "empty")) return invalid;
  if (forming_present ? *current != "available" : (*current != "empty" && *current != "unavailable")) return invalid;
  if (*tick != (tick_present ? "available" : "unavailable")) return invalid;
  return Json{{"history", *history}, {"currentCandle", *current}, {"tick", *tick}};
}

Result<Json> chart_answer(const Json& answer, const ChartRead& read) {
  const Error invalid{kChartAnswerInvalid};
  if (Status s = check_echoes(answer, read); !s) return Error{s.error()};
  // A cursor of 0 counts as no cursor: the page then has the smaller limit and no upper bound on
  // its timestamps.
  const bool has_cursor = read.cursor && *read.cursor != 0;
  const Json* candles = member(answer, "candles");
  // A page over its limit is refused whole, not cut down.
  if (!candles || !candles->is_array() || candles->size() > (has_cursor ? kCursorPageCandles : kLatestPageCandles)) {
    return invalid;
  }
  Json page = Json::array();
  std::optional<std::uint64_t> last;
  for (const Json& value : *candles) {
    auto candle = parse_candle(value, read.symbol);
    if (!candle) return Error{candle.error()};
    // Timestamps must rise strictly, so 60, 120, 120 fails at the third candle.
    if (last && candle->timestamp <= *last) return invalid;
    // The cursor itself is excluded: with a cursor of 180 a candle at 120 passes and one at 180 is
    // refused.
    if (has_cursor && candle->timestamp >= *read.cursor) return invalid;
    last = candle->timestamp;
    page.push_back(std::move(candle->candle));
  }
  auto current = optional_candle(answer, "currentCandle", read.symbol);
  if (!current) return Error{current.error()};
  // After an empty page `last` holds nothing and any valid forming candle is accepted.
  if (*current && last && (*current)->timestamp <= *last) return Error{"current_boundary_invalid"};
  auto tick = parse_tick(member(answer, "tick"));
  if (!tick) return tick;
  // Has to run before the page and tick are moved into the reply, because it judges them by their
  // content.
  auto status = check_data_status(member(answer, "dataStatus"), !page.empty(), current->has_value(), !tick->is_null());
  if (!status) return status;
  if (!integer_in(member(answer, "symbolDigits"), 0, 10) || !read_time_valid(answer)) return invalid;
  auto duration = read_duration(answer);
  if (!duration) return invalid;
  auto timing = parse_read_timing(member(answer, "timing"));
  if (!timing) return timing;

  Json reply = reply_frame(answer, read, *duration, std::move(*timing));
  reply["candles"] = std::move(page);
  reply["currentCandle"] = candle_or_null(*current);
  reply["dataStatus"] = std::move(*status);
  reply["tick"] = std::move(*tick);
  reply["symbolDigits"] = answer["symbolDigits"];
  return reply;
}

}  // namespace kv::session
