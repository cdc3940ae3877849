// The change event, per-chart sequence numbers and the store's answers when a lock is unusable.
#include "fixture.hpp"

namespace kv::workspace_commands::testing {
namespace {

// One entry of an event's "seq" list: the receiving chart and that chart's own number for the
// event.
std::string seq_pair(const std::string& pane, std::uint64_t n) {
  return "[" + chart_text(pane) + "," + std::to_string(n) + "]";
}

// Two charts share a live scope, and each change sends one event that lists both of them, the
// sender included. The payload is compared as whole text, so field order counts too.
TEST_F(Store, EventPayloadPerEffect) {
  ASSERT_EQ(join("a", "live|acc"), joined(1, 0, 0));
  ASSERT_EQ(join("b", "live|acc"), joined(2, 0, 0));
  ASSERT_EQ(create("a", "o1", json::Json::parse(R"({"type":"hline","pts":[{"t":1,"p":1.25}]})"), "live|acc"),
            created(1, 1));
  // Chart b changes the drawing that a made. The new body replaces the old one whole: "pts" is
  // gone from the second event, and the explicit null stays in it.
  ASSERT_EQ(update("b", "o2", 1, 1, json::Json::parse(R"({"type":"hline","pane":null})"), "live|acc"), changed(2));
  ASSERT_EQ(remove("a", "o3", 1, 2, "live|acc"), changed(3));
  ASSERT_EQ(shell.events.size(), 3u);
  for (const auto& e : shell.events) EXPECT_EQ(e.name, "kvw://workspace-drawings");
  const std::string head = R"(,"scope":"live|acc","symbol":"EURUSD",)";
  // Body keys come out sorted, "pts" before "type" and "p" before "t", although the request had
  // them the other way round. A new drawing has base revision 0.
  EXPECT_EQ(
      shell.events[0].payload,
      R"({"op_id":"o1","chart":)" + chart_text("a") + head +
          R"("revision":1,"effect":"created","id":1,"body":{"pts":[{"p":1.25,"t":1}],"type":"hline"},"base_revision":0,"seq":[)" +
          seq_pair("a", 1) + "," + seq_pair("b", 1) + "]}");
  EXPECT_EQ(
      shell.events[1].payload,
      R"({"op_id":"o2","chart":)" + chart_text("b") + head +
          R"("revision":2,"effect":"updated","id":1,"body":{"pane":null,"type":"hline"},"base_revision":1,"seq":[)" +
          seq_pair("a", 2) + "," + seq_pair("b", 2) + "]}");
  // A deletion carries no "body" field, but still names the revision it was based on.
  EXPECT_EQ(shell.events[2].payload, R"({"op_id":"o3","chart":)" + chart_text("a") + head +
                                         R"("revision":3,"effect":"deleted","id":1,"base_revision":2,"seq":[)" +
                                         seq_pair("a", 3) + "," + seq_pair("b", 3) + "]}");
}

// Each chart counts just the events addressed to it, so its numbers drift apart from the store
// revision. By the end the store is at revision 5, with a at number 5, b at 4 and c at 3.
TEST_F(Store, SequenceNumbersFollowTheRecipients) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  ASSERT_EQ(join("b"), joined(2, 0, 0));
  ASSERT_EQ(join("c"), joined(3, 0, 0));
  ASSERT_EQ(create("a", "o1"), created(1, 1));
  ASSERT_EQ(leave("c"), changed(1));
  ASSERT_EQ(update("a", "o2", 1, 1), changed(2));
  EXPECT_EQ(join("c"), joined(4, 2, 1));  // numbering resumes from the chart's last number
  // Chart c is back but joined after drawing 1 was made, so this update is addressed to a and b
  // alone.
  ASSERT_EQ(update("b", "o3", 1, 2), changed(3));
  // All three are joined when drawing 2 is made, so c gets its number 2 while a and b get 4.
  ASSERT_EQ(create("c", "o4"), created(2, 4));
  ASSERT_EQ(set("b", std::nullopt, std::nullopt, false), generation(2));
  ASSERT_EQ(update("c", "o5", 2, 4), changed(5));
  // Op "o4" came from c, yet a gets its remembered answer: op ids are not kept apart by chart. The
  // revision is the 4 of that first answer, although drawing 2 has since reached 5.
  ASSERT_EQ(create("a", "o4"), R"({"ok":true,"id":2,"revision":4,"replayed":true})");  // no event

  auto seq_of = [&](std::size_t i) {
    const std::string& p = shell.events.at(i).payload;
    // Skips the 7 characters of the field name and its punctuation and returns the rest of the
    // payload, which is why the expected texts end in "]}".
    return p.substr(p.find(",\"seq\":") + 7);
  };
  ASSERT_EQ(shell.events.size(), 5u);
  EXPECT_EQ(seq_of(0), "[" + seq_pair("a", 1) + "," + seq_pair("b", 1) + "," + seq_pair("c", 1) + "]}");
  EXPECT_EQ(seq_of(1), "[" + seq_pair("a", 2) + "," + seq_pair("b", 2) + "]}");  // c had left
  EXPECT_EQ(seq_of(2), "[" + seq_pair("a", 3) + "," + seq_pair("b", 3) + "]}");  // c is no member now
  EXPECT_EQ(seq_of(3), "[" + seq_pair("a", 4) + "," + seq_pair("b", 4) + "," + seq_pair("c", 2) + "]}");
  EXPECT_EQ(seq_of(4), "[" + seq_pair("a", 5) + "," + seq_pair("c", 3) + "]}");  // b switched sync off
  EXPECT_EQ(join("a"), joined(1, 5, 5));
  EXPECT_EQ(join("b"), joined(5, 5, 4));  // switching sync back on takes a new generation
}

// Both keys read t:p:s:x when their parts are joined with colons. They stay separate charts with
// generations 1 and 2, but draw from one counter, so a single event takes numbers 1 and 2.
TEST_F(Store, CoincidingKeyTextsShareACounter) {
  ASSERT_EQ(text(ws_join_chart(ctx, {"t:p", "s", "x"}, "sample", "EURUSD", true)), joined(1, 0, 0));
  ASSERT_EQ(text(ws_join_chart(ctx, {"t", "p:s", "x"}, "sample", "EURUSD", true)), joined(2, 0, 0));
  ASSERT_EQ(text(ws_create_drawing(ctx, {{"t", "p:s", "x"}, "sample", "EURUSD", "o1", {}})), created(1, 1));
  ASSERT_EQ(shell.events.size(), 1u);
  // The list does not follow join order: the chart with tab "t" joined second but stands first.
  EXPECT_NE(
      shell.events[0].payload.find(
          R"("seq":[[{"tab_id":"t","pane_id":"p:s","session_id":"x"},1],[{"tab_id":"t:p","pane_id":"s","session_id":"x"},2]])"),
      std::string::npos)
      << shell.events[0].payload;
}

// The change is already made when sending fails, so the caller still gets its id and revision, and
// the failure goes to stderr.
TEST_F(Store, AnEventThatCannotBeSentLeavesTheAnswerASuccess) {
  ASSERT_EQ(join("a"), joined(1, 0, 0));
  shell.refuse = "no web view";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(create("a", "o1"), created(1, 1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Event emit failed: emit failed: no web view\n");
  shell.refuse.reset();
  EXPECT_EQ(update("a", "o2", 1, 1), changed(2));
  ASSERT_EQ(shell.events.size(), 1u);
  // The event that was not sent used up number 1, so the first one recorded carries 2 and a
  // receiver can see the gap.
  EXPECT_NE(shell.events[0].payload.find(R"("seq":[[)" + chart_text("a") + ",2]]"), std::string::npos);
}

// One lock made unusable after a chart joined and made drawing 1 with op "o1".
struct UnusableLock : Store {
  // A fatal failure here keeps the test body from running, so the tests can rely on drawing 1, op
  // "o1" and one recorded event.
  void SetUp() override {
    ASSERT_EQ(join("a"), joined(1, 0, 0));
    ASSERT_EQ(create("a", "o1"), created(1, 1));
  }
  template <class T>
  static void fail(core::StickyMutex<T>& lock) {
    // The result of lock() is a temporary that ends with this statement; the failure mark outlasts
    // it.
    lock.lock()->mark_failed();
  }
  const std::string unavailable = refused("store-unavailable");
  const std::string replayed = R"({"ok":true,"id":1,"revision":1,"replayed":true})";
};

// Shows which checks come before the store is needed: malformed scopes and a refused "pane" value
// keep their own errors, while well-formed requests get store-unavailable.
TEST_F(UnusableLock, Store) {
  fail(state.store());
  EXPECT_EQ(join("a"), unavailable);
  EXPECT_EQ(join("b", "live|"), refused("bad-request"));
  EXPECT_EQ(leave("a"), unavailable);
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, std::nullopt), unavailable);
  EXPECT_EQ(set("a", "live|", std::nullopt, std::nullopt), refused("bad-request"));
  EXPECT_EQ(snapshot("a"), unavailable);
  EXPECT_EQ(create("a", "o2"), unavailable);
  EXPECT_EQ(create("a", "o2", {}, "x"), refused("bad-request"));
  EXPECT_EQ(update("a", "o2", 1, 1, json::Json::parse(R"({"pane":1})")), refused("indicator-pane-not-supported"));
  EXPECT_EQ(remove("a", "o2", 1, 1), unavailable);
  EXPECT_EQ(create("a", "o1"), replayed);  // remembered replies need only the replay log
}

// Joining enters the chart before it needs its sequence number, so b is a member despite the
// failed answer. Setting, leaving and snapshots do not need the map.
TEST_F(UnusableLock, SequenceMap) {
  fail(state.sequence_map());
  EXPECT_EQ(join("b"), unavailable);
  EXPECT_EQ(snapshot("b"), R"({"ok":true,"revision":1,"drawings":[]})");  // joined all the same
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, false), generation(1));
  EXPECT_EQ(leave("b"), changed(1));
  // The refused update changes nothing: the snapshot below still has revision 1, and no second
  // event is recorded. That snapshot is empty because a switched sync off above.
  EXPECT_EQ(update("a", "o2", 1, 1), unavailable);
  EXPECT_EQ(create("a", "o1"), replayed);
  EXPECT_EQ(snapshot("a"), R"({"ok":true,"revision":1,"drawings":[]})");
  EXPECT_EQ(shell.events.size(), 1u);
}

TEST_F(UnusableLock, ReplayLog) {
  fail(state.replay_log());
  EXPECT_EQ(join("b"), joined(2, 1, 0));
  // Without the log a repeated op cannot be recognised, so even "o1" is refused rather than
  // carried out again.
  EXPECT_EQ(create("a", "o1"), unavailable);
  EXPECT_EQ(update("a", "o2", 1, 1), unavailable);
  // Drawing 1 is still at revision 1, so neither refused call touched the store.
  EXPECT_EQ(snapshot("a"), R"({"ok":true,"revision":1,"drawings":[{"id":1,"revision":1,"body":{}}]})");
  EXPECT_EQ(shell.events.size(), 1u);
}

}  // namespace
}  // namespace kv::workspace_commands::testing
