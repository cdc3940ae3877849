#include "session/chart/answers.hpp"
#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using Ptr = Json::json_pointer;

Json candle(std::uint64_t t) {
  return {{"timestamp", t}, {"symbol", "EURUSD"}, {"open", 1.1},      {"high", 1.101},
          {"low", 1.099},   {"close", 1.1},       {"tickVolume", 12}, {"realVolume", 0}};
}

constexpr std::uint64_t kMinute = 60000;
constexpr std::uint64_t kT0 = 1767225600000;

// The read connector's answer as the registry hands it back.
Json tick_reply() {
  Json identity = table_context();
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

ChartRead read(std::optional<std::uint64_t> cursor = std::nullopt) {
  return {table_context(), "EURUSD", "M1", 7, cursor};
}

struct Row {
  const char* path;
  std::optional<Json> value;
  const char* code;
};

TEST(TickAnswer, TheFourteenKeysWithFloatsForPricesAndVolumes) {
  auto reply = tick_answer(tick_reply(), read());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->size(), 14u);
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
  integral["tick"] = {{"bid", 2}, {"ask", 3}, {"timeMsc", 5000}};
  integral["readDurationMs"] = 3;
  auto shaped = tick_answer(integral, read());
  ASSERT_TRUE(shaped.ok()) << shaped.error();
  EXPECT_EQ(kv::json::dump((*shaped)["tick"]), R"({"ask":3,"bid":2.0,"time":null,"timeMsc":5000})");
  EXPECT_EQ(kv::json::dump((*shaped)["readDurationMs"]), "3.0");
}

TEST(TickAnswer, OneBadFieldPerRow) {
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
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE((*reply)["tick"].is_null() && (*reply)["currentCandle"].is_null() && (*reply)["closedCandle"].is_null());
}

TEST(ChartRecords, Ticks) {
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
      EXPECT_TRUE(kv::json::strict_equal(*tick, Json::parse(c.result))) << c.tick << " -> " << *tick;
    } else {
      EXPECT_FALSE(tick.ok()) << c.tick;
    }
  }
  auto absent = parse_tick(nullptr);
  ASSERT_TRUE(absent.ok());
  EXPECT_TRUE(absent->is_null());
}

TEST(ChartRecords, Candles) {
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
  auto parsed = parse_candle(flat, "X");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(
      kv::json::dump(parsed->candle),
      R"({"close":0.0,"high":0.0,"low":0.0,"open":0.0,"realVolume":null,"symbol":"X","tickVolume":null,"timestamp":1})");
  EXPECT_EQ(parsed->timestamp, 1u);
}

TEST(ChartRecords, ReadTiming) {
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
  EXPECT_EQ((*reply)["candles"][2]["timestamp"], kT0);
  EXPECT_EQ(kv::json::dump((*reply)["candles"][0]["tickVolume"]), "12.0");
  EXPECT_EQ((*reply)["dataStatus"],
            Json({{"history", "available"}, {"currentCandle", "available"}, {"tick", "available"}}));
  EXPECT_EQ((*reply)["symbolDigits"], 5);
  EXPECT_FALSE(reply->contains("closedCandle"));
  EXPECT_FALSE(reply->contains("identity"));
}

TEST(ChartAnswer, OneBadFieldPerRow) {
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

}  // namespace
