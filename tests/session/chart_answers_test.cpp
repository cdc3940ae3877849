/*
 * Checks how a connector's tick and chart answers become the command's reply: which keys come out,
 * how numbers are written and which code a bad field gives. Builders make one good answer, table
 * rows change a field of a fresh copy, and the result goes through tick_answer or chart_answer;
 * the parsers of single records are also called directly. The last tests send whole reply lines
 * down two roads, one through a parsed object and one straight from the text, and compare the
 * bytes. The object road needs its envelope stripped and its timing set before the answer is
 * shaped.
 */
#include "session/chart/answer_text.hpp"
#include "session/chart/answers.hpp"
#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"
#include "session/read_protocol.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using Ptr = Json::json_pointer;

// The prices keep low <= open and close <= high with a gap of 0.001 on either side, which the
// candle rows below close or cross. Both volumes are integers, so 12.0 and 0.0 in a reply show
// that the shaping turned them into floats.
Json candle(std::uint64_t t) {
  return {{"timestamp", t}, {"symbol", "EURUSD"}, {"open", 1.1},      {"high", 1.101},
          {"low", 1.099},   {"close", 1.1},       {"tickVolume", 12}, {"realVolume", 0}};
}

constexpr std::uint64_t kMinute = 60000;
constexpr std::uint64_t kT0 = 1767225600000;

// The read connector's answer as the registry hands it back.
Json tick_reply() {
  Json identity = table_context();
  // The answer's identity has no sessionId, yet the reply's context is expected to equal the whole
  // of table_context(). The context therefore has to come from the ChartRead and not from the
  // connector's identity, which is merely compared with it.
  identity.erase("sessionId");
  identity["supportedTimeframes"] = {"M1", "H1"};
  return {
      {"ok", true},
      {"identity", identity},
      {"terminalPath", "/mt5/terminal64.exe"},
      {"expectedLogin", 123},
      {"expectedServer", "Broker-Demo"},
      {"source", "MT5 session read-only"},
      {"sessionGeneration", 7},
      {"symbol", "EURUSD"},
      {"timeframe", "M1"},
      {"tick", {{"bid", 1.1}, {"ask", 1.1002}, {"timeMsc", kT0 + 1500}, {"time", (kT0 + 1500) / 1000}, {"last", 0}}},
      {"currentCandle", candle(kT0)},
      {"closedCandle", candle(kT0 - kMinute)},
      {"readTimeMsc", kT0 + 1600},
      {"readDurationMs", 0.4},
      {"timing", {{"queueMs", 0.01}, {"connectorMs", 0.5}, {"mt5ReadMs", 0.4}, {"natvMs", 0.1}}}};
}

// Builds a page of count candles, oldest first, whose newest one stands at last, and puts the
// forming candle one minute after it. For count 3 and last kT0 the page holds kT0 - 2 minutes, kT0
// - 1 minute and kT0, and the forming candle is at kT0 + 1 minute. The closed candle is taken out
// because a chart answer carries the page in its place.
Json chart_reply(std::size_t count, std::uint64_t last) {
  Json r = tick_reply();
  r.erase("closedCandle");
  Json candles = Json::array();
  for (std::size_t i = 0; i < count; ++i) candles.push_back(candle(last - (count - 1 - i) * kMinute));
  r["candles"] = candles;
  r["currentCandle"] = candle(last + kMinute);
  r["dataStatus"] = {{"history", count ? "available" : "empty"}, {"currentCandle", "available"}, {"tick", "available"}};
  r["symbolDigits"] = 5;
  return r;
}

// The symbol, timeframe and generation 7 repeat those in tick_reply(). Change them in both places
// together, or the rows that expect "ok" end in chart_context_mismatch.
ChartRead read(std::optional<std::uint64_t> cursor = std::nullopt) {
  return {table_context(), "EURUSD", "M1", 7, cursor};
}

struct Row {
  const char* path;
  std::optional<Json> value;
  // "ok" for an accepted answer, otherwise the expected error code. The AnswerRoads rows leave it
  // out, which makes it a null pointer, so their loops must not read it.
  const char* code;
};

TEST(TickAnswer, TheFourteenKeysWithFloatsForPricesAndVolumes) {
  auto reply = tick_answer(tick_reply(), read());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->size(), 14u);
  // The whole text is compared, so key order and number form count as well as values. The keys
  // come in alphabetical order, the volumes 12 and 0 become 12.0 and 0.0, and timestamps stay
  // integers. The tick's extra "last" is dropped, as are identity, terminalPath and expectedLogin,
  // while context and tradingAllowed are added.
  EXPECT_EQ(kv::json::dump(*reply),
            R"({"closedCandle":{"close":1.1,"high":1.101,"low":1.099,"open":1.1,"realVolume":0.0,"symbol":"EURUSD",)"
            R"("tickVolume":12.0,"timestamp":1767225540000},"context":)" +
                kv::json::dump(table_context()) +
                R"(,"currentCandle":{"close":1.1,"high":1.101,"low":1.099,"open":1.1,"realVolume":0.0,)"
                R"("symbol":"EURUSD","tickVolume":12.0,"timestamp":1767225600000},"expectedServer":"Broker-Demo",)"
                R"("ok":true,"readDurationMs":0.4,"readTimeMsc":1767225601600,"sessionGeneration":7,)"
                R"("source":"MT5 session read-only","symbol":"EURUSD","tick":{"ask":1.1002,"bid":1.1,)"
                R"("time":1767225601,"timeMsc":1767225601500},"timeframe":"M1","timing":{"connectorMs":0.5,)"
                R"("mt5ReadMs":0.4,"natvMs":0.1,"queueMs":0.01},"tradingAllowed":false})");
  // Integral prices come out as floats; the ask and a duration written as an integer too.
  Json integral = tick_reply();
  // Bid 2 comes out as 2.0 and duration 3 as 3.0, but ask 3 keeps its integer form, and the
  // missing time becomes null. A timeMsc of 5000 lies far before the candles at kT0 and still
  // passes, so the tick's time is not tied to theirs.
  integral["tick"] = {{"bid", 2}, {"ask", 3}, {"timeMsc", 5000}};
  integral["readDurationMs"] = 3;
  auto shaped = tick_answer(integral, read());
  ASSERT_TRUE(shaped.ok()) << shaped.error();
  EXPECT_EQ(kv::json::dump((*shaped)["tick"]), R"({"ask":3,"bid":2.0,"time":null,"timeMsc":5000})");
  EXPECT_EQ(kv::json::dump((*shaped)["readDurationMs"]), "3.0");
}

TEST(TickAnswer, OneBadFieldPerRow) {
  // A row breaks one field, so the table fixes the code for that field but not which code wins
  // when several are bad. The tick's time must be timeMsc / 1000 in whole seconds: 1767225601500
  // gives 1767225601, and one more is refused. Moving the forming candle to kT0 - 1 minute puts it
  // on the closed one, which has its own code. A duration of 20000 is the last accepted, and 7.0
  // does not count as generation 7.
  const Row rows[] = {
      {"/tick", Json(nullptr), "ok"},
      {"/currentCandle", std::nullopt, "ok"},
      {"/timing", Json(nullptr), "ok"},
      {"/readDurationMs", Json(20000), "ok"},
      {"/readDurationMs", Json(-0.0), "ok"},
      {"/identity", std::nullopt, "account_identity_mismatch"},
      {"/identity/login", Json(123.0), "account_identity_mismatch"},
      {"/identity/connectionStatus", Json("disconnected"), "account_identity_mismatch"},
      {"/identity/demo", Json(false), "account_identity_mismatch"},
      {"/terminalPath", Json("/MT5/terminal64.exe"), "account_identity_mismatch"},
      {"/expectedLogin", Json("123"), "account_identity_mismatch"},
      {"/expectedServer", std::nullopt, "account_identity_mismatch"},
      {"/source", Json("MT5 session"), "chart_context_mismatch"},
      {"/sessionGeneration", Json(7.0), "chart_context_mismatch"},
      {"/sessionGeneration", Json(8), "chart_context_mismatch"},
      {"/symbol", Json("eurusd"), "chart_context_mismatch"},
      {"/timeframe", Json("H1"), "chart_context_mismatch"},
      {"/tick/bid", Json(0), "chart_answer_invalid"},
      {"/tick/time", Json((kT0 + 1500) / 1000 + 1), "chart_answer_invalid"},
      {"/currentCandle/timestamp", Json(kT0 - kMinute), "current_boundary_invalid"},
      {"/closedCandle/extra", Json(1), "chart_answer_invalid"},
      {"/closedCandle/symbol", Json("GBPUSD"), "chart_answer_invalid"},
      {"/readTimeMsc", Json(0), "chart_answer_invalid"},
      {"/readTimeMsc", Json(8640000000000001ULL), "chart_answer_invalid"},
      {"/readTimeMsc", Json(1.5), "chart_answer_invalid"},
      {"/readDurationMs", Json(20000.5), "chart_answer_invalid"},
      {"/readDurationMs", std::nullopt, "chart_answer_invalid"},
      {"/timing/connectorMs", std::nullopt, "chart_answer_invalid"},
      {"/timing/queueMs", Json(-3), "chart_answer_invalid"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(code(tick_answer(with(tick_reply(), r.path, r.value), read())), r.code)
        << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
  // A closed candle without a forming one is accepted; all three records may be null.
  Json nulls = tick_reply();
  nulls["tick"] = nulls["currentCandle"] = nulls["closedCandle"] = nullptr;
  auto reply = tick_answer(nulls, read());
  // ASSERT leaves the test here on a refusal, before the next line dereferences a reply that is
  // not there.
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE((*reply)["tick"].is_null() && (*reply)["currentCandle"].is_null() && (*reply)["closedCandle"].is_null());
}

TEST(ChartRecords, Ticks) {
  // Traces of the rules: 1700000000999 / 1000 drops the rest and gives 1700000000, so that time
  // passes, while 1700000001 and the float 1700000000.0 do not. An ask equal to the bid is
  // accepted and 1.4 under a bid of 1.5 is not. A missing ask or time comes out as null, and an
  // unknown key such as volume is dropped. timeMsc runs from 1 to 8640000000000000.
  struct Case {
    const char* tick;
    const char* result;  // the tick handed on, or nullptr when refused
  } cases[] = {
      {"null", "null"},
      {R"({"bid":1.5,"timeMsc":1700000000999,"time":1700000000})",
       R"({"ask":null,"bid":1.5,"time":1700000000,"timeMsc":1700000000999})"},
      {R"({"bid":1.5,"ask":1.5,"timeMsc":1,"volume":3})", R"({"ask":1.5,"bid":1.5,"time":null,"timeMsc":1})"},
      {R"({"bid":1.5,"ask":null,"timeMsc":8640000000000000})",
       R"({"ask":null,"bid":1.5,"time":null,"timeMsc":8640000000000000})"},
      {R"({"bid":1.5,"timeMsc":1700000000999,"time":1700000001})", nullptr},
      {R"({"bid":1.5,"timeMsc":1700000000999,"time":1700000000.0})", nullptr},
      {R"({"bid":0,"timeMsc":1})", nullptr},
      {R"({"bid":-1,"timeMsc":1})", nullptr},
      {R"({"bid":"1.5","timeMsc":1})", nullptr},
      {R"({"bid":1.5,"ask":1.4,"timeMsc":1})", nullptr},
      {R"({"bid":1.5,"ask":"1.6","timeMsc":1})", nullptr},
      {R"({"bid":1.5,"timeMsc":0})", nullptr},
      {R"({"bid":1.5,"timeMsc":8640000000000001})", nullptr},
      {R"({"bid":1.5})", nullptr},
      {R"([1.5])", nullptr},
  };
  for (const auto& c : cases) {
    Json value = Json::parse(c.tick);
    auto tick = parse_tick(&value);
    if (c.result) {
      ASSERT_TRUE(tick.ok()) << c.tick;
      // The expected text is parsed before comparing, so spacing and key order in the table do not
      // matter here.
      EXPECT_TRUE(kv::json::strict_equal(*tick, Json::parse(c.result))) << c.tick << " -> " << *tick;
    } else {
      EXPECT_FALSE(tick.ok()) << c.tick;
    }
  }
  // parse_tick takes a pointer so that a missing member can be passed as nullptr. It gives the
  // same null tick as a JSON null and is not an error.
  auto absent = parse_tick(nullptr);
  ASSERT_TRUE(absent.ok());
  EXPECT_TRUE(absent->is_null());
}

TEST(ChartRecords, Candles) {
  // A high equal to open and close (1.1) is valid, and 1.0999 is already too low. Volumes may be
  // null but not missing, negative or text. The timestamp must be an integer from 1 to
  // 8640000000000000, so 1767225600000.0 fails although its value is right. Unlike a tick, a
  // candle with an unknown key is refused and not trimmed.
  struct Case {
    const char* path;
    std::optional<Json> value;
    bool valid;
  } cases[] = {
      {"/tickVolume", Json(nullptr), true},
      {"/tickVolume", Json(0), true},
      {"/open", Json(-5.0), false},  // low above open
      {"/high", Json(1.1), true},
      {"/high", Json(1.0999), false},
      {"/low", Json(1.1001), false},
      {"/tickVolume", Json(-1), false},
      {"/tickVolume", std::nullopt, false},
      {"/realVolume", Json("0"), false},
      {"/extra", Json(1), false},
      {"/symbol", Json("GBPUSD"), false},
      {"/timestamp", Json(0), false},
      {"/timestamp", Json(8640000000000001ULL), false},
      {"/timestamp", Json(8640000000000000ULL), true},
      {"/timestamp", Json(1767225600000.0), false},
      {"/close", Json(nullptr), false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_candle(with(candle(kT0), c.path, c.value), "EURUSD");
    EXPECT_EQ(parsed.ok(), c.valid) << c.path;
  }
  // Flat and zero-price candles, and both volumes null.
  Json flat = {{"timestamp", 1},        {"symbol", "X"},        {"open", 0}, {"high", 0}, {"low", 0}, {"close", 0},
               {"tickVolume", nullptr}, {"realVolume", nullptr}};
  // Timestamp 1 is not the start of a minute, so parse_candle does not check that a candle is
  // aligned to its timeframe. Zero prices pass because the prices are compared with one another
  // and not with zero.
  auto parsed = parse_candle(flat, "X");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(
      kv::json::dump(parsed->candle),
      R"({"close":0.0,"high":0.0,"low":0.0,"open":0.0,"realVolume":null,"symbol":"X","tickVolume":null,"timestamp":1})");
  EXPECT_EQ(parsed->timestamp, 1u);
}

TEST(ChartRecords, ReadTiming) {
  // A null connectorMs or mt5ReadMs is accepted, but leaving connectorMs out is not. -0.0 passes
  // as it is not below zero, -3 fails, and an unknown key is dropped, which the size of 4 below
  // confirms.
  struct Case {
    const char* timing;
    bool valid;
  } cases[] = {
      {"null", true},
      {R"({"queueMs":0,"connectorMs":null,"mt5ReadMs":null,"natvMs":1.5,"x":1})", true},
      {R"({"queueMs":-0.0,"connectorMs":1,"mt5ReadMs":2,"natvMs":3})", true},
      {R"({"queueMs":0,"mt5ReadMs":null,"natvMs":1.5})", false},
      {R"({"queueMs":-3,"connectorMs":null,"mt5ReadMs":null,"natvMs":1.5})", false},
      {R"({"queueMs":"1","connectorMs":null,"mt5ReadMs":null,"natvMs":1.5})", false},
      {R"([0,0,0,0])", false},
  };
  for (const auto& c : cases) {
    Json value = Json::parse(c.timing);
    auto timing = parse_read_timing(&value);
    EXPECT_EQ(timing.ok(), c.valid) << c.timing;
    // A null timing is valid but has no keys to count. The test for null also has to come first
    // because operator[] on a null Json would turn it into an object.
    if (timing.ok() && !value.is_null()) {
      EXPECT_EQ(timing->size(), 4u);
      EXPECT_TRUE(kv::json::strict_equal((*timing)["queueMs"], value["queueMs"]));
    }
  }
}

TEST(ChartAnswer, TheSixteenKeys) {
  auto reply = chart_answer(chart_reply(3, kT0), read());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->size(), 16u);
  EXPECT_EQ((*reply)["candles"].size(), 3u);
  // Index 2 of three holds the newest candle, so the page keeps the connector's order, oldest
  // first.
  EXPECT_EQ((*reply)["candles"][2]["timestamp"], kT0);
  EXPECT_EQ(kv::json::dump((*reply)["candles"][0]["tickVolume"]), "12.0");
  EXPECT_EQ((*reply)["dataStatus"],
            Json({{"history", "available"}, {"currentCandle", "available"}, {"tick", "available"}}));
  EXPECT_EQ((*reply)["symbolDigits"], 5);
  EXPECT_FALSE(reply->contains("closedCandle"));
  EXPECT_FALSE(reply->contains("identity"));
}

TEST(ChartAnswer, OneBadFieldPerRow) {
  // The page holds kT0 - 2 minutes, kT0 - 1 minute and kT0. Setting the middle one to the first
  // one's time makes a duplicate and setting it to kT0 - 3 minutes steps backwards; both are
  // refused, so times must rise strictly. A forming candle at kT0 meets the newest of the page and
  // gets the boundary code. symbolDigits must be an integer, and 10 is the largest accepted.
  const Row rows[] = {
      {"/currentCandle", Json(nullptr), "chart_answer_invalid"},  // dataStatus still says available
      {"/dataStatus/tick", Json("unavailable"), "chart_answer_invalid"},
      {"/dataStatus/history", Json("empty"), "chart_answer_invalid"},
      {"/dataStatus/currentCandle", std::nullopt, "chart_answer_invalid"},
      {"/dataStatus", Json("available"), "chart_answer_invalid"},
      {"/candles", Json::object(), "chart_answer_invalid"},
      {"/candles", std::nullopt, "chart_answer_invalid"},
      {"/candles/1/timestamp", Json(kT0 - 2 * kMinute), "chart_answer_invalid"},
      {"/candles/1/timestamp", Json(kT0 - 3 * kMinute), "chart_answer_invalid"},
      {"/candles/2/symbol", Json("EURUSD.m"), "chart_answer_invalid"},
      {"/currentCandle/timestamp", Json(kT0), "current_boundary_invalid"},
      {"/symbolDigits", Json(10), "ok"},
      {"/symbolDigits", Json(11), "chart_answer_invalid"},
      {"/symbolDigits", Json(2.0), "chart_answer_invalid"},
      {"/symbolDigits", std::nullopt, "chart_answer_invalid"},
      {"/readTimeMsc", Json(0), "chart_answer_invalid"},
      {"/readDurationMs", Json("1"), "chart_answer_invalid"},
      {"/timing", Json(5), "chart_answer_invalid"},
      {"/sessionGeneration", Json(7.0), "chart_context_mismatch"},
      {"/expectedLogin", Json(124), "account_identity_mismatch"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(code(chart_answer(with(chart_reply(3, kT0), r.path, r.value), read())), r.code)
        << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
}

TEST(ChartAnswer, PageLimitsAndTheCursor) {
  // The page limit depends on the cursor: 100 candles without one or with 0, and 5000 with a later
  // one such as kT0 + 1. The candles must lie strictly before a cursor other than 0, so a newest
  // candle at kT0 fails against cursor kT0 and passes against kT0 + 1. An empty page has nothing
  // to compare and passes.
  struct Case {
    std::size_t count;
    std::optional<std::uint64_t> cursor;
    std::uint64_t last;  // the newest candle
    const char* code;
  } cases[] = {
      {100, std::nullopt, kT0, "ok"},
      {101, std::nullopt, kT0, "chart_answer_invalid"},
      {101, 0, kT0, "chart_answer_invalid"},
      {100, 0, kT0, "ok"},
      {5000, kT0 + 1, kT0, "ok"},
      {5001, kT0 + 1, kT0, "chart_answer_invalid"},
      {10, kT0, kT0, "chart_answer_invalid"},  // a candle at the cursor
      {10, kT0 + 1, kT0, "ok"},
      {0, kT0, kT0, "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code(chart_answer(chart_reply(c.count, c.last), read(c.cursor))), c.code)
        << c.count << " " << (c.cursor ? std::to_string(*c.cursor) : "-");
  }
  // The forming candle is not compared with the cursor, and with an empty page any passes.
  Json empty = chart_reply(0, kT0);
  empty["currentCandle"] = candle(kT0 + 10 * kMinute);
  EXPECT_EQ(code(chart_answer(empty, read(kT0))), "ok");
}

TEST(ChartAnswer, DataStatus) {
  // The three flags tell whether the page has candles, a forming candle exists and a tick exists,
  // and the status must agree with them. Without a forming candle both "empty" and "unavailable"
  // are accepted, but a missing tick may only be "unavailable". An unknown key is dropped, leaving
  // three.
  struct Case {
    const char* status;
    bool page, forming, tick;
    bool valid;
  } cases[] = {
      {R"({"history":"empty","currentCandle":"empty","tick":"unavailable"})", false, false, false, true},
      {R"({"history":"empty","currentCandle":"unavailable","tick":"unavailable","x":1})", false, false, false, true},
      {R"({"history":"available","currentCandle":"empty","tick":"unavailable"})", false, false, false, false},
      {R"({"history":"empty","currentCandle":"empty","tick":"unavailable"})", true, false, false, false},
      {R"({"history":"empty","currentCandle":"available","tick":"unavailable"})", false, false, false, false},
      {R"({"history":"empty","currentCandle":"empty","tick":"empty"})", false, false, false, false},
      {R"({"history":"empty","currentCandle":"empty","tick":"available"})", false, false, true, true},
      {R"({"history":"empty","currentCandle":"empty"})", false, false, false, false},
  };
  for (const auto& c : cases) {
    Json value = Json::parse(c.status);
    auto status = check_data_status(&value, c.page, c.forming, c.tick);
    EXPECT_EQ(status.ok(), c.valid) << c.status;
    if (status.ok()) {
      EXPECT_EQ(status->size(), 3u);
    }
  }
}

// The two roads from a reply line to the command's reply: the general one (the line read into an
// answer object, shaped by tick_answer or chart_answer and written) and the one that writes the
// reply straight from the line. They give the same bytes or the same code on every reply,
// including texts only the general reader takes.

// The replies above as the connector prints them, with their envelope.
Json tick_line() {
  // Adds the envelope that tick_reply() lacks. roads() strips it again on the general side, while
  // the text road has to pass over it in the line.
  Json r = tick_reply();
  r["requestId"] = "r-5";
  r["op"] = "tick";
  r["connector"] = {{"serveMs", 0.5}};
  return r;
}

Json chart_line(std::size_t count) {
  Json r = chart_reply(count, kT0);
  r["requestId"] = "r-5";
  r["op"] = "chart";
  r["connector"] = {{"serveMs", 0.5}};
  return r;
}

// Dumping the shaped object gives the bytes that the text road writes directly, so one string
// comparison covers both success and failure.
std::string verdict(const Result<Json>& r) {
  return r ? kv::json::dump(*r) : "error " + r.error();
}
std::string verdict(const Result<std::string>& r) {
  return r ? *r : "error " + r.error();
}

const ReplyTiming kTiming{0.004, 0.5, 0.4, -0.0};

// Both roads on one line: the general road's verdict and the text road's.
std::pair<std::string, std::string> roads(const std::string& line, const ChartRead& r, bool tick) {
  // The parse result is dereferenced at once, so a line given to roads() must be readable JSON.
  // Unreadable lines are left to the test of check_reply_line and check_reply_text.
  Json answer = *kv::json::parse(line);
  strip_envelope_fields(answer);
  // Must come after the parse and before the shaping, since tick_answer and chart_answer check the
  // timing. It overwrites what the line carried, so the row that sets timing to 5 compares two
  // good replies and not two errors.
  answer["timing"] = timing_json(kTiming);
  const ReplyText reply{line, kTiming};
  if (tick) return {verdict(tick_answer(answer, r)), verdict(tick_answer_text(reply, r))};
  return {verdict(chart_answer(answer, r)), verdict(chart_answer_text(reply, r))};
}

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
  for (const auto& r : rows) {
    auto [general, text] = roads(kv::json::dump(with(tick_line(), r.path, r.value)), read(), true);
    EXPECT_EQ(text, general) << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
  // The general road's untouched reply, for the record.
  auto [general, text] = roads(kv::json::dump(tick_line()), read(), true);
  EXPECT_EQ(text, general);
  // Ties both roads to kTiming: the line itself says queueMs 0.01 and natvMs 0.1, and neither may
  // show up. The minus sign on the zero must survive the writing.
  EXPECT_NE(text.find(R"("timing":{"connectorMs":0.5,"mt5ReadMs":0.4,"natvMs":-0.0,"queueMs":0.004})"),
            std::string::npos);
}

TEST(AnswerRoads, CandlePagesGiveTheSameBytesOrCode) {
  // The two roads must refuse with the same code as well as agree on good pages. A close of 1 for
  // the last candle, for example, falls under its low of 1.099.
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
  // Pairs the counts around the limit of 100 with cursors that change it. With 101 candles, no
  // cursor and cursor 0 hit the limit, kT0 hits the newest candle, and kT0 + 1 accepts the page.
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
    // The timing is compared for accepted answers. One side takes it from the parsed reply, the
    // other from the serve_ms and read_ms that the text check picked up on its way, with the same
    // queue and trip times.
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
