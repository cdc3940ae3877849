// The snapshot and market reads through a stand-in read connector.
#include "session/account_reads.hpp"
#include "session/chart/market_reads.hpp"
#include "session/session_world.hpp"
#include "session/watchlist/symbols.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;

// Each test gets a fresh world and the account context taken from its store, so connector starts
// and recorded requests count from zero. The builders give replies that pass the checks; a test
// then breaks one thing to see which code comes back.
class ReadCommands : public testing::Test {
 protected:
  ReadCommands() : context_(world_.store_context()) {}

  Json identity() const {
    Json identity = world_.identity();
    identity.erase("tradingAllowed");
    identity.erase("balance");
    return identity;
  }

  // Echoes the context, page bounds and time range of the arguments, so a reply has to be built
  // from the same arguments as the read it answers. Receipt times come from the clock, since a
  // reply dated too far ahead is refused.
  Json snapshot_reply(const AccountSnapshotArgs& a) const {
    const std::int64_t now = unix_time_ms();
    Json section = {{"items", Json::array()}, {"sourceTimeMsc", nullptr}, {"receiptTimeMsc", now}};
    Json page = {{"items", Json::array()},
                 {"total", 0},
                 {"offset", a.offset},
                 {"limit", a.limit},
                 {"fromTimeSec", a.from_time_sec},
                 {"toTimeSec", a.to_time_sec},
                 {"hasMore", false},
                 {"sourceTimeMsc", nullptr},
                 {"receiptTimeMsc", now}};
    // tp is 0 while levelMoney still holds 50 for it. The read has to turn that 50 into null and
    // leave the sl amount of -100 alone.
    Json position = {{"ticket", 5},
                     {"identifier", 5},
                     {"symbol", "EURUSD"},
                     {"type", 0},
                     {"volume", 1},
                     {"price_open", 1.1},
                     {"price_current", 1.2},
                     {"sl", 1.0},
                     {"tp", 0},
                     {"profit", 100},
                     {"swap", 0},
                     {"time_msc", 1},
                     {"time_update_msc", 1},
                     {"levelMoney", {{"sl", -100}, {"tp", 50}}}};
    Json positions = section;
    positions["items"].push_back(position);
    Json reply = {
        {"ok", true},
        {"context", a.context},
        {"tradingAllowed", false},
        {"source", "MT5 account history (not internal ledger)"},
        {"receiptTimeMsc", now},
        {"account",
         {{"balance", 1000},
          {"equity", 1100},
          {"margin", 10},
          {"freeMargin", 1090},
          {"currency", "USD"},
          {"permissions",
           {{"accountTradeAllowed", "allowed"}, {"accountTradeExpert", "allowed"}, {"terminalTradeAllowed", "denied"}}},
          {"sourceTimeMsc", nullptr},
          {"receiptTimeMsc", now}}},
        {"positions", positions},
        {"activeOrders", section}};
    // The current scope has no history blocks at all; for another scope both get equal copies of
    // the same empty page.
    if (a.scope != "current") reply["orderHistory"] = reply["dealHistory"] = page;
    return reply;
  }

  // Serves as the answer for tick, chart and symbols alike. The default generation 7 matches
  // chart_read(), so passing 8 is enough to make the answer belong to another session generation.
  Json market_answer(std::uint64_t generation = 7) const {
    return {{"ok", true},
            {"identity", identity()},
            {"terminalPath", world_.terminal},
            {"expectedLogin", 123},
            {"expectedServer", "Broker-Demo"},
            {"source", "MT5 session read-only"},
            {"sessionGeneration", generation},
            {"symbol", "EURUSD"},
            {"timeframe", "M1"},
            {"tick", {{"bid", 1.1}, {"ask", 1.2}, {"timeMsc", 1767225601500}}},
            {"currentCandle", nullptr},
            {"closedCandle", nullptr},
            {"candles", Json::array()},
            {"dataStatus", {{"history", "empty"}, {"currentCandle", "unavailable"}, {"tick", "available"}}},
            {"symbolDigits", 5},
            {"readTimeMsc", 1767225601600},
            {"readDurationMs", 0.25}};
  }

  // Symbol, timeframe and generation are the ones market_answer() gives; a generation that differs
  // ends in chart_context_mismatch.
  ChartRead chart_read(std::optional<std::uint64_t> cursor = std::nullopt) const {
    return {context_, "EURUSD", "M1", 7, cursor};
  }

  // Declared before context_, because members are initialised in declaration order and context_ is
  // read from world_.
  kvtest::SessionWorld world_;
  Json context_;
};

TEST_F(ReadCommands, SnapshotRequestAndAnswer) {
  AccountSnapshotArgs a{context_, 1767000000, 1767225600, 0, 100, "full"};
  world_.answer("account", snapshot_reply(a));
  auto snapshot = read_account_snapshot(world_.services, a);
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  // The level money of a position without a take-profit level lost its tp.
  EXPECT_EQ((*snapshot)["positions"]["items"][0]["levelMoney"], Json({{"sl", -100.0}, {"tp", nullptr}}));
  EXPECT_EQ((*snapshot)["timing"].size(), 4u);
  EXPECT_FALSE(snapshot->contains("requestId"));

  auto requests = world_.requests();
  ASSERT_EQ(requests.size(), 1u);
  Json sent = requests[0];
  EXPECT_EQ(sent["op"], "account");
  EXPECT_EQ(sent["terminalPath"], world_.terminal);
  // The id changes with each request, so it is taken out before the whole object is compared. The
  // full comparison then also catches a key added to or dropped from the request.
  sent.erase("requestId");
  EXPECT_EQ(sent, Json({{"context", context_},
                        {"from", 1767000000},
                        {"to", 1767225600},
                        {"offset", 0},
                        {"limit", 100},
                        {"scope", "full"},
                        {"terminalPath", world_.terminal},
                        {"op", "account"}}));
}

TEST_F(ReadCommands, SnapshotRefusals) {
  AccountSnapshotArgs a{context_, 1767000000, 1767225600, 0, 100, "current"};
  world_.answer("account", snapshot_reply(a));
  ASSERT_TRUE(read_account_snapshot(world_.services, a).ok());
  Json bad = snapshot_reply(a);
  bad["positions"]["items"][0]["extra"] = 1;
  world_.answer("account", bad);
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "account_snapshot_invalid");
  Json late = snapshot_reply(a);
  // A minute ahead of the clock, with the rest left valid, so the refusal can only come from the
  // receipt time.
  late["receiptTimeMsc"] = unix_time_ms() + 60000;
  world_.answer("account", late);
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "account_snapshot_invalid");
  world_.answer("account", {{"ok", false}, {"error", "terminal_init_failed"}});
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "terminal_init_failed");
  // Refused answers are not transport failures: one connector served them all.
  EXPECT_EQ(world_.connector_starts(), 1u);

  AccountSnapshotArgs stale = a;
  stale.context["sessionId"] = "0-0";
  EXPECT_EQ(code(read_account_snapshot(world_.services, stale)), "account_context_stale");
  AccountSnapshotArgs bad_args = a;
  bad_args.limit = 0;
  EXPECT_EQ(code(read_account_snapshot(world_.services, bad_args)), "account_snapshot_request_invalid");

  world_.answer("account", snapshot_reply(a));
  // The switch begins while a good answer is on its way, so the context is current when the
  // request leaves and stale when the answer arrives. The read must still let go of the gate, or
  // begin_switch() below would fail.
  world_.switch_during_body();
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "account_context_stale");
  world_.join_side();
  ASSERT_TRUE(world_.gate.begin_switch().ok()) << "a reader was left held";
  // With a switch held open, bad arguments still give their own code and only the valid read gives
  // switch_in_progress, which shows that arguments are checked before the gate.
  EXPECT_EQ(code(read_account_snapshot(world_.services, bad_args)), "account_snapshot_request_invalid");
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "switch_in_progress");
  world_.gate.end_switch();
  // One accepted reply, three refused ones and the one overtaken by the switch make five; the
  // stale context, both bad limits and the read during the switch sent nothing.
  EXPECT_EQ(world_.requests().size(), 5u);
}

TEST_F(ReadCommands, TickRequestAndAnswer) {
  world_.answer("tick", market_answer());
  auto tick = read_tick(world_.services, chart_read());
  ASSERT_TRUE(tick.ok()) << tick.error();
  EXPECT_EQ(tick->size(), 14u);
  // The answer's tick has no "time" key; the read adds it as null.
  EXPECT_EQ((*tick)["tick"], Json({{"ask", 1.2}, {"bid", 1.1}, {"time", nullptr}, {"timeMsc", 1767225601500}}));
  const Json& timing = (*tick)["timing"];
  // market_answer() has no connector object, so the 0.05 is put in on the world's side. Its own
  // readDurationMs of 0.25 is another figure and must not end up here.
  EXPECT_EQ(timing["connectorMs"], 0.05);
  EXPECT_GE(timing["natvMs"].get<double>(), 0.0);
  Json sent = world_.requests().at(0);
  sent.erase("requestId");
  EXPECT_EQ(sent, Json({{"login", 123},
                        {"server", "Broker-Demo"},
                        {"symbol", "EURUSD"},
                        {"timeframe", "M1"},
                        {"generation", 7},
                        {"terminalPath", world_.terminal},
                        {"op", "tick"}}));
}

TEST_F(ReadCommands, ChartCursorReachesTheConnector) {
  world_.answer("chart", market_answer());
  for (std::optional<std::uint64_t> cursor :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0), std::optional<std::uint64_t>(1767225600000)}) {
    auto page = read_chart(world_.services, chart_read(cursor));
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(page->size(), 16u);
    // A missing cursor is sent as 0, so the connector sees the same value for no cursor and for
    // cursor 0.
    EXPECT_EQ(world_.requests().back()["before"], cursor.value_or(0));
    EXPECT_EQ(world_.requests().back()["op"], "chart");
  }
  // Refused before anything is sent, so the request count below stays at the three of the loop.
  EXPECT_EQ(code(read_chart(world_.services, chart_read(8640000000000001ULL))), "history_cursor_invalid");
  EXPECT_EQ(world_.requests().size(), 3u);
}

TEST_F(ReadCommands, SymbolsRequestCarriesTheProjection) {
  Json answer = market_answer();
  answer["identity"]["supportedTimeframes"] = {"M1"};
  answer["symbols"] = Json::array();
  world_.answer("symbols", answer);
  auto list = read_chart_symbols(world_.services, context_);
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list->size(), 6u);
  Json sent = world_.requests().at(0);
  EXPECT_EQ(sent["op"], "symbols");
  EXPECT_EQ(sent["login"], 123);
  EXPECT_EQ(sent["expected"], identity());
}

TEST_F(ReadCommands, GuardsAroundTheRead) {
  world_.answer("tick", market_answer());
  // An answer that breaks a rule keeps the connector.
  world_.answer("tick", market_answer(8));
  // The second answer() has replaced the first, so the read meets generation 8 while asking for 7.
  EXPECT_EQ(code(read_tick(world_.services, chart_read())), "chart_context_mismatch");
  world_.answer("tick", market_answer());
  ASSERT_TRUE(read_tick(world_.services, chart_read()).ok());
  EXPECT_EQ(world_.connector_starts(), 1u);

  // A good answer during which a switch began is stale, and releases its reader.
  world_.switch_during_body();
  EXPECT_EQ(code(read_tick(world_.services, chart_read())), "account_context_stale");
  world_.join_side();
  ASSERT_TRUE(world_.gate.begin_switch().ok());
  EXPECT_EQ(code(read_tick(world_.services, chart_read())), "switch_in_progress");
  EXPECT_EQ(code(read_chart_symbols(world_.services, context_)), "switch_in_progress");
  world_.gate.end_switch();

  // Argument and context failures come before the gate and send nothing.
  std::size_t sent = world_.requests().size();
  ChartRead bad = chart_read();
  bad.generation = 0;
  EXPECT_EQ(code(read_tick(world_.services, bad)), "session_generation_invalid");
  bad = chart_read();
  // Equal in value to the integer 123 but a floating-point number, so the context is malformed
  // rather than stale.
  bad.context["login"] = 123.0;
  EXPECT_EQ(code(read_tick(world_.services, bad)), "account_context_invalid");
  bad = chart_read();
  bad.context["sessionId"] = "1-1";
  EXPECT_EQ(code(read_tick(world_.services, bad)), "account_context_stale");
  EXPECT_EQ(world_.requests().size(), sent);
}

TEST_F(ReadCommands, TheContextsTerminalPathIsChecked) {
  Json identity = world_.identity();
  // The file goes away before the context is built, and building still succeeds, so the missing
  // path is found by the read itself.
  std::filesystem::remove(world_.terminal);
  Json context = *world_.contexts.build_account_context(identity);
  EXPECT_EQ(code(read_tick(world_.services, {context, "EURUSD", "M1", 7, std::nullopt})),
            "The selected terminal64.exe path does not exist.");
  AccountSnapshotArgs a{context, 1, 2, 0, 1, "current"};
  EXPECT_EQ(code(read_account_snapshot(world_.services, a)), "The selected terminal64.exe path does not exist.");
  // A switch can begin only if both failed reads left no reader on the gate.
  EXPECT_TRUE(world_.gate.begin_switch().ok());
  world_.gate.end_switch();
}

}  // namespace
