/*
 * Exercises the line protocol of the read connector as plain functions, with tables of inputs and
 * no process. On the way out, the caller's parameters are overlaid with the envelope; on the way
 * back, a line is sorted into answer, refusal or fatal, its timing is worked out and the envelope
 * is stripped. Some lines break more than one rule at once, and the code they give shows the order
 * of the checks.
 */
#include "session/read_protocol.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace std::chrono_literals;
using Kind = ReplyLine::Kind;

TEST(ConnectorErrorCode, OnlyShortLowerCaseCodesPass) {
  struct Case {
    Json reply;
    // Null means that the reply's own code is expected back unchanged, which is how the longest
    // accepted code of 64 letters is written.
    const char* code;
  } cases[] = {
      {{{"error", "terminal_init_failed"}}, "terminal_init_failed"},
      {{{"error", std::string(64, 'a')}}, nullptr},
      {{{"error", std::string(65, 'a')}}, "connector_failed"},
      {{{"error", "Terminal_init"}}, "connector_failed"},
      {{{"error", "terminal-init"}}, "connector_failed"},
      {{{"error", "bad code"}}, "connector_failed"},
      {{{"error", ""}}, "connector_failed"},
      {{{"error", 5}}, "connector_failed"},
      {{{"error", "x9_"}}, "x9_"},
      {Json::object(), "connector_failed"},
      {Json::array(), "connector_failed"},
  };
  for (const auto& c : cases) {
    std::string expected = c.code ? c.code : c.reply["error"].get<std::string>();
    EXPECT_EQ(connector_error_code(c.reply), expected) << c.reply;
  }
}

TEST(CheckReplyLine, EnvelopeAndSizeChecksInOrder) {
  const std::optional<std::string> id = "r-5";
  struct Case {
    std::string line;
    std::size_t limit;
    Kind kind;
    const char* code;
  } cases[] = {
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":true}\n", 100, Kind::answer, ""},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":true}\r\n", 100, Kind::answer, ""},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":true}\r\r\n\n", 100, Kind::answer, ""},
      {"\r\n", 100, Kind::fatal, "connector_json_invalid"},
      {"loading...\n", 100, Kind::fatal, "connector_json_invalid"},
      {"[1]\n", 100, Kind::fatal, "connector_response_invalid"},
      {"{\"requestId\":5,\"op\":\"tick\",\"ok\":true}\n", 100, Kind::fatal, "connector_failed"},
      {"{\"op\":\"tick\",\"ok\":true}\n", 100, Kind::fatal, "connector_failed"},
      {"{\"requestId\":\"r-5\",\"op\":\"chart\",\"ok\":true}\n", 100, Kind::fatal, "connector_failed"},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":false,\"error\":\"no_symbol\"}\n", 100, Kind::refusal,
       "no_symbol"},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":1}\n", 100, Kind::refusal, "connector_failed"},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\"}\n", 100, Kind::refusal, "connector_failed"},
      // The size is checked before the JSON, on the line without its ending.
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":true}\n", 41, Kind::answer, ""},
      {"{\"requestId\":\"r-5\",\"op\":\"tick\",\"ok\":true}\n", 40, Kind::fatal, "connector_output_too_large"},
      {"not json at all\n", 5, Kind::fatal, "connector_output_too_large"},
  };
  // The shortest valid line has 41 characters without its ending, so a limit of 41 passes and 40
  // fails. A foreign id or op is fatal, as the line may answer another request, while an "ok" that
  // isn't the boolean true, such as 1, is just a refusal.
  for (const auto& c : cases) {
    ReplyLine r = check_reply_line(c.line, c.limit, "tick", id);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.code, c.code) << c.line;
  }
}

TEST(CheckReplyLine, TheReadyLineCarriesANullRequestId) {
  // An absent expected id stands for a JSON null, and the key itself must be there: a ready line
  // without requestId fails like one with a real id.
  auto check = [](const char* line) { return check_reply_line(line, kReadyLineLimit, "ready", std::nullopt); };
  EXPECT_EQ(check("{\"requestId\":null,\"op\":\"ready\",\"ok\":true,\"v\":1}\n").kind, Kind::answer);
  EXPECT_EQ(check("{\"op\":\"ready\",\"ok\":true}\n").code, "connector_failed");
  EXPECT_EQ(check("{\"requestId\":\"r-1\",\"op\":\"ready\",\"ok\":true}\n").code, "connector_failed");
  ReplyLine refused = check("{\"requestId\":null,\"op\":\"ready\",\"ok\":false,\"error\":\"mt5_package_missing\"}\n");
  EXPECT_EQ(refused.kind, Kind::refusal);
  EXPECT_EQ(refused.code, "mt5_package_missing");
}

TEST(ReadTiming, ConnectorAndTerminalTimesAreTakenOnlyWhenUsable) {
  struct Case {
    Json serve;  // null: no connector object
    Json read;   // null: no readDurationMs
    Json connector_ms;
    Json mt5_read_ms;
    // The total less the connector's time, not below zero: 20 - 12.5 = 7.5, and 20 - 30 gives 0.
    // The 4 ms in the queue and the terminal's read time aren't taken off, and an unusable
    // connector time leaves the full 20.
    double natv_ms;
  } cases[] = {
      {12.5, 3, 12.5, 3.0, 7.5},        {30, nullptr, 30.0, nullptr, 0},      {"12", nullptr, nullptr, nullptr, 20},
      {-1, -0.5, nullptr, nullptr, 20}, {nullptr, "3", nullptr, nullptr, 20}, {0, 0, 0.0, 0.0, 20},
  };
  for (const auto& c : cases) {
    Json reply = {{"requestId", "r-1"}, {"op", "tick"}, {"ok", true}};
    if (!c.serve.is_null()) reply["connector"] = {{"serveMs", c.serve}};
    if (!c.read.is_null()) reply["readDurationMs"] = c.read;
    Json t = read_timing(4ms, 20ms, reply);
    EXPECT_EQ(t.size(), 4u);
    EXPECT_DOUBLE_EQ(t["queueMs"].get<double>(), 4.0);
    EXPECT_EQ(t["connectorMs"], c.connector_ms) << reply;
    EXPECT_EQ(t["mt5ReadMs"], c.mt5_read_ms) << reply;
    EXPECT_DOUBLE_EQ(t["natvMs"].get<double>(), c.natv_ms) << reply;
  }
  // A reversed clock never gives a negative time.
  EXPECT_EQ(read_timing(-5ms, -1ms, Json::object())["queueMs"].get<double>(), 0.0);
  // 1,500,250,000 ns divided by a million is 1500.25, so fractions of a millisecond are kept.
  EXPECT_DOUBLE_EQ(duration_ms(std::chrono::nanoseconds(1500250000)), 1500.25);
}

TEST(ConnectorRequest, ParametersGetTheEnvelopeOnTop) {
  // The caller's own op and requestId must be overwritten, neither kept nor refused.
  Json params = {{"symbol", "EURUSD"}, {"op", "chart"}, {"requestId", 1}};
  Json request = build_connector_request(params, "/mt5/terminal64.exe", "r-9", "tick");
  EXPECT_EQ(kv::json::dump(request),
            R"({"op":"tick","requestId":"r-9","symbol":"EURUSD","terminalPath":"/mt5/terminal64.exe"})");
  Json reply = {{"requestId", "r-9"}, {"op", "tick"}, {"connector", Json::object()}, {"ok", true}, {"tick", 1}};
  // "ok" stays, since only requestId, op and connector are taken off as envelope.
  strip_envelope_fields(reply);
  EXPECT_EQ(reply, (Json{{"ok", true}, {"tick", 1}}));
}

TEST(RequestIds, GrowByOne) {
  std::string a = next_request_id();
  std::string b = next_request_id();
  ASSERT_EQ(a.rfind("r-", 0), 0u);
  // Holds only while nothing else in the process draws an id between the two calls.
  EXPECT_EQ(std::stoull(b.substr(2)), std::stoull(a.substr(2)) + 1);
  for (const char* op : {"tick", "chart", "symbols", "account", "ping"}) EXPECT_TRUE(is_read_op(op));
  for (const char* op : {"shutdown", "ready", "Tick", ""}) EXPECT_FALSE(is_read_op(op));
}

}  // namespace
