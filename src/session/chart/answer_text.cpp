/*
 * Turns a market reply into the text of its answer, checking each value and appending it straight
 * to a string instead of building a Json tree first. The tick and chart entry points each hand
 * answer_text a direct writer and a general builder; the direct one works on the parsed document,
 * and the general one is used only when the line cannot be read that way. The direct writers check
 * the account and chart echoes first, then the parts, and append keys in alphabetical order. When
 * a rule fails an error is returned and the text written so far is dropped.
 */
#include "session/chart/answer_text.hpp"

#include "core/json_document.hpp"
#include "session/account_context.hpp"
#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"
#include "session/json_values.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kv::session {

using json::DomValue;
using json::Json;

namespace {

const Error kInvalid{kChartAnswerInvalid};

void put_double(std::string& out, double d) {
  char buf[json::kMaxDoubleChars];
  out.append(buf, json::write_double(buf, d));
}

void put_unsigned(std::string& out, std::uint64_t u) {
  // The largest 64-bit value has 20 digits, so to_chars always has room here and its error code
  // needs no look.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, u).ptr);
}

void put_optional(std::string& out, const std::optional<double>& d) {
  if (d) {
    put_double(out, *d);
  } else {
    out += "null";
  }
}

// Nothing when the value is missing, not a finite number, negative or above kMaxReadDurationMs; 0
// is allowed.
std::optional<double> read_duration(const DomValue& answer) {
  auto d = answer.member("readDurationMs").finite_number();
  if (!d || *d < 0 || *d > kMaxReadDurationMs) return std::nullopt;
  return d;
}

std::optional<std::uint64_t> read_time(const DomValue& answer) {
  auto t = answer.member("readTimeMsc").as_unsigned();
  // Zero is refused here, unlike in read_duration.
  if (!t || *t < 1 || *t > kMaxTimeMsc) return std::nullopt;
  return t;
}

// The identity and echo checks of check_answer_identity and check_chart_echo.
Status check_echoes(const DomValue& answer, const ChartRead& read) {
  // The context's projection needs every identity key.
  if (!read.context.is_object()) return Error{"account_context_invalid"};
  // This pass also makes the dereference in the next loop valid, since member gives a null pointer
  // for a missing key.
  for (const char* key : kIdentityKeys) {
    if (!member(read.context, key)) return Error{"account_context_invalid"};
  }
  const Error mismatch{"account_identity_mismatch"};
  const DomValue identity = answer.member("identity");
  for (const char* key : kIdentityKeys) {
    if (!identity.member(key).strict_equal(*member(read.context, key))) return mismatch;
  }
  // Comparing optionals makes a missing or non-text status a mismatch without a separate test. The
  // source, symbol and timeframe checks below work the same way.
  if (identity.member("connectionStatus").text() != std::optional<std::string_view>("connected")) return mismatch;
  if (!answer.member("terminalPath").strict_equal(member_or_null(read.context, "terminalPath")) ||
      !answer.member("expectedLogin").strict_equal(member_or_null(read.context, "login")) ||
      !answer.member("expectedServer").strict_equal(member_or_null(read.context, "server"))) {
    return mismatch;
  }
  const Error echo{"chart_context_mismatch"};
  if (answer.member("source").text() != std::optional<std::string_view>(kMarketSource)) return echo;
  // An absent or non-integer generation gives an empty optional, which never equals a number, so
  // it is refused too.
  if (answer.member("sessionGeneration").as_unsigned() != read.generation) return echo;
  if (answer.member("symbol").text() != std::optional<std::string_view>(read.symbol)) return echo;
  if (answer.member("timeframe").text() != std::optional<std::string_view>(read.timeframe)) return echo;
  return {};
}

// parse_tick: null or absent gives null. False when the tick breaks a rule.
bool write_tick(const DomValue& value, std::string& out) {
  if (value.is_null()) {
    out += "null";
    return true;
  }
  if (!value.is_object()) return false;
  auto bid = value.member("bid").finite_number();
  if (!bid || *bid <= 0) return false;
  const DomValue ask = value.member("ask");
  if (!ask.is_null()) {
    auto a = ask.finite_number();
    // The ask may equal the bid but not lie below it: a bid of 1.1000 with an ask of 1.0999 fails.
    if (!a || *a < *bid) return false;
  }
  auto time_msc = value.member("timeMsc").as_unsigned();
  if (!time_msc || *time_msc < 1 || *time_msc > kMaxTimeMsc) return false;
  const DomValue time = value.member("time");
  // Where `time` is given it must be timeMsc cut down to whole seconds: 1700000000999 needs
  // 1700000000, not the rounded 1700000001.
  if (!time.is_null() && time.as_unsigned() != *time_msc / 1000) return false;
  out += "{\"ask\":";
  ask.write(out);
  out += ",\"bid\":";
  put_double(out, *bid);
  out += ",\"time\":";
  time.write(out);
  out += ",\"timeMsc\":";
  put_unsigned(out, *time_msc);
  out.push_back('}');
  return true;
}

// parse_candle_volume: absent fails, null gives null.
bool write_volume(const DomValue& value, std::string& out) {
  // Has to come before the null test, because is_null holds for an absent value as well;
  // write_tick relies on exactly that.
  if (!value.present()) return false;
  if (value.is_null()) {
    out += "null";
    return true;
  }
  auto v = value.finite_number();
  if (!v || *v < 0) return false;
  put_double(out, *v);
  return true;
}

// parse_candle: the candle's timestamp, nothing when it breaks a rule (what was written is then
// of no use).
std::optional<std::uint64_t> write_candle(const DomValue& value, const std::string& symbol, std::string& out) {
  // Exactly the eight keys: the general road counts the distinct keys and then needs each of them.
  static constexpr std::string_view kKeys[] = {"timestamp", "symbol",    "open",      "high",
                                                "low",       "close",     "tickVolume", "realVolume"};
  // Filled in the order of kKeys, so the indexes used below must change together with that list.
  DomValue m[8];
  if (!value.members_among(kKeys, m)) return std::nullopt;
  // A key that is missing fails here, even a volume, for which null would do.
  for (const DomValue& v : m) {
    if (!v.present()) return std::nullopt;
  }
  auto timestamp = m[0].as_unsigned();
  if (!timestamp || *timestamp < 1 || *timestamp > kMaxTimeMsc) return std::nullopt;
  if (m[1].text() != std::optional<std::string_view>(symbol)) return std::nullopt;
  auto open = m[2].finite_number();
  auto high = m[3].finite_number();
  auto low = m[4].finite_number();
  auto close = m[5].finite_number();
  if (!open || !high || !low || !close) return std::nullopt;
  // With an open of 1.10 and a close of 1.12 the low may be at most 1.10 and the high must be at
  // least 1.12. Equal values pass, so a flat candle is valid.
  if (*low > std::min(*open, *close) || *high < std::max(*open, *close)) return std::nullopt;
  // Written aside so that both volumes are checked before anything goes to `out`, and because
  // realVolume comes earlier in the text than tickVolume.
  std::string tick_volume, real_volume;
  if (!write_volume(m[6], tick_volume) || !write_volume(m[7], real_volume)) {
    return std::nullopt;
  }
  out += "{\"close\":";
  put_double(out, *close);
  out += ",\"high\":";
  put_double(out, *high);
  out += ",\"low\":";
  put_double(out, *low);
  out += ",\"open\":";
  put_double(out, *open);
  out += ",\"realVolume\":";
  out += real_volume;
  out += ",\"symbol\":";
  json::append_string(out, symbol);
  out += ",\"tickVolume\":";
  out += tick_volume;
  out += ",\"timestamp\":";
  put_unsigned(out, *timestamp);
  out.push_back('}');
  return timestamp;
}

// A forming or closed candle: null or absent gives null. Nothing but false when it breaks a rule;
// `timestamp` is set for a candle.
bool write_optional_candle(const DomValue& value, const std::string& symbol, std::string& out,
                           std::optional<std::uint64_t>& timestamp) {
  // Leaves `timestamp` as it was, so callers pass an empty one and read it afterwards as whether
  // there is a candle.
  if (value.is_null()) {
    out += "null";
    return true;
  }
  timestamp = write_candle(value, symbol, out);
  return timestamp.has_value();
}

// The connector and read times can be unknown and are then null; the other two are plain numbers.
void write_timing(const ReplyTiming& t, std::string& out) {
  out += "{\"connectorMs\":";
  put_optional(out, t.connector_ms);
  out += ",\"mt5ReadMs\":";
  put_optional(out, t.mt5_read_ms);
  out += ",\"natvMs\":";
  put_double(out, t.natv_ms);
  out += ",\"queueMs\":";
  put_double(out, t.queue_ms);
  out.push_back('}');
}

// What the keys every market reply shares take from the answer.
struct Frame {
  // Both pointers refer to text owned by the caller, which must outlive the write_shared call that
  // uses them.
  const std::string* current;
  const std::string* tick;
  double read_duration_ms;
  std::uint64_t read_time_msc;
};

// Starts with a comma, so at least one key must already stand in `out`.
void write_context(const ChartRead& read, std::string& out) {
  out += ",\"context\":";
  out += json::dump(read.context);
}

// The keys from "currentCandle" on, with the candle read's dataStatus and symbolDigits where given.
void write_shared(const ChartRead& read, const Frame& f, std::string& out, const std::string* data_status,
                  const std::string* symbol_digits, const ReplyTiming& timing) {
  out += ",\"currentCandle\":";
  out += *f.current;
  // The tick answer passes null for this and for symbolDigits, which leaves the keys out
  // altogether.
  if (data_status) {
    out += ",\"dataStatus\":";
    out += *data_status;
  }
  out += ",\"expectedServer\":";
  out += json::dump(member_or_null(read.context, "server"));
  // A constant, which holds because the writers come here only after all their checks have passed.
  out += ",\"ok\":true,\"readDurationMs\":";
  put_double(out, f.read_duration_ms);
  out += ",\"readTimeMsc\":";
  put_unsigned(out, f.read_time_msc);
  out += ",\"sessionGeneration\":";
  put_unsigned(out, read.generation);
  out += ",\"source\":";
  json::append_string(out, kMarketSource);
  out += ",\"symbol\":";
  json::append_string(out, read.symbol);
  if (symbol_digits) {
    out += ",\"symbolDigits\":";
    out += *symbol_digits;
  }
  out += ",\"tick\":";
  out += *f.tick;
  out += ",\"timeframe\":";
  json::append_string(out, read.timeframe);
  out += ",\"timing\":";
  write_timing(timing, out);
  // The last brace closes the object that the caller opened.
  out += ",\"tradingAllowed\":false}";
}

// Makes every check before it starts the answer text. Their order decides which error is returned
// when several rules are broken, with the echoes ahead of the content.
Result<std::string> tick_text(const DomValue& answer, const ReplyTiming& timing, const ChartRead& read) {
  if (Status s = check_echoes(answer, read); !s) return Error{s.error()};
  std::string tick;
  if (!write_tick(answer.member("tick"), tick)) return kInvalid;
  std::string current, closed;
  std::optional<std::uint64_t> current_at, closed_at;
  if (!write_optional_candle(answer.member("currentCandle"), read.symbol, current, current_at)) return kInvalid;
  if (!write_optional_candle(answer.member("closedCandle"), read.symbol, closed, closed_at)) return kInvalid;
  // Applies only when both candles are there. Equal timestamps fail too, because the closed candle
  // must be strictly older than the forming one.
  if (current_at && closed_at && *closed_at >= *current_at) return Error{"current_boundary_invalid"};
  auto read_time_msc = read_time(answer);
  if (!read_time_msc) return kInvalid;
  auto duration = read_duration(answer);
  if (!duration) return kInvalid;

  std::string out;
  out.reserve(1024);
  out += "{\"closedCandle\":";
  out += closed;
  write_context(read, out);
  write_shared(read, Frame{&current, &tick, *duration, *read_time_msc}, out, nullptr, nullptr, timing);
  return out;
}

// check_data_status on the answer read in place: the object written, or nothing.
std::optional<std::string> data_status(const DomValue& value, bool page_not_empty, bool forming_present,
                                       bool tick_present) {
  if (!value.is_object()) return std::nullopt;
  auto history = value.member("history").text();
  auto current = value.member("currentCandle").text();
  auto tick = value.member("tick").text();
  if (!history || !current || !tick) return std::nullopt;
  // The reply's own words must fit what was really found: an empty page that claims "available" is
  // refused.
  if (*history != (page_not_empty ? "available" : "empty")) return std::nullopt;
  // With a forming candle only "available" will do; without one either "empty" or "unavailable" is
  // accepted, and the word is passed on as it came.
  if (forming_present ? *current != "available" : (*current != "empty" && *current != "unavailable")) {
    return std::nullopt;
  }
  if (*tick != (tick_present ? "available" : "unavailable")) return std::nullopt;
  std::string out = "{\"currentCandle\":";
  json::append_string(out, *current);
  out += ",\"history\":";
  json::append_string(out, *history);
  out += ",\"tick\":";
  json::append_string(out, *tick);
  out.push_back('}');
  return out;
}

// Unlike tick_text it writes the candles while it checks them, so `out` can hold half an answer
// when an error is returned. The rest is checked before the shared keys are added.
Result<std::string> chart_text(const DomValue& answer, const ReplyTiming& timing, const ChartRead& read) {
  if (Status s = check_echoes(answer, read); !s) return Error{s.error()};
  // A cursor of 0 counts as no cursor, so it takes the latest page's limit and sets no upper bound
  // on timestamps.
  const bool has_cursor = read.cursor && *read.cursor != 0;
  auto candles = answer.member("candles").items();
  if (!candles || candles->size() > (has_cursor ? kCursorPageCandles : kLatestPageCandles)) return kInvalid;
  std::string out;
  out.reserve(256 + candles->size() * 160);
  out += "{\"candles\":[";
  std::optional<std::uint64_t> last;
  for (simdjson::dom::element item : *candles) {
    // `last` is empty only before the first candle, so it also tells whether a comma is needed.
    if (last) out.push_back(',');
    auto timestamp = write_candle(DomValue(item), read.symbol, out);
    if (!timestamp) return kInvalid;
    // Timestamps must rise strictly: 100, 200, 200 fails on the third candle.
    if (last && *timestamp <= *last) return kInvalid;
    // The cursor itself is excluded: with a cursor of 500 a candle at 499 passes and one at 500
    // does not.
    if (has_cursor && *timestamp >= *read.cursor) return kInvalid;
    last = timestamp;
  }
  out.push_back(']');
  std::string current;
  std::optional<std::uint64_t> current_at;
  if (!write_optional_candle(answer.member("currentCandle"), read.symbol, current, current_at)) return kInvalid;
  // The forming candle must be newer than the page's last one; with an empty page there is nothing
  // to compare.
  if (current_at && last && *current_at <= *last) return Error{"current_boundary_invalid"};
  std::string tick;
  if (!write_tick(answer.member("tick"), tick)) return kInvalid;
  // write_tick leaves exactly "null" when there is no tick, while a real one starts with a brace,
  // so the text itself tells which it was.
  auto status = data_status(answer.member("dataStatus"), last.has_value(), current_at.has_value(), tick != "null");
  if (!status) return kInvalid;
  auto digits = answer.member("symbolDigits").as_unsigned();
  if (!digits || *digits > 10) return kInvalid;
  auto read_time_msc = read_time(answer);
  if (!read_time_msc) return kInvalid;
  auto duration = read_duration(answer);
  if (!duration) return kInvalid;

  std::string symbol_digits;
  put_unsigned(symbol_digits, *digits);
  write_context(read, out);
  // The addresses are those of locals that live until the call returns; `status` was checked
  // above, so dereferencing it is valid.
  write_shared(read, Frame{&current, &tick, *duration, *read_time_msc}, out, &*status, &symbol_digits, timing);
  return out;
}

// The general road: the answer object, shaped and written.
template <class Shape>
Result<std::string> general(const ReplyText& reply, Shape shape) {
  // Gives the shape function a full Json tree and passes its error on unchanged.
  Json answer = answer_object(reply);
  auto shaped = shape(answer);
  if (!shaped) return Error{shaped.error()};
  return json::dump(*shaped);
}

template <class Text, class Shape>
Result<std::string> answer_text(const ReplyText& reply, Text text, Shape shape) {
  // Read already by the worker's check: the same value as reading the line here would give.
  if (reply.root) return text(*reply.root, reply.timing);
  // Declared here so that it outlives `root`, which points into the parsed document; document_for
  // may place that document in it.
  std::optional<json::Document> large;
  auto root = json::document_for(reply.line.size(), large).read(reply.line);
  // A line that fails here is parsed again by the general road, whose builder then decides on the
  // answer or the error.
  if (!root) return general(reply, shape);
  return text(*root, reply.timing);
}

}  // namespace

Json answer_object(const ReplyText& reply) {
  auto value = json::parse(reply.line);
  // A line that does not parse becomes a null value and not an error, which leaves the refusal to
  // the caller.
  Json answer = value ? std::move(*value) : Json();
  // Comes before the timing is set, so the host's timing is not stripped and replaces any "timing"
  // the line carried.
  strip_envelope_fields(answer);
  if (answer.is_object()) answer["timing"] = timing_json(reply.timing);
  return answer;
}

// Both roads have to hold to the same rules, so a change in tick_text needs its match in
// tick_answer.
Result<std::string> tick_answer_text(const ReplyText& reply, const ChartRead& read) {
  return answer_text(
      reply, [&](const DomValue& answer, const ReplyTiming& timing) { return tick_text(answer, timing, read); },
      [&](const Json& answer) { return tick_answer(answer, read); });
}

// The same pairing as for the tick, here between chart_text and chart_answer. The lambdas hold
// `read` by reference, which is enough because answer_text calls them before it returns.
Result<std::string> chart_answer_text(const ReplyText& reply, const ChartRead& read) {
  return answer_text(
      reply, [&](const DomValue& answer, const ReplyTiming& timing) { return chart_text(answer, timing, read); },
      [&](const Json& answer) { return chart_answer(answer, read); });
}

}  // namespace kv::session
