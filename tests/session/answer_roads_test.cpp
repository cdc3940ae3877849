// The tick and candle replies written straight from the reply line against the general road (the
// line read into an answer object, shaped by tick_answer or chart_answer and written): the same
// bytes or the same code on every reply, including texts only the general reader takes.
#include "session/chart/answer_text.hpp"
#include "session/chart/answers.hpp"
#include "session/read_protocol.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;

constexpr std::uint64_t kMinute = 60000;
// A whole multiple of kMinute (29453760 minutes), so candle times made by adding or taking kMinute
// fall on minute starts. The tick at kT0 + 1500 lies 1.5 seconds into the candle at kT0, and its
// time in whole seconds is 1767225601.
constexpr std::uint64_t kT0 = 1767225600000;

// Low 1.099, open and close 1.1 and high 1.101 form a valid but narrow range, so changing one
// price can break it: a high of 1.0 falls below the open. The volumes are integers here although
// the replies write them as floats, 12 as 12.0.
Json candle(std::uint64_t t) {
  return {{"timestamp", t}, {"symbol", "EURUSD"}, {"open", 1.1},      {"high", 1.101},
          {"low", 1.099},   {"close", 1.1},       {"tickVolume", 12}, {"realVolume", 0}};
}

// The read connector's tick reply with its envelope.
Json tick_line() {
  Json identity = table_context();
  // The connector's identity carries no sessionId, while the context inside ChartRead keeps it.
  // Both come from table_context(), so their other fields agree until a row changes one.
  identity.erase("sessionId");
  return {{"requestId", "r-5"},
          {"op", "tick"},
          {"connector", {{"serveMs", 0.5}}},
          {"ok", true},
          {"identity", identity},
          {"terminalPath", "/mt5/terminal64.exe"},
          {"expectedLogin", 123},
          {"expectedServer", "Broker-Demo"},
          {"source", "MT5 session read-only"},
          {"sessionGeneration", 7},
          {"symbol", "EURUSD"},
          {"timeframe", "M1"},
          {"tick", {{"bid", 1.1}, {"ask", 1.1002}, {"timeMsc", kT0 + 1500}, {"time", (kT0 + 1500) / 1000}}},
          {"currentCandle", candle(kT0)},
          {"closedCandle", candle(kT0 - kMinute)},
          {"readTimeMsc", kT0 + 1600},
          {"readDurationMs", 0.4},
          {"timing", {{"queueMs", 9}}}};
}

// Turns the tick line into a chart line: count candles ending at kT0, oldest first, and the
// forming candle one minute later. For count 3 the times are kT0 - 2 minutes, kT0 - 1 minute and
// kT0. With count 0 the loop body is not entered, so count - 1 - i does not wrap. The history
// status has to follow the page, hence it turns to empty.
Json chart_line(std::size_t count) {
  Json r = tick_line();
  r["op"] = "chart";
  r.erase("closedCandle");
  Json candles = Json::array();
  for (std::size_t i = 0; i < count; ++i) candles.push_back(candle(kT0 - (count - 1 - i) * kMinute));
  r["candles"] = candles;
  r["currentCandle"] = candle(kT0 + kMinute);
  r["dataStatus"] = {{"history", count ? "available" : "empty"}, {"currentCandle", "available"}, {"tick", "available"}};
  r["symbolDigits"] = 5;
  return r;
}

ChartRead read(std::optional<std::uint64_t> cursor = std::nullopt) {
  return {table_context(), "EURUSD", "M1", 7, cursor};
}

// A reply's text starts with a brace and a refusal with the word error, so the two cannot be
// mistaken for one another when they are compared as strings.
std::string verdict(const Result<Json>& r) {
  return r ? kv::json::dump(*r) : "error " + r.error();
}
std::string verdict(const Result<std::string>& r) {
  return r ? *r : "error " + r.error();
}

// Comparing doubles with == would not tell -0.0 from 0.0, but the written text does, so the last
// member shows whether both roads keep the sign.
const ReplyTiming kTiming{0.004, 0.5, 0.4, -0.0};

// Both roads on one line: the general road's verdict and the text road's.
std::pair<std::string, std::string> roads(const std::string& line, const ChartRead& r, bool tick) {
  Json answer = *kv::json::parse(line);
  strip_envelope_fields(answer);
  // Replaces the line's own timing, so neither the queueMs of 9 in tick_line() nor the row that
  // sets timing to 5 reaches the reply. The text road gets the same kTiming through ReplyText.
  // Without this step the roads would be given different times and could not match.
  answer["timing"] = timing_json(kTiming);
  const ReplyText reply{line, kTiming};
  if (tick) return {verdict(tick_answer(answer, r)), verdict(tick_answer_text(reply, r))};
  return {verdict(chart_answer(answer, r)), verdict(chart_answer_text(reply, r))};
}

struct Row {
  const char* path;
  // No value means the field is taken out, which is a different case from Json(nullptr), where the
  // key stays and holds null.
  std::optional<Json> value;
};

TEST(AnswerRoads, EveryFieldChangedGivesTheSameBytesOrCode) {
  const Row rows[] = {
      {"/tick", Json(nullptr)},
      {"/tick", std::nullopt},
      {"/tick", Json::array()},
      {"/tick/bid", Json(2)},
      {"/tick/bid", Json(0)},
      {"/tick/bid", Json(-1.5)},
      {"/tick/ask", Json(3)},
      {"/tick/ask", Json(1.0)},
      {"/tick/ask", std::nullopt},
      {"/tick/ask", Json("1.2")},
      {"/tick/time", Json(nullptr)},
      {"/tick/time", std::nullopt},
      {"/tick/time", Json(static_cast<double>((kT0 + 1500) / 1000))},
      {"/tick/time", Json((kT0 + 1500) / 1000 + 1)},
      {"/tick/timeMsc", Json(0)},
      {"/tick/timeMsc", Json(-5)},
      {"/tick/extra", Json::object()},
      {"/currentCandle", Json(nullptr)},
      {"/currentCandle", std::nullopt},
      {"/currentCandle/timestamp", Json(kT0 - kMinute)},
      {"/currentCandle/realVolume", Json(nullptr)},
      {"/currentCandle/realVolume", std::nullopt},
      {"/currentCandle/tickVolume", Json(-1)},
      {"/currentCandle/tickVolume", Json(2.5)},
      {"/currentCandle/high", Json(1.0)},
      {"/currentCandle/open", Json(1)},
      {"/closedCandle", Json(nullptr)},
      {"/closedCandle/extra", Json(1)},
      {"/closedCandle/symbol", Json("GBPUSD")},
      {"/identity", std::nullopt},
      {"/identity", Json("x")},
      {"/identity/login", Json(123.0)},
      {"/identity/login", Json(-123)},
      {"/identity/demo", Json(false)},
      {"/identity/connectionStatus", Json("disconnected")},
      {"/identity/extra", Json(1)},
      {"/terminalPath", Json("/MT5/terminal64.exe")},
      {"/expectedLogin", Json("123")},
      {"/expectedServer", std::nullopt},
      {"/source", Json("MT5 session")},
      {"/sessionGeneration", Json(7.0)},
      {"/sessionGeneration", Json(8)},
      {"/symbol", Json("eurusd")},
      {"/timeframe", Json("H1")},
      {"/readTimeMsc", Json(0)},
      {"/readTimeMsc", Json(8640000000000001ULL)},
      {"/readTimeMsc", Json(1.5)},
      {"/readDurationMs", Json(20000)},
      {"/readDurationMs", Json(20000.5)},
      {"/readDurationMs", Json(-0.0)},
      {"/readDurationMs", Json(3)},
      {"/readDurationMs", std::nullopt},
      {"/timing", Json(5)},
      {"/ok", Json(false)},
  };
  // The rows hold no expected code, because the general road supplies it. A row is applied to a
  // freshly built line, so its change does not carry over to the next one.
  for (const auto& r : rows) {
    auto [general, text] = roads(kv::json::dump(with(tick_line(), r.path, r.value)), read(), true);
    EXPECT_EQ(text, general) << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
  // The general road's untouched reply, for the record.
  auto [general, text] = roads(kv::json::dump(tick_line()), read(), true);
  EXPECT_EQ(text, general);
  // Equal texts could still share a mistake, so this pins the timing to the numbers in kTiming,
  // with the minus sign on the zero and without the 9 from the line.
  EXPECT_NE(text.find(R"("timing":{"connectorMs":0.5,"mt5ReadMs":0.4,"natvMs":-0.0,"queueMs":0.004})"),
            std::string::npos);
}

TEST(AnswerRoads, CandlePagesGiveTheSameBytesOrCode) {
  const Row rows[] = {
      {"/currentCandle", Json(nullptr)},
      {"/dataStatus/tick", Json("unavailable")},
      {"/dataStatus/history", Json("empty")},
      {"/dataStatus/currentCandle", Json("empty")},
      {"/dataStatus/currentCandle", std::nullopt},
      {"/dataStatus", Json("available")},
      {"/candles", Json::object()},
      {"/candles", std::nullopt},
      {"/candles/1/timestamp", Json(kT0 - 2 * kMinute)},
      {"/candles/1/timestamp", Json(kT0 - 3 * kMinute)},
      {"/candles/2/symbol", Json("EURUSD.m")},
      {"/candles/2/close", Json(1)},
      {"/currentCandle/timestamp", Json(kT0)},
      {"/symbolDigits", Json(10)},
      {"/symbolDigits", Json(11)},
      {"/symbolDigits", Json(2.0)},
      {"/symbolDigits", std::nullopt},
      {"/tick", Json(nullptr)},
      {"/readDurationMs", Json("1")},
      {"/expectedLogin", Json(124)},
  };
  for (const auto& r : rows) {
    auto [general, text] = roads(kv::json::dump(with(chart_line(3), r.path, r.value)), read(), false);
    EXPECT_EQ(text, general) << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
  // The counts sit around the page limit of 100 that holds without a cursor or with cursor 0.
  // Cursor kT0 meets the newest candle, which stands at kT0 and has to lie before the cursor.
  // Cursor kT0 + 1 lets it through and also allows longer pages, so 101 candles pass there.
  for (std::size_t count : {0u, 1u, 100u, 101u}) {
    for (std::optional<std::uint64_t> cursor : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0),
                                                std::optional<std::uint64_t>(kT0), std::optional<std::uint64_t>(kT0 + 1)}) {
      Json line = chart_line(count);
      if (count == 0) line["dataStatus"]["history"] = "empty";
      auto [general, text] = roads(kv::json::dump(line), read(cursor), false);
      EXPECT_EQ(text, general) << count << " candles";
    }
  }
}

// Texts as a connector may print them, not as the host writes them.
TEST(AnswerRoads, RawTextsGiveTheSameBytesOrCode) {
  const std::string tick = kv::json::dump(tick_line());
  // Without its closing brace the object stays open for more members, and the appended text brings
  // the brace back. The added keys come after the first ones and so replace their values. This
  // gives repeated keys and number spellings that dump() would not print.
  const std::string body = tick.substr(0, tick.size() - 1);
  const std::string cases[] = {
      // A key that repeats keeps its last value, in the reply and in its records.
      body + R"(,"symbol":"GBPUSD","symbol":"EURUSD"})",
      body + R"(,"symbol":"EURUSD","symbol":"GBPUSD"})",
      body + R"(,"tick":{"bid":1.1,"bid":0,"timeMsc":1767225601500}})",
      body + R"(,"closedCandle":{"timestamp":1,"timestamp":1767225540000,"symbol":"EURUSD","open":1.1,"high":1.101,)"
             R"("low":1.099,"close":1.1,"tickVolume":1,"realVolume":null}})",
      body + R"(,"closedCandle":{"timestamp":1767225540000,"symbol":"EURUSD","open":1.1,"high":1.101,"low":1.099,)"
             R"("close":1.1,"tickVolume":1,"tickVolume":2,"realVolume":null}})",
      body + R"(,"identity":{"terminalPath":"/mt5/terminal64.exe","login":123,"server":"Broker-Demo",)"
             R"("company":"Broker Ltd","currency":"USD","accountEnvironment":"Demo","connectionStatus":"connected",)"
             R"("demo":false,"demo":true}})",
      // Integers the general reader takes another way: "-0" and beyond 64 bits.
      body + R"(,"readDurationMs":-0})",
      body + R"(,"tick":{"bid":1.1,"ask":-0,"timeMsc":1767225601500}})",
      body + R"(,"readTimeMsc":18446744073709551616})",
      body + R"(,"readDurationMs":1e2,"sessionGeneration":7})",
      // White space, a carriage return and escapes.
      "  " + body + R"(,"symbol":"EUR\u0055SD"} )" + "\r\n",
      body + R"(,"readDurationMs":0.1e-320})",
  };
  for (const auto& line : cases) {
    auto [general, text] = roads(line, read(), true);
    EXPECT_EQ(text, general) << line;
  }
}

TEST(AnswerRoads, TheWorkersChecksAgreeOnEveryLine) {
  const std::string tick = kv::json::dump(tick_line());
  const std::string body = tick.substr(0, tick.size() - 1);
  // The NUL byte is added through std::string(1, '\0') because a literal turned into a string
  // would end there. 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds,
  // and 1e400 is beyond the range of a double.
  const std::string lines[] = {
      tick + "\n",
      tick + "\r\n",
      "\n",
      "[1,2]\n",
      "{}",
      "not json",
      "\xEF\xBB\xBF" + tick,
      body + R"(,"requestId":5})",
      body + R"(,"requestId":"r-6","requestId":"r-5"})",
      body + R"(,"op":"chart"})",
      body + R"(,"ok":1})",
      body + R"(,"ok":false,"error":"terminal_disconnected"})",
      body + R"(,"ok":false,"error":"Not A Code"})",
      body + R"(,"ok":false})",
      body + R"(,"connector":{"serveMs":-0}})",
      body + R"(,"connector":{"serveMs":"12"},"readDurationMs":-1})",
      body + R"(,"connector":5,"readDurationMs":1e400})",
      body + R"(,"readDurationMs":18446744073709551616})",
      body + R"(,"x":")" + std::string(1, '\0') + R"("})",
  };
  for (const auto& line : lines) {
    ReplyLine general = check_reply_line(line, kTickReplyLimit, "tick", std::string("r-5"));
    CheckedLine text = check_reply_text(line, kTickReplyLimit, "tick", std::string("r-5"));
    EXPECT_EQ(static_cast<int>(text.kind), static_cast<int>(general.kind)) << line;
    EXPECT_EQ(text.code, general.code) << line;
    if (general.kind == ReplyLine::Kind::answer) {
      const auto q = std::chrono::microseconds(4), trip = std::chrono::microseconds(900);
      EXPECT_TRUE(kv::json::identical(read_timing(q, trip, general.reply),
                                      timing_json(reply_timing(q, trip, text.serve_ms, text.read_ms))))
          << line;
    }
  }
  // The size limit counts the line without its ending.
  EXPECT_EQ(check_reply_text(tick + "\n", tick.size(), "tick", std::string("r-5")).code, "");
  EXPECT_EQ(check_reply_text(tick + "\n", tick.size() - 1, "tick", std::string("r-5")).code,
            "connector_output_too_large");
}

}  // namespace
