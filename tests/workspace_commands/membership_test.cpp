// Joining, leaving, chart settings, generations and snapshots.
#include "fixture.hpp"
#include "workspace_commands/scope.hpp"

namespace kv::workspace_commands::testing {
namespace {

// The scope text is matched exactly, with no trimming and no folding of case. Only the first bar
// separates, so "live|live|" has the account "live|".
TEST(ScopeText, SampleOrLiveWithAKey) {
  struct Case {
    std::string text;
    std::optional<Scope> scope;
  };
  const Case cases[] = {
      {"sample", Scope{}},
      {"live|acc-1", Scope{"acc-1"}},
      {"live| a ", Scope{" a "}},  // the key is taken unchanged
      {"live| ", Scope{" "}},      // well formed; joining refuses it as blank
      {"live|live|", Scope{"live|"}},
      {"live|", std::nullopt},
      {"live", std::nullopt},
      {"Sample", std::nullopt},
      {" sample", std::nullopt},
      {"LIVE|x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_scope(c.text), c.scope) << c.text;
  // Tabs and the wide space U+3000 count as blank too. The sample scope has no account at all,
  // which is not the same as a blank one.
  EXPECT_TRUE(is_blank_account(Scope{"\t\u3000 "}));
  EXPECT_FALSE(is_blank_account(Scope{}));
  EXPECT_FALSE(is_blank_account(Scope{" x"}));
}

// There are two kinds of refusal: text that does not parse is a bad-request, and a live scope
// whose account is only white space is an invalid-scope.
TEST_F(Store, JoinScopes) {
  struct Case {
    std::string scope;
    std::string expected;
  };
  const Case cases[] = {
      {"sample", joined(1, 0, 0)},
      {"live|acc", joined(2, 0, 0)},
      {"live|", refused("bad-request")},
      {"live| ", refused("invalid-scope")},
      {"live|\u00a0\t", refused("invalid-scope")},
      {"Sample", refused("bad-request")},
      {"", refused("bad-request")},
      {"live| k ", joined(3, 0, 0)},
  };
  int pane = 0;
  // Each case joins a new chart. The five refusals use up no generation, so the three accepted
  // joins get 1, 2 and 3.
  for (const auto& c : cases) EXPECT_EQ(join("p" + std::to_string(pane++), c.scope), c.expected) << c.scope;
}

// Joining again while joined acts as a change of settings, and a new generation is given only when
// the chart's membership really changes. The revision stays 0 throughout because nothing is drawn.
TEST_F(Store, GenerationsFollowMembershipChanges) {
  EXPECT_EQ(join("a"), joined(1, 0, 0));
  EXPECT_EQ(join("a"), joined(1, 0, 0));
  EXPECT_EQ(join("a", "sample", "EURUSD", false), joined(1, 0, 0));  // sync off keeps it
  EXPECT_EQ(join("a", "sample", "EURUSD", true), joined(2, 0, 0));   // sync back on
  EXPECT_EQ(join("a", "sample", " EURUSD\t"), joined(2, 0, 0));      // trimmed, the same symbol
  EXPECT_EQ(join("a", "sample", "GBPUSD"), joined(3, 0, 0));
  // Scope and symbol both change: a generation for each.
  EXPECT_EQ(join("a", "live|k", "EURUSD"), joined(5, 0, 0));
  EXPECT_EQ(join("a", "live|  "), refused("invalid-scope"));
  EXPECT_EQ(join("a", "live|k", "EURUSD"), joined(5, 0, 0));  // unchanged by the refusal
  EXPECT_EQ(join("a", "live|k", std::nullopt), joined(6, 0, 0));
  EXPECT_EQ(join("a", "live|k", "  "), joined(6, 0, 0));  // blank is none too
  // Leaving answers with the store revision, still 0 here, not with a generation.
  EXPECT_EQ(leave("a"), changed(0));
  EXPECT_EQ(join("a", "live|k", std::nullopt), joined(7, 0, 0));  // a re-join always takes a new one
  EXPECT_EQ(leave("a"), changed(0));
  EXPECT_EQ(join("a", "live|\u2003"), refused("invalid-scope"));
  EXPECT_EQ(snapshot("a"), refused("chart-not-joined"));  // the refused re-join left it out
  // Generations come from one counter for the whole store: a used 1 to 7, so b starts at 8.
  EXPECT_EQ(join("b"), joined(8, 0, 0));
}

// A chart that has left is refused in the same way as "zz", which never joined.
TEST_F(Store, LeaveNeedsAJoinedChart) {
  EXPECT_EQ(leave("a"), refused("chart-not-joined"));
  EXPECT_EQ(join("a"), joined(1, 0, 0));
  EXPECT_EQ(create("a", "o1"), created(1, 1));
  EXPECT_EQ(leave("a"), changed(1));  // the store revision, unchanged
  EXPECT_EQ(leave("a"), refused("chart-not-joined"));
  EXPECT_EQ(snapshot("a"), refused("chart-not-joined"));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, std::nullopt), refused("chart-not-joined"));
  EXPECT_EQ(set("zz", std::nullopt, std::nullopt, std::nullopt), refused("chart-not-joined"));
}

// Follows one chart from generation 1 to 6. Clearing or changing the symbol and switching sync on
// each take a new generation; repeating a value or switching sync off does not.
TEST_F(Store, SetChangesOnlyTheGivenSettings) {
  EXPECT_EQ(join("a"), joined(1, 0, 0));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, std::nullopt), generation(1));
  // A blank text is a given value meaning no symbol, unlike the empty optional in the call above,
  // which changes nothing.
  EXPECT_EQ(set("a", std::nullopt, "   ", std::nullopt), generation(2));  // clears the symbol
  EXPECT_EQ(set("a", std::nullopt, "", std::nullopt), generation(2));     // already none
  EXPECT_EQ(set("a", std::nullopt, " EURUSD ", std::nullopt), generation(3));
  EXPECT_EQ(set("a", std::nullopt, "EURUSD", std::nullopt), generation(3));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, false), generation(3));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, true), generation(4));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, true), generation(4));
  EXPECT_EQ(set("a", "sample", std::nullopt, std::nullopt), generation(4));
  // The symbol and the sync flag are valid here, but the blank account refuses the whole call. Had
  // the symbol gone through, the next line would see generation 5.
  EXPECT_EQ(set("a", "live| ", "GBPUSD", false), refused("invalid-scope"));
  EXPECT_EQ(set("a", std::nullopt, std::nullopt, std::nullopt), generation(4));  // nothing of it applied
  // Scope and symbol take one generation each, 4 to 6, and switching sync off adds none.
  EXPECT_EQ(set("a", "live|k", "GBPUSD", false), generation(6));
  // A malformed scope is refused before the chart is looked at.
  EXPECT_EQ(set("zz", "live|", std::nullopt, std::nullopt), refused("bad-request"));
  // A well-formed scope passes the first check, so this time the missing chart is reported.
  EXPECT_EQ(set("zz", "sample", std::nullopt, std::nullopt), refused("chart-not-joined"));
}

// A chart sees the drawings that were made in its scope and symbol while it was a member with sync
// on. Ids and revisions are counted across all scopes, so the four drawings get 1 to 4 whoever
// makes them.
TEST_F(Store, SnapshotListsWhatTheChartMaySee) {
  EXPECT_EQ(join("a"), joined(1, 0, 0));
  EXPECT_EQ(join("b"), joined(2, 0, 0));
  EXPECT_EQ(join("c", "sample", "GBPUSD"), joined(3, 0, 0));
  EXPECT_EQ(join("d", "live|k"), joined(4, 0, 0));
  EXPECT_EQ(create("a", "o1", json::Json::parse(R"({"b":2,"a":[1.5,{"y":1,"x":null}]})")), created(1, 1));
  EXPECT_EQ(create("c", "o2", json::Json::object(), "sample", "GBPUSD"), created(2, 2));
  // A body may be any JSON value, such as this text or the number 7 below.
  EXPECT_EQ(create("b", "o3", "text"), created(3, 3));
  EXPECT_EQ(create("d", "o4", 7, "live|k"), created(4, 4));
  // Chart a deletes what b made. The store moves to revision 5, and drawing 3 is missing from the
  // snapshots that follow.
  EXPECT_EQ(remove("a", "o5", 3, 3), changed(5));

  // The outer revision is the store's, while drawing 1 keeps its own revision 1. Object keys come
  // back sorted, and array elements keep their order.
  const std::string seen_by_a =
      R"({"ok":true,"revision":5,"drawings":[{"id":1,"revision":1,"body":{"a":[1.5,{"x":null,"y":1}],"b":2}}]})";
  EXPECT_EQ(snapshot("a"), seen_by_a);
  EXPECT_EQ(snapshot("b"), seen_by_a);
  EXPECT_EQ(snapshot("c"), R"({"ok":true,"revision":5,"drawings":[{"id":2,"revision":2,"body":{}}]})");
  EXPECT_EQ(snapshot("d"), R"({"ok":true,"revision":5,"drawings":[{"id":4,"revision":4,"body":7}]})");

  const std::string empty = R"({"ok":true,"revision":5,"drawings":[]})";
  EXPECT_EQ(join("e"), joined(5, 5, 0));
  EXPECT_EQ(snapshot("e"), empty);  // joined after the drawing was made
  // Switching sync off keeps generation 2 but hides the drawings at once.
  EXPECT_EQ(set("b", std::nullopt, std::nullopt, false), generation(2));
  EXPECT_EQ(snapshot("b"), empty);
  EXPECT_EQ(set("b", std::nullopt, std::nullopt, true), generation(6));
  EXPECT_EQ(snapshot("b"), empty);  // re-enabled sync is a new membership
  // Clearing the symbol also ends the old membership, so a loses sight of the drawing it made
  // itself.
  EXPECT_EQ(set("a", std::nullopt, "", std::nullopt), generation(7));
  EXPECT_EQ(snapshot("a"), empty);
  // A chart can join without a symbol; it gets a generation like the others but has nothing to
  // list.
  EXPECT_EQ(join("x", "sample", std::nullopt), joined(8, 5, 0));
  EXPECT_EQ(snapshot("x"), empty);
}

}  // namespace
}  // namespace kv::workspace_commands::testing
