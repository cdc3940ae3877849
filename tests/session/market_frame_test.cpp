/*
 * Follows a market data read from user input to the answer handed on. Chart input is validated
 * first, then an account context is turned into a connector invocation (script, text arguments,
 * output limit), and that invocation is parsed back into an operation with typed parameters. The
 * last tests feed symbol list replies to the answer check, which compares them with the same
 * context before passing them on. Most tables start from one valid value and change a single place
 * by JSON pointer, so a failing row points at one rule.
 */
#include "session/chart/read_frame.hpp"
#include "session/watchlist/symbols.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using Ptr = Json::json_pointer;

// Each limit is tested on both sides: 256 characters pass and 257 fail, generation runs from 1 to
// 2^53 - 1, and the cursor from 0 to 8640000000000000. Symbol and timeframe share one code and are
// judged before the generation, so a blank symbol with generation 0 reports chart_input_invalid.
// Timeframes are case-sensitive and must be known names, so m1, M7 and 1H all fail.
TEST(ChartInput, ChecksInOrder) {
  struct Case {
    std::string symbol;
    std::string timeframe;
    std::uint64_t generation;
    std::optional<std::uint64_t> cursor;
    const char* code;
  } cases[] = {
      {"EURUSD", "M1", 1, std::nullopt, "ok"},
      {std::string(256, 'S'), "MN1", 9007199254740991ULL, 8640000000000000ULL, "ok"},
      {"EURUSD", "M12", 1, 0, "ok"},
      {std::string(257, 'S'), "M1", 1, std::nullopt, "chart_input_invalid"},
      {"   ", "M1", 1, std::nullopt, "chart_input_invalid"},
      {"", "M1", 1, std::nullopt, "chart_input_invalid"},
      {"EUR\tUSD", "M1", 1, std::nullopt, "chart_input_invalid"},
      {"EUR\u0085USD", "M1", 1, std::nullopt, "chart_input_invalid"},
      {"EURUSD", "m1", 1, std::nullopt, "chart_input_invalid"},
      {"EURUSD", "M7", 1, std::nullopt, "chart_input_invalid"},
      {"EURUSD", "1H", 1, std::nullopt, "chart_input_invalid"},
      {"  ", "M1", 0, std::nullopt, "chart_input_invalid"},  // the first check wins
      {"EURUSD", "M1", 0, std::nullopt, "session_generation_invalid"},
      {"EURUSD", "M1", 9007199254740992ULL, std::nullopt, "session_generation_invalid"},
      {"EURUSD", "M1", 1, 8640000000000001ULL, "history_cursor_invalid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code(validate_chart_input(c.symbol, c.timeframe, c.generation, c.cursor)), c.code)
        << c.symbol.substr(0, 20) << " " << c.timeframe << " " << c.generation;
  }
}

// The arguments are positional text, so building and parsing must agree on their order. The test
// runs both directions on the same invocation to catch one side changing alone.
TEST(ChartInvocation, TranslatedIntoReadRequests) {
  auto tick = tick_invocation(table_context(), "EURUSD", "M1", 7);
  ASSERT_TRUE(tick.ok());
  EXPECT_EQ(tick->script, "mt5/chart_connector.py");
  EXPECT_EQ(tick->args,
            (std::vector<std::string>{"/mt5/terminal64.exe", "123", "Broker-Demo", "EURUSD", "M1", "7", "tick"}));
  EXPECT_EQ(tick->output_limit, 8388608u);
  auto request = read_request_from_invocation(*tick);
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->op, "tick");
  // Login and generation went out as the strings "123" and "7" and must come back as JSON numbers.
  // The trailing "tick" only selects the operation and does not appear among the parameters.
  EXPECT_EQ(
      request->params,
      Json({{"login", 123}, {"server", "Broker-Demo"}, {"symbol", "EURUSD"}, {"timeframe", "M1"}, {"generation", 7}}));

  struct Case {
    std::optional<std::uint64_t> cursor;
    std::size_t args;
    std::uint64_t before;
  } cursors[] = {{std::nullopt, 6, 0}, {0, 7, 0}, {8640000000000000ULL, 7, 8640000000000000ULL}};
  // Without a cursor there are six arguments, and with one there are seven. A missing cursor and a
  // cursor of 0 both end as before = 0, so after parsing they mean the same request.
  for (const auto& c : cursors) {
    auto chart = chart_invocation(table_context(), "EURUSD", "H1", 7, c.cursor);
    ASSERT_TRUE(chart.ok());
    EXPECT_EQ(chart->args.size(), c.args);
    auto r = read_request_from_invocation(*chart);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->op, "chart");
    EXPECT_EQ(r->params["before"], c.before);
    EXPECT_EQ(r->params["timeframe"], "H1");
  }

  auto symbols = symbols_invocation(table_context());
  ASSERT_TRUE(symbols.ok());
  EXPECT_EQ(symbols->script, "mt5/watchlist_connector.py");
  EXPECT_EQ(symbols->output_limit, 33554432u);
  // The context travels as one JSON argument with its keys in alphabetical order, so the text can
  // be compared exactly. The sessionId of the context is left out.
  EXPECT_EQ(symbols->args[3],
            R"({"accountEnvironment":"Demo","company":"Broker Ltd","connectionStatus":"connected","currency":"USD",)"
            R"("demo":true,"login":123,"server":"Broker-Demo","terminalPath":"/mt5/terminal64.exe"})");
  auto list = read_request_from_invocation(*symbols);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->op, "symbols");
  EXPECT_EQ(list->params["login"], 123);
  EXPECT_EQ(list->params["expected"]["server"], "Broker-Demo");
  EXPECT_FALSE(list->params["expected"].contains("sessionId"));

  // Invocations that cannot be translated.
  const ConnectorInvocation odd[] = {
      {"mt5/other.py", {"a", "1", "s", "X", "M1", "7"}, 1},
      {"mt5/chart_connector.py", {"a", "1", "s", "X", "M1"}, 1},
      {"mt5/chart_connector.py", {"a", "x1", "s", "X", "M1", "7"}, 1},
      {"mt5/chart_connector.py", {"a", "1", "s", "X", "M1", "-7"}, 1},
      {"mt5/watchlist_connector.py", {"a", "1", "symbols", "{"}, 1},
      {"mt5/watchlist_connector.py", {"a", "1", "symbols"}, 1},
  };
  // The rows fail for an unknown script, a chart call one argument short, a login with a leading
  // letter, a negative generation, broken context JSON and an absent context argument. The printed
  // argument count helps to tell the rows apart.
  for (const auto& inv : odd) EXPECT_EQ(code(read_request_from_invocation(inv)), "request_invalid") << inv.args.size();
  // "+" leads an integer; a cursor that is not a number asks for the latest page.
  auto plus = read_request_from_invocation({"mt5/chart_connector.py", {"a", "+1", "s", "X", "M1", "+7", "later"}, 1});
  ASSERT_TRUE(plus.ok());
  EXPECT_EQ(plus->params["login"], 1);
  EXPECT_EQ(plus->params["before"], 0);
}

// The two kinds of read need different parts of the context. A null server stops chart and tick
// reads but not the symbol list, while a missing demo flag does the opposite. Login must be an
// integer for both: 0 passes, but 123.0 and "123" do not.
TEST(ChartInvocation, ContextShape) {
  struct Case {
    const char* path;
    std::optional<Json> value;
    const char* chart;    // chart and tick reads
    const char* symbols;  // the symbol list
  } cases[] = {
      {"/login", Json(0), "ok", "ok"},
      {"/login", Json(123.0), "account_context_invalid", "account_context_invalid"},
      {"/login", Json("123"), "account_context_invalid", "account_context_invalid"},
      {"/terminalPath", Json(5), "account_context_invalid", "account_context_invalid"},
      {"/server", Json(nullptr), "account_context_invalid", "ok"},
      {"/demo", std::nullopt, "ok", "account_context_invalid"},
      {"/sessionId", std::nullopt, "ok", "ok"},
  };
  for (const auto& c : cases) {
    Json ctx = with(table_context(), c.path, c.value);
    EXPECT_EQ(code(tick_invocation(ctx, "EURUSD", "M1", 1)), c.chart) << c.path;
    EXPECT_EQ(code(chart_invocation(ctx, "EURUSD", "M1", 1, 5)), c.chart) << c.path;
    EXPECT_EQ(code(symbols_invocation(ctx)), c.symbols) << c.path;
  }
  // A context that is not an object is refused with an error code instead of failing on key
  // access.
  EXPECT_EQ(code(tick_invocation(Json::array(), "EURUSD", "M1", 1)), "account_context_invalid");
}

// A valid row that mixes integers, fractions and nulls among the numeric fields. The negative ask
// is accepted too, so the row check must not demand positive prices.
Json symbol(const char* name) {
  return {{"name", name},          {"description", "Euro vs Dollar"},
          {"visible", true},       {"selected", false},
          {"tradeMode", 4},        {"orderMode", 127},
          {"executionMode", 2},    {"fillingMode", nullptr},
          {"digits", 5},           {"point", 0.00001},
          {"tickSize", 0.00001},   {"tickValue", 1.0},
          {"tickValueProfit", 1},  {"tickValueLoss", nullptr},
          {"volumeMin", 0.01},     {"volumeMax", 500},
          {"volumeStep", 0.01},    {"bid", 1.1},
          {"ask", -1.1},           {"tickTime", 1767225600},
          {"status", "available"}, {"path", "Forex\\EURUSD"}};
}

// The identity is the expected context without sessionId, plus supportedTimeframes and a balance.
// Since this reply is accepted, extra identity fields do not count as a mismatch. Rows alternate
// between two symbols, so larger lists repeat names, and the check has to let duplicates through.
Json symbols_reply(std::size_t count = 2) {
  Json identity = table_context();
  identity.erase("sessionId");
  identity["supportedTimeframes"] = {"M1", "M5", "H1", "MN1"};
  identity["balance"] = 1000.0;
  const Json eur = symbol("EURUSD"), gbp = symbol("GBPUSD");
  Json list = Json::array();
  // Reserving on the underlying array avoids repeated reallocation when the list has 50001 rows.
  list.get_ref<Json::array_t&>().reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(i % 2 ? gbp : eur);
  return {{"ok", true}, {"identity", identity}, {"symbols", list}, {"readTimeMsc", 1767225600000}, {"timing", nullptr}};
}

TEST(SymbolsAnswer, HandsTheListOnUnchanged) {
  Json answer = symbols_reply();
  // The copies are taken before the call, so the comparison still has the original values if the
  // answer's contents are moved into the reply.
  const Json list = answer["symbols"];
  const Json identity = answer["identity"];
  auto reply = symbols_answer(answer, table_context());
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The exact size catches a field that is added to or dropped from the reply without the tests
  // noticing.
  EXPECT_EQ(reply->size(), 6u);
  // Ordinary JSON equality treats 1 and 1.0 as equal, so it could not show that the numbers were
  // handed on unchanged.
  EXPECT_TRUE(kv::json::strict_equal((*reply)["symbols"], list));
  EXPECT_TRUE(kv::json::strict_equal((*reply)["identity"], identity));
  EXPECT_EQ((*reply)["context"], table_context());
  EXPECT_EQ((*reply)["readTimeMsc"], 1767225600000);
  // The reply says that trading is not allowed although the connector's answer contains no such
  // field.
  EXPECT_EQ((*reply)["tradingAllowed"], false);

  // One list for both bounds: a refused answer is left as it was.
  Json many = symbols_reply(50001);
  // 50001 rows are one too many. Removing the last row leaves 50000, which is accepted.
  EXPECT_EQ(code(symbols_answer(many, table_context())), "watchlist_invalid");
  many["symbols"].erase(many["symbols"].size() - 1);
  EXPECT_TRUE(symbols_answer(many, table_context()).ok());
}

// Null and absent are different: a null tickTime passes, while a missing one is refused. Integers
// must be JSON integers, so digits 5.0 fails although -1 passes, and 9223372036854775808 fails
// because it does not fit a signed 64-bit value. Faults are reported in three groups: timeframes,
// account identity, then the list and its read time.
TEST(SymbolsAnswer, OneBadFieldPerRow) {
  struct Row {
    const char* path;
    std::optional<Json> value;
    const char* code;
  } rows[] = {
      {"/identity/supportedTimeframes", Json::array(), "ok"},
      {"/symbols", Json::array(), "ok"},
      {"/symbols/0/status", Json("market_closed"), "ok"},
      {"/symbols/0/digits", Json(-1), "ok"},
      {"/symbols/0/digits", Json(nullptr), "ok"},
      {"/symbols/0/description", Json(""), "ok"},
      {"/symbols/0/description", Json(std::string(4096, 'd')), "ok"},
      {"/symbols/0/tickTime", Json(nullptr), "ok"},
      {"/symbols/0/name", Json(std::string(256, 'n')), "ok"},
      {"/readTimeMsc", Json(9007199254740991ULL), "ok"},
      {"/identity/supportedTimeframes", std::nullopt, "timeframe_capability_missing"},
      {"/identity/supportedTimeframes", Json("M1"), "timeframe_capability_missing"},
      {"/identity", Json::array(), "timeframe_capability_missing"},
      {"/identity/supportedTimeframes", Json({"M1", "m5"}), "timeframe_capability_invalid"},
      {"/identity/supportedTimeframes", Json({"M1", 5}), "timeframe_capability_invalid"},
      {"/identity/login", Json(124), "account_identity_mismatch"},
      {"/identity/login", Json(123.0), "account_identity_mismatch"},
      {"/identity/connectionStatus", Json("connecting"), "account_identity_mismatch"},
      {"/identity/company", std::nullopt, "account_identity_mismatch"},
      {"/symbols", Json::object(), "watchlist_invalid"},
      {"/symbols", std::nullopt, "watchlist_invalid"},
      {"/symbols/0/status", Json("closed"), "watchlist_invalid"},
      {"/symbols/0/digits", Json(5.0), "watchlist_invalid"},
      {"/symbols/0/digits", Json(9223372036854775808ULL), "watchlist_invalid"},
      {"/symbols/0/description", Json(std::string(4097, 'd')), "watchlist_invalid"},
      {"/symbols/0/tickTime", std::nullopt, "watchlist_invalid"},
      {"/symbols/0/tickTime", Json(0), "watchlist_invalid"},
      {"/symbols/0/tickTime", Json(9007199254740992ULL), "watchlist_invalid"},
      {"/symbols/1/name", Json(" "), "watchlist_invalid"},
      {"/symbols/1/name", Json(std::string(257, 'n')), "watchlist_invalid"},
      {"/symbols/1/name", Json("EUR\nUSD"), "watchlist_invalid"},
      {"/symbols/1/visible", Json(1), "watchlist_invalid"},
      {"/symbols/1/ask", Json("1.1"), "watchlist_invalid"},
      {"/symbols/1/volumeStep", std::nullopt, "watchlist_invalid"},
      {"/symbols/1", Json("EURUSD"), "watchlist_invalid"},
      {"/readTimeMsc", Json(9007199254740992ULL), "watchlist_invalid"},
      {"/readTimeMsc", Json(0), "watchlist_invalid"},
  };
  // Every row starts from a fresh reply, so changes do not add up. The rows naming symbols/1 show
  // that checking does not stop after the first symbol.
  for (const auto& r : rows) {
    Json answer = with(symbols_reply(), r.path, r.value);
    EXPECT_EQ(code(symbols_answer(answer, table_context())), r.code)
        << r.path << " = " << (r.value ? r.value->dump() : "-");
  }
  // The capability is checked before the identity.
  Json both = with(with(symbols_reply(), "/identity/supportedTimeframes", Json({"m5"})), "/identity/login", Json(9));
  // Both parts are wrong here, so the code shows which check ran first.
  EXPECT_EQ(code(symbols_answer(both, table_context())), "timeframe_capability_invalid");
}

}  // namespace
