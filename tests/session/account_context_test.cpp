/*
 * Checks the cache that turns an account identity into an account context and later decides
 * whether a context handed back is still valid. Building validates the identity, keeps its eight
 * identity keys, adds a session id and stores the result with the time. Checking compares a value
 * with that stored context and its age, so a build must come first. A clear forgets the context,
 * and a failed lock makes the later operations report an error.
 */
#include "session/account_context.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace std::chrono_literals;

// A valid identity with two keys, balance and tradingAllowed, that do not belong in a context.
// Tests change a copy of it, so a refusal can be traced to that one change.
Json identity() {
  return Json::parse(R"({"terminalPath":"/mt5/terminal64.exe","login":123,"server":"Broker-Demo",
    "company":"Broker Ltd","currency":"USD","accountEnvironment":"Demo","connectionStatus":"connected",
    "demo":true,"balance":1000.5,"tradingAllowed":false})");
}

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  // The returned function reads `now` through `this`, so the clock must outlive the cache that
  // holds it. Tests declare the clock first for that reason.
  AccountContextCache::Clock function() {
    return [this] { return now; };
  }
};

TEST(AccountContext, BuildsTheNineKeysWithASessionId) {
  AccountContextCache cache;
  auto context = cache.build_account_context(identity());
  ASSERT_TRUE(context.ok()) << context.error();
  // The ten keys of the identity less two, plus the session id, make the nine expected.
  Json expected = identity();
  expected.erase("balance");
  expected.erase("tradingAllowed");
  // The id cannot be known beforehand, so it is taken from the result here and only its form is
  // checked below.
  expected["sessionId"] = (*context)["sessionId"];
  EXPECT_EQ(*context, expected);
  EXPECT_TRUE(std::regex_match((*context)["sessionId"].get<std::string>(), std::regex("[1-9][0-9]{12,}-[1-9][0-9]*")));
  // The 23 characters run up to the opening quote of the first value. They show that the text
  // starts with accountEnvironment, the first key in alphabetical order.
  EXPECT_EQ(kv::json::dump(*context).substr(0, 23), "{\"accountEnvironment\":\"");
}

TEST(AccountContext, TheSameAccountKeepsItsSessionIdUntilACacheClear) {
  AccountContextCache cache;
  auto first = cache.build_account_context(identity());
  auto again = cache.build_account_context(identity());
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ((*first)["sessionId"], (*again)["sessionId"]);

  // A different login alone is enough to make it another account with a new id.
  Json other = identity();
  other["login"] = 124;
  auto switched = cache.build_account_context(other);
  ASSERT_TRUE(switched.ok());
  EXPECT_NE((*switched)["sessionId"], (*first)["sessionId"]);

  ASSERT_TRUE(cache.clear_account_context_cache().ok());
  EXPECT_EQ(cache.cached_context_login(), std::nullopt);
  // The identity is the same as before the clear, so the new id comes from the clear and not from
  // a switch of account.
  auto fresh = cache.build_account_context(other);
  ASSERT_TRUE(fresh.ok());
  EXPECT_NE((*fresh)["sessionId"], (*switched)["sessionId"]);
  EXPECT_EQ(cache.cached_context_login(), 124u);
}

TEST(AccountContext, IdentitiesOutsideTheRules) {
  // Each case replaces one value. The login must be a positive whole number of at most
  // 9007199254740991, which is 2^53 - 1; 123.0 and "123" are refused for their type. The demo flag
  // must also agree with the environment, so false with "Demo" fails just as true with "Real"
  // does.
  struct Case {
    const char* key;
    Json value;
  } cases[] = {
      {"login", 0},
      {"login", 9007199254740992ULL},
      {"login", -5},
      {"login", 123.0},
      {"login", "123"},
      {"demo", false},
      {"accountEnvironment", "demo"},
      {"accountEnvironment", "Real"},  // demo stays true
      {"connectionStatus", "Connected"},
      {"currency", ""},
      {"server", "Broker\x01"},
      {"company", "Broker\xc2\x85"},
      {"terminalPath", 5},
      {"demo", "true"},
  };
  AccountContextCache cache;
  for (const auto& c : cases) {
    Json id = identity();
    id[c.key] = c.value;
    auto built = cache.build_account_context(id);
    ASSERT_FALSE(built.ok()) << c.key << " " << c.value;
    EXPECT_EQ(built.error(), "account_identity_invalid");
  }
  Json missing = identity();
  missing.erase("company");
  EXPECT_EQ(cache.build_account_context(missing).error(), "account_identity_invalid");
  EXPECT_EQ(cache.build_account_context(Json::array()).error(), "account_identity_invalid");
  // None of the refused identities left anything in the store.
  EXPECT_EQ(cache.cached_context_login(), std::nullopt);

  // Accepted as they stand: no trimming here, and the largest safe login.
  Json padded = identity();
  padded["server"] = "  Broker-Demo";
  padded["login"] = 9007199254740991ULL;
  padded["accountEnvironment"] = "Unknown";
  padded["demo"] = false;
  EXPECT_TRUE(cache.build_account_context(padded).ok());
}

TEST(AccountContext, AcceptedOnlyAsStoredAndWhileFresh) {
  ManualClock clock;
  AccountContextCache cache(kContextFreshness, clock.function());
  // With nothing stored yet, even a well-formed identity is answered as stale.
  EXPECT_EQ(cache.check_account_context(identity()).error(), "account_context_stale");
  auto context = cache.build_account_context(identity());
  ASSERT_TRUE(context.ok());
  EXPECT_TRUE(cache.check_account_context(*context).ok());

  Json extra = *context;
  extra["balance"] = 1;
  Json other_session = *context;
  other_session["sessionId"] = "1-1";
  Json float_login = *context;
  // 123.0 has the same value as the stored 123 but is still refused, so the type of the number
  // counts as well.
  float_login["login"] = 123.0;
  for (const Json& v : {extra, other_session, float_login, identity(), Json(nullptr)}) {
    EXPECT_EQ(cache.check_account_context(v).error(), "account_context_stale") << v;
  }

  // The limit itself is already too old: at 299 seconds the context passes, and one second later,
  // at 300, it is stale.
  clock.now += 299s;
  EXPECT_TRUE(cache.check_account_context(*context).ok());
  clock.now += 1s;
  EXPECT_EQ(cache.check_account_context(*context).error(), "account_context_stale");
  // Rebuilding renews the time and keeps the id.
  auto renewed = cache.build_account_context(identity());
  ASSERT_TRUE(renewed.ok());
  EXPECT_EQ(*renewed, *context);
  EXPECT_TRUE(cache.check_account_context(*context).ok());
  // A stored moment later than now counts as fresh.
  clock.now -= 1h;
  EXPECT_TRUE(cache.check_account_context(*context).ok());
}

TEST(AccountContext, ProjectionKeepsTheEightIdentityKeys) {
  Json with_extras = identity();
  with_extras["sessionId"] = "5-5";
  auto projected = project_account_context(with_extras);
  ASSERT_TRUE(projected.ok());
  EXPECT_EQ(projected->size(), 8u);
  EXPECT_FALSE(projected->contains("sessionId"));
  EXPECT_FALSE(projected->contains("balance"));

  // Projection only requires the keys to be there. It does not judge their values, so a login that
  // is text passes here although a build would refuse it.
  Json any_values = identity();
  any_values["login"] = "not a number";
  EXPECT_TRUE(project_account_context(any_values).ok());

  Json no_demo = identity();
  no_demo.erase("demo");
  EXPECT_EQ(project_account_context(no_demo).error(), "account_context_invalid");
  EXPECT_EQ(project_account_context(Json("text")).error(), "account_context_invalid");
}

TEST(AccountContext, AFailedHolderBreaksTheStore) {
  AccountContextCache cache;
  ASSERT_TRUE(cache.build_account_context(identity()).ok());
  cache.fail_lock();
  EXPECT_EQ(cache.build_account_context(identity()).error(), "session_lock_failed");
  // This identity has no session id and would otherwise be stale; the lock failure is reported
  // ahead of that.
  EXPECT_EQ(cache.check_account_context(identity()).error(), "session_lock_failed");
  EXPECT_EQ(cache.clear_account_context_cache().error(), "session_lock_failed");
  EXPECT_EQ(cache.cached_context_login(), std::nullopt);
  // An identity outside the rules is still told apart first.
  EXPECT_EQ(cache.build_account_context(Json::object()).error(), "account_identity_invalid");
}

TEST(AccountContext, SessionIdsAreDistinct) {
  EXPECT_NE(next_session_id(), next_session_id());
}

}  // namespace
