// Create, update and delete: the order of the checks, replays and forgotten replies.
#include "fixture.hpp"

namespace kv::workspace_commands::testing {
namespace {

TEST_F(Store, BodyChecksComeBeforeEverythingElse) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  // The limit is on the body as compact JSON: a newline is written as two bytes.
  const std::string at_limit = std::string(1048572, 'x') + "\n";  // 2 quotes + 1048572 + 2
  const std::string over_limit = at_limit + "x";
  struct Case {
    json::Json body;
    std::string scope;
    std::string expected;
  };
  const Case cases[] = {
      {over_limit, "live|", refused("body-too-large")},
      {json::Json::parse(R"({"pane":0})"), "live|", refused("indicator-pane-not-supported")},
      {json::Json::parse(R"({"pane":false,"x":1})"), "sample", refused("indicator-pane-not-supported")},
      {json::Json::parse(R"({"pane":"main"})"), "sample", refused("indicator-pane-not-supported")},
      {json::Json::object(), "nope", refused("bad-request")},
      {at_limit, "sample", created(1, 1)},
      {json::Json::parse(R"({"pane":null,"x":1})"), "sample", created(2, 2)},
      {json::Json::parse(R"([{"pane":1}])"), "sample", created(3, 3)},
      {"pane", "sample", created(4, 4)},
      {nullptr, "sample", created(5, 5)},
  };
  int op = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(create("a", "c" + std::to_string(op++), c.body, c.scope), c.expected) << c.expected;
  }
  // Updates check the body first too, even of a drawing that does not exist.
  EXPECT_EQ(update("a", "u1", 99, 0, over_limit, "live|"), refused("body-too-large"));
  EXPECT_EQ(update("a", "u1", 99, 0, json::Json::parse(R"({"pane":2})")), refused("indicator-pane-not-supported"));
  EXPECT_EQ(update("a", "u1", 99, 0, {}, "live|"), refused("bad-request"));
  EXPECT_EQ(update("a", "u1", 2, 2, at_limit), changed(6));
  // A delete has no body and starts with the scope.
  EXPECT_EQ(remove("a", "d1", 99, 0, "x"), refused("bad-request"));
  EXPECT_EQ(remove("a", "d1", 99, 0), refused("drawing-not-found"));
}

TEST_F(Store, ChangeChecksInOrder) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  ASSERT_EQ(join("off", "sample", "EURUSD", false), joined(2, 0, 0));
  ASSERT_EQ(join("nosym", "sample", std::nullopt), joined(3, 0, 0));
  ASSERT_EQ(join("gone"), joined(4, 0, 0));
  ASSERT_EQ(create("a", "c1"), created(1, 1));  // audience: a, gone
  ASSERT_EQ(leave("gone"), changed(1));
  ASSERT_EQ(join("live", "live|k"), joined(5, 1, 0));
  ASSERT_EQ(join("gbp", "sample", "GBPUSD"), joined(6, 1, 0));
  ASSERT_EQ(join("late"), joined(7, 1, 0));

  struct Case {
    std::string pane, op;
    std::uint64_t id, base;
    std::string scope, symbol, expected;
  };
  const Case cases[] = {
      // No such drawing comes first, whatever else is wrong.
      {"gone", "c1", 99, 0, "live|z", "X", refused("drawing-not-found")},
      // Then the chart.
      {"a", "c1", 1, 1, "sample", "EURUSD", refused("duplicate-operation")},
      {"gone", "u", 1, 1, "sample", "EURUSD", refused("chart-not-joined")},
      {"never", "u", 1, 1, "sample", "EURUSD", refused("chart-not-joined")},
      {"a", "u", 1, 1, "live|k", "EURUSD", refused("invalid-scope")},
      {"nosym", "u", 1, 1, "sample", "X", refused("not-member")},
      {"a", "u", 1, 1, "sample", " EURUSD", refused("invalid-symbol")},  // compared as sent
      {"off", "u", 1, 1, "sample", "EURUSD", refused("not-member")},
      // Then the drawing.
      {"live", "u", 1, 1, "live|k", "EURUSD", refused("invalid-scope")},
      {"gbp", "u", 1, 1, "sample", "GBPUSD", refused("invalid-symbol")},
      {"late", "u", 1, 1, "sample", "EURUSD", refused("not-member")},
      {"a", "u", 1, 0, "sample", "EURUSD", refused("stale-revision")},
      {"a", "u", 1, 2, "sample", "EURUSD", refused("stale-revision")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update(c.pane, c.op, c.id, c.base, {}, c.scope, c.symbol), c.expected) << c.pane << " " << c.expected;
    EXPECT_EQ(remove(c.pane, c.op, c.id, c.base, c.scope, c.symbol), c.expected) << c.pane << " " << c.expected;
  }
  EXPECT_EQ(shell.events.size(), 1u);  // the create only

  // A refused operation is not remembered: the same op_id succeeds once the cause is gone.
  EXPECT_EQ(update("a", "u", 1, 1), changed(2));
  EXPECT_EQ(remove("a", "d", 1, 2), changed(3));
  // A tombstone answers every later change that passes the earlier checks, before membership
  // and revision.
  EXPECT_EQ(remove("a", "d2", 1, 3), refused("already-deleted"));
  EXPECT_EQ(update("late", "u2", 1, 0), refused("already-deleted"));
  EXPECT_EQ(update("live", "u2", 1, 3, {}, "live|k"), refused("invalid-scope"));
  EXPECT_EQ(snapshot("a"), R"({"ok":true,"revision":3,"drawings":[]})");
}

TEST_F(Store, AChartThatRejoinedOrResyncedLosesEarlierDrawings) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  ASSERT_EQ(join("b"), joined(2, 0, 0));
  ASSERT_EQ(create("a", "c1"), created(1, 1));
  ASSERT_EQ(set("b", std::nullopt, std::nullopt, false), generation(2));
  ASSERT_EQ(set("b", std::nullopt, std::nullopt, true), generation(3));
  EXPECT_EQ(update("b", "u1", 1, 1), refused("not-member"));
  ASSERT_EQ(leave("a"), changed(1));
  ASSERT_EQ(join("a"), joined(4, 1, 1));
  EXPECT_EQ(remove("a", "d1", 1, 1), refused("not-member"));
  // Scope or symbol changed and changed back: a new membership too.
  ASSERT_EQ(join("c"), joined(5, 1, 0));
  ASSERT_EQ(create("c", "c2"), created(2, 2));
  ASSERT_EQ(set("c", std::nullopt, "GBPUSD", std::nullopt), generation(6));
  ASSERT_EQ(set("c", std::nullopt, "EURUSD", std::nullopt), generation(7));
  EXPECT_EQ(update("c", "u2", 2, 2), refused("not-member"));
  // The account key is compared byte for byte.
  ASSERT_EQ(join("k", "live| k "), joined(8, 2, 0));
  EXPECT_EQ(create("k", "c3", {}, "live|k"), refused("invalid-scope"));
  EXPECT_EQ(create("k", "c3", {}, "live| k "), created(3, 3));
}

TEST_F(Store, RetriesGetTheFirstReply) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  ASSERT_EQ(join("b"), joined(2, 0, 0));
  EXPECT_EQ(create("a", "o1", 1), created(1, 1));
  // A replay is answered before any other check: another chart, body or scope do not matter.
  EXPECT_EQ(create("a", "o1", 2), R"({"ok":true,"id":1,"revision":1,"replayed":true})");
  EXPECT_EQ(create("zz", "o1", 2, "live|k"), R"({"ok":true,"id":1,"revision":1,"replayed":true})");
  EXPECT_EQ(create("a", "o1", 2, "live|"), refused("bad-request"));  // ... but after the scope text
  EXPECT_EQ(update("a", "u1", 1, 1, 3), changed(2));
  EXPECT_EQ(update("b", "u1", 1, 0, 4), R"({"ok":true,"revision":2,"replayed":true})");
  EXPECT_EQ(remove("b", "d1", 1, 2), changed(3));
  EXPECT_EQ(remove("a", "d1", 1, 2), R"({"ok":true,"revision":3,"replayed":true})");
  // The same op_id under another kind is not a replay.
  EXPECT_EQ(remove("a", "o1", 1, 3), refused("duplicate-operation"));
  EXPECT_EQ(create("a", "u1"), refused("duplicate-operation"));
  EXPECT_EQ(create("a", "d1"), refused("duplicate-operation"));
  EXPECT_EQ(shell.events.size(), 3u);
  EXPECT_EQ(snapshot("a"), R"({"ok":true,"revision":3,"drawings":[]})");
}

TEST_F(Store, ForgottenRepliesAnswerDuplicateOperation) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  ASSERT_EQ(create("a", "first"), created(1, 1));
  for (std::size_t i = 0; i < REPLAY_LOG_CAPACITY; ++i) {
    ASSERT_EQ(create("a", "n" + std::to_string(i)), created(i + 2, i + 2));
  }
  EXPECT_EQ(create("a", "first"), refused("duplicate-operation"));
  EXPECT_EQ(create("a", "n0"), R"({"ok":true,"id":2,"revision":2,"replayed":true})");
  EXPECT_EQ(update("a", "first", 1, 1), refused("duplicate-operation"));
}

TEST(ReplayLog, KeepsTheNewestRepliesAndTheFirstOfEachKey) {
  ReplayLog log(7);
  log.record({OpKind::Create, "x"}, {5, 1});
  log.record({OpKind::Create, "x"}, {6, 2});  // already there: kept as it was
  log.record({OpKind::Update, "x"}, {std::nullopt, 3});
  ASSERT_NE(log.find({OpKind::Create, "x"}), nullptr);
  EXPECT_EQ(log.find({OpKind::Create, "x"})->id, 5u);
  EXPECT_EQ(log.find({OpKind::Update, "x"})->revision, 3u);
  EXPECT_EQ(log.find({OpKind::Delete, "x"}), nullptr);
  for (std::size_t i = 0; i < REPLAY_LOG_CAPACITY - 2; ++i) log.record({OpKind::Delete, std::to_string(i)}, {});
  EXPECT_EQ(log.size(), REPLAY_LOG_CAPACITY);
  EXPECT_NE(log.find({OpKind::Create, "x"}), nullptr);
  log.record({OpKind::Delete, "one more"}, {});
  EXPECT_EQ(log.size(), REPLAY_LOG_CAPACITY);
  EXPECT_EQ(log.find({OpKind::Create, "x"}), nullptr);  // the oldest goes first
  EXPECT_NE(log.find({OpKind::Update, "x"}), nullptr);
}

}  // namespace
}  // namespace kv::workspace_commands::testing
