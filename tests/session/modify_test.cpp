/*
 * Checks the two ways of changing price levels on an existing ticket: a pending order's price,
 * stop loss and take profit, and a position's stop loss and take profit. For each, the request
 * ranges are tested first, then the connector's reply is turned into a result record. A
 * well-formed reply whose claim is not backed by its own data gives a record with outcome
 * "unknown", while a malformed reply gives no record at all. A separate function builds the
 * unknown record for that second case. The helpers build valid replies, and the tests change one
 * part at a time.
 */
#include "session/level_money.hpp"
#include "session/modify_pending/modify_pending.hpp"
#include "session/sltp/stop_levels.hpp"

#include "session/trade_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;

const Json kContext = kvtest::trade_context();

// Works for both argument types because each has a ticket and the identity fields. Ticket 42
// matches the one in the reply helpers; the levels are left to each test.
template <class A>
A identity_args() {
  auto a = kvtest::trade_identity<A>(kContext);
  a.ticket = 42;
  return a;
}

// The price must be above 0, while a stop loss or take profit of 0 is allowed and means that the
// level is not set. The upper limit of 1e9 is inclusive for all three. NaN must be refused
// explicitly or by a positively worded range test, since every ordered comparison with it is
// false.
TEST(ModifyPendingRequest, Ranges) {
  struct Case {
    std::uint64_t login;
    double price, sl, tp;
    bool ok;
  } cases[] = {
      {5, 1.1, 1.0, 1.2, true},
      {5, 1e9, 0, 0, true},
      {5, 1.1, -0.0, 0, true},
      {5, 0, 1.0, 1.2, false},
      {5, 1e9 + 1, 0, 0, false},
      {5, 1.1, -1, 1.2, false},
      {5, 1.1, 1.0, 1000000000.5, false},
      {5, 1.1, std::numeric_limits<double>::quiet_NaN(), 1.2, false},
      {std::uint64_t{1} << 53, 1.1, 1.0, 1.2, false},
  };
  for (const auto& c : cases) {
    auto a = identity_args<ModifyPendingArgs>();
    a.login = c.login;
    a.price = c.price;
    a.sl = c.sl;
    a.tp = c.tp;
    auto r = check_modify_pending_request(a);
    EXPECT_EQ(r.ok(), c.ok) << c.login << " " << c.price << " " << c.sl << " " << c.tp;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), "modify_pending_request_invalid");
    }
  }
  auto a = identity_args<ModifyPendingArgs>();
  a.ticket = 0;
  a.price = 1.1;
  EXPECT_EQ(check_modify_pending_request(a).error(), "modify_pending_request_invalid");
  a.ticket = 42;
  a.sl = -0.0;
  // -0.0 compares equal to 0.0, so an equality check would not notice the sign. The request must
  // carry plain zero; otherwise the sign could show up when the number is written as text.
  EXPECT_FALSE(std::signbit(check_modify_pending_request(a)->levels.sl));
}

// The full form of a trade result, with volume and price. Tests vary only the retcode, because
// that is what decides whether a claimed outcome is believed.
Json result(std::uint64_t retcode) {
  return Json{{"retcode", retcode}, {"order", 42}, {"deal", 0}, {"volume", 0.1}, {"price", 1.1}, {"comment", ""}};
}

// Side, kind and orderType describe the same order type and have to agree. Passing nullptr for
// result or after keeps the key with a null value, which is a different case from leaving the key
// out.
Json pending_reply(const char* outcome, Json result, Json after) {
  return Json{{"ok", true},         {"sent", true},   {"ticket", 42},        {"context", kContext},
              {"symbol", "EURUSD"}, {"side", "buy"},  {"kind", "buy_limit"}, {"orderType", 2},
              {"result", result},   {"after", after}, {"outcome", outcome}};
}

// The extra key is there to show that unknown fields are accepted in the reply but not copied into
// the record.
Json levels(double price, double sl, double tp) {
  return Json{{"price", price}, {"sl", sl}, {"tp", tp}, {"extra", 1}};
}

// A claimed "done" is believed only with retcode 10009 and levels that match the request. The
// difference of 5e-11 in 1.10000000005 is tolerated, while 1e-7 in 1.1000001 is not. For an unset
// stop loss, 1e-9 still counts as zero and 2e-9 does not. A claimed "rejected" needs a result with
// a retcode other than 10009 and levels read back, but those levels need not match the request.
TEST(ModifyPendingResult, DoneOnlyWhenTheLevelsReadBackMatch) {
  ModifyPendingRequest q{42, {1.1, 1.05, 1.15}};
  ModifyPendingRequest no_sl{42, {1.1, 0, 1.15}};
  struct Case {
    const char* what;
    ModifyPendingRequest request;
    Json reply;
    const char* outcome;
  } cases[] = {
      {"done", q, pending_reply("done", result(10009), levels(1.1, 1.05, 1.15)), "done"},
      {"within tolerance", q, pending_reply("done", result(10009), levels(1.10000000005, 1.05, 1.15)), "done"},
      {"beyond tolerance", q, pending_reply("done", result(10009), levels(1.1000001, 1.05, 1.15)), "unknown"},
      {"sl 0 exactly", no_sl, pending_reply("done", result(10009), levels(1.1, 0, 1.15)), "done"},
      {"sl 0 within 1e-9", no_sl, pending_reply("done", result(10009), levels(1.1, 1e-9, 1.15)), "done"},
      {"sl 0 beyond 1e-9", no_sl, pending_reply("done", result(10009), levels(1.1, 2e-9, 1.15)), "unknown"},
      {"done without after", q, pending_reply("done", result(10009), nullptr), "unknown"},
      {"done without result", q, pending_reply("done", nullptr, levels(1.1, 1.05, 1.15)), "unknown"},
      {"done with another retcode", q, pending_reply("done", result(10016), levels(1.1, 1.05, 1.15)), "unknown"},
      {"rejected", q, pending_reply("rejected", result(10013), levels(1.1, 1.0, 1.2)), "rejected"},
      {"rejected with done", q, pending_reply("rejected", result(10009), levels(1.1, 1.0, 1.2)), "unknown"},
      {"rejected without after", q, pending_reply("rejected", result(10013), nullptr), "unknown"},
      {"another word", q, pending_reply("placed", result(10009), levels(1.1, 1.05, 1.15)), "unknown"},
  };
  for (const auto& c : cases) {
    auto record = build_modify_pending_result(c.reply, c.request, kContext);
    // Even the doubtful replies must produce a record here: they are well formed, and only their
    // outcome is lowered to "unknown".
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ((*record)["outcome"], c.outcome) << c.what;
    EXPECT_EQ((*record)["symbol"], "EURUSD") << c.what;
    EXPECT_EQ((*record)["kind"], "buy_limit") << c.what;
    // The record keeps the requested levels, never the answer's.
    EXPECT_EQ((*record)["price"], c.request.levels.price) << c.what;
    // 14 is also the number of keys in the unknown record, so both kinds of record have the same
    // shape.
    EXPECT_EQ(record->size(), 14u) << c.what;
  }
  auto done =
      build_modify_pending_result(pending_reply("done", result(10009), levels(1.10000000005, 1.05, 1.15)), q, kContext);
  // The levels read back keep their own value, 1.10000000005, and lose the extra key, while the
  // top-level price stays at the requested 1.1.
  EXPECT_EQ((*done)["after"], Json::parse(R"({"price":1.10000000005,"sl":1.05,"tp":1.15})"));
  EXPECT_EQ((*done)["price"], 1.1);
}

// An orderType of 1 is refused because it contradicts the kind buy_limit, not just because of its
// range. Ticket 41 belongs to another order than the requested 42. Levels read back must be
// complete and within the same limits as requested ones.
TEST(ModifyPendingResult, MalformedFieldsGiveTheUnknownRecord) {
  ModifyPendingRequest q{42, {1.1, 1.05, 1.15}};
  auto with = [](const char* key, Json v) {
    Json r = pending_reply("done", result(10009), levels(1.1, 1.05, 1.15));
    r[key] = std::move(v);
    return r;
  };
  // The key is erased, not set to null. A null after is a valid way to say that nothing was read
  // back and still gives a record; a missing key makes the reply malformed.
  Json no_after = pending_reply("done", result(10009), nullptr);
  no_after.erase("after");
  const Json refused[] = {no_after,
                          with("orderType", 6),
                          with("orderType", 1),
                          with("kind", "buy_stop_limit"),
                          with("ticket", 41),
                          with("side", nullptr),
                          with("after", levels(-1, 1.05, 1.15)),
                          with("after", Json{{"price", 1.1}, {"sl", 1.05}}),
                          with("after", levels(1.1, 1.05, 1e9 + 1))};
  for (const auto& r : refused) EXPECT_FALSE(build_modify_pending_result(r, q, kContext)) << r.dump();
  // Only what the request and context supply is filled in, including the requested levels. What
  // would have come from the reply is null.
  EXPECT_EQ(modify_pending_unknown_result(q, kContext), Json::parse(R"({"outcome":"unknown","ticket":42,
    "terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo","symbol":null,"side":null,"kind":null,
    "orderType":null,"price":1.1,"sl":1.05,"tp":1.15,"result":null,"after":null})"));
}

// Both levels may be 0, which removes them, and either may be exactly 1e9. Infinity fails the
// upper limit like any other value that is too large.
TEST(SltpRequest, Ranges) {
  struct Case {
    double sl, tp;
    bool ok;
  } cases[] = {{0, 0, true},   {1e9, 1e9, true},           {1.1, 0, true},
               {-1, 0, false}, {1000000000.001, 0, false}, {0, std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) {
    auto a = identity_args<ModifySltpArgs>();
    a.sl = c.sl;
    a.tp = c.tp;
    auto r = check_sltp_request(a);
    EXPECT_EQ(r.ok(), c.ok) << c.sl << " " << c.tp;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), "sltp_request_invalid");
    }
  }
  auto a = identity_args<ModifySltpArgs>();
  // 2^53 is the first ticket refused, since above that point a double can no longer represent
  // every integer.
  a.ticket = std::uint64_t{1} << 53;
  EXPECT_EQ(check_sltp_request(a).error(), "sltp_request_invalid");
}

// Money and level have to agree: an amount is refused where the level is 0, even if the amount is
// 0 as well. The object must hold exactly the keys sl and tp. The row with sl and x has the right
// number of keys but a wrong name, and the array has two entries but no names, so counting alone
// is not enough.
TEST(LevelMoney, ANumberOnlyWhereTheLevelIsSet) {
  struct Case {
    Json money;
    double sl, tp;
    bool valid;
  } cases[] = {
      {Json::parse(R"({"sl":-12.5,"tp":null})"), 1.1, 0, true},
      {Json::parse(R"({"sl":-12.5,"tp":40})"), 1.1, 0, false},
      {Json::parse(R"({"sl":-12.5,"tp":40})"), 1.1, 1.3, true},
      {Json::parse(R"({"sl":null,"tp":null})"), 0, 0, true},
      {Json::parse(R"({"sl":0,"tp":null})"), 0, 0, false},
      {Json::parse(R"({"sl":null})"), 1.1, 0, false},
      {Json::parse(R"({"sl":null,"tp":null,"x":1})"), 1.1, 0, false},
      {Json::parse(R"({"sl":null,"x":null})"), 1.1, 0, false},
      {Json::parse(R"({"sl":"1","tp":null})"), 1.1, 0, false},
      {Json::array({nullptr, nullptr}), 1.1, 1.1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(level_money_valid(c.money, c.sl, c.tp), c.valid) << c.money.dump();
}

// The short form of a trade result, without volume and price, as the stop level records keep it.
Json reduced(std::uint64_t retcode) {
  return Json{{"retcode", retcode}, {"order", 0}, {"deal", 0}, {"comment", "ok"}};
}

// Fits the levels in sltp_reply: before has no take profit, so its amount is null, and after has
// both levels set, so it has two amounts. Changing either side alone breaks this match.
Json impact() {
  return Json::parse(R"({"currency":"USD","before":{"sl":-50.0,"tp":null},"after":{"sl":-20.5,"tp":80}})");
}

// The requested levels are echoed as sl 1.2345 and tp 1.3, and the check compares after with these
// echoed values, as it is given no levels of its own. The result is always a success with 10009,
// so tests of a real rejection must replace it.
Json sltp_reply(const char* outcome, Json after) {
  return Json{{"ok", true},
              {"sent", true},
              {"ticket", 42},
              {"context", kContext},
              {"symbol", "EURUSD"},
              {"side", "buy"},
              {"sl", 1.2345},
              {"tp", 1.3},
              {"result", reduced(10009)},
              {"after", after},
              {"before", Json{{"sl", 1.2}, {"tp", 0}}},
              {"positionId", 9001},
              {"levelImpact", impact()},
              {"updatedAt", 1700000000123},
              {"sendAt", 1700000000100},
              {"receiptTimeMsc", 1700000000200},
              {"outcome", outcome}};
}

Json stops(double sl, double tp) {
  return Json{{"sl", sl}, {"tp", tp}};
}

// The stop loss read back differs by 5e-10, which is within tolerance. The record shows 1.2345 at
// the top and the value actually read in after. Comparing the whole record also catches any added
// or missing key.
TEST(SltpResult, DoneCarriesTheLevelsAndTheirImpact) {
  auto record = build_sltp_result(sltp_reply("done", stops(1.2345000005, 1.3)), 42, kContext);
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, Json::parse(R"({"outcome":"done","ticket":42,"terminalPath":"/mt5/terminal64.exe","login":5,
    "server":"Demo","symbol":"EURUSD","side":"buy","sl":1.2345,"tp":1.3,
    "result":{"retcode":10009,"order":0,"deal":0,"comment":"ok"},"after":{"sl":1.2345000005,"tp":1.3},
    "before":{"sl":1.2,"tp":0.0},"positionId":9001,
    "levelImpact":{"currency":"USD","before":{"sl":-50.0,"tp":null},"after":{"sl":-20.5,"tp":80}},
    "updatedAt":1700000000123,"sendAt":1700000000100,"receiptTimeMsc":1700000000200})"));
}

// Here 1.23451 is off by 1e-5 and is no match. Retcode 10010 does not count as done, although it
// is not treated as malformed either. In the rejected rows, after equals the old levels of 1.2 and
// 0, as expected when nothing was changed.
TEST(SltpResult, OutcomeRules) {
  struct Case {
    const char* what;
    Json reply;
    const char* outcome;
  };
  auto with = [](Json r, const char* key, Json v) {
    r[key] = std::move(v);
    return r;
  };
  const Case cases[] = {
      {"beyond tolerance", sltp_reply("done", stops(1.23451, 1.3)), "unknown"},
      {"done without after", sltp_reply("done", nullptr), "unknown"},
      {"done without result", with(sltp_reply("done", stops(1.2345, 1.3)), "result", nullptr), "unknown"},
      {"done, retcode 10010", with(sltp_reply("done", stops(1.2345, 1.3)), "result", reduced(10010)), "unknown"},
      {"rejected", with(sltp_reply("rejected", stops(1.2, 0)), "result", reduced(10016)), "rejected"},
      {"rejected with done", sltp_reply("rejected", stops(1.2, 0)), "unknown"},
      {"rejected without after", with(sltp_reply("rejected", nullptr), "result", reduced(10016)), "unknown"},
  };
  for (const auto& c : cases) {
    auto record = build_sltp_result(c.reply, 42, kContext);
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ((*record)["outcome"], c.outcome) << c.what;
    EXPECT_EQ((*record)["symbol"], "EURUSD") << c.what;
    EXPECT_EQ((*record)["positionId"], 9001) << c.what;
    // The earlier levels and the position stay in the record whatever the outcome, so they remain
    // available when a change is in doubt.
    EXPECT_EQ((*record)["before"], Json::parse(R"({"sl":1.2,"tp":0.0})")) << c.what;
    // The impact is passed on only with a change that is done.
    EXPECT_TRUE((*record)["levelImpact"].is_null()) << c.what;
  }
}

// The impact is optional information. When it is malformed, or lacks a valid position or earlier
// levels to belong to, it becomes null and the outcome stays "done". For example, before has tp 0,
// so an amount of 1 for that level cannot be right and the whole impact is dropped, not just that
// amount.
TEST(SltpResult, TheLevelImpactIsDroppedUnlessEverythingFits) {
  auto impact_with = [](const char* key, Json v) {
    Json i = impact();
    i[key] = std::move(v);
    return i;
  };
  auto reply_with = [](const char* key, Json v) {
    return kvtest::edited(sltp_reply("done", stops(1.2345, 1.3)), key, v);
  };
  // Marks a key to be removed by the edit, which a null could not do because null is a value in
  // its own right.
  const Json& missing = kvtest::kMissing;
  struct Case {
    const char* what;
    Json reply;
  } dropped[] = {
      {"a fourth key", reply_with("levelImpact", impact_with("x", 1))},
      {"empty currency", reply_with("levelImpact", impact_with("currency", ""))},
      {"another currency", reply_with("levelImpact", impact_with("currency", "EUR"))},
      {"money at a missing level", reply_with("levelImpact", impact_with("before", Json{{"sl", -50}, {"tp", 1}}))},
      {"one entry", reply_with("levelImpact", impact_with("after", Json{{"sl", -20.5}}))},
      {"positionId 0", reply_with("positionId", 0)},
      {"no positionId", reply_with("positionId", missing)},
      {"no before", reply_with("before", missing)},
      {"malformed before", reply_with("before", Json{{"sl", -1}, {"tp", 0}})},
      {"no impact", reply_with("levelImpact", missing)},
  };
  for (const auto& c : dropped) {
    auto record = build_sltp_result(c.reply, 42, kContext);
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ((*record)["outcome"], "done") << c.what;
    EXPECT_TRUE((*record)["levelImpact"].is_null()) << c.what;
  }
  // Stamps are passed on one by one; 0 is a stamp.
  auto stamps = build_sltp_result(reply_with("updatedAt", 0), 42, kContext);
  // Checking for a nonzero stamp would turn this into null, so presence and type have to decide
  // instead.
  EXPECT_EQ((*stamps)["updatedAt"], 0);
  auto bad_stamp = build_sltp_result(reply_with("sendAt", 1.5), 42, kContext);
  EXPECT_TRUE((*bad_stamp)["sendAt"].is_null());
  // A stamp of 1.5 is not an integer and becomes null, but it does not take the impact with it.
  EXPECT_EQ((*bad_stamp)["levelImpact"], impact());
}

// These faults make the reply unusable as a whole, unlike a bad impact or stamp. They include an
// absent key, a level out of range, a result without its comment, half a pair of levels, a symbol
// of 129 characters and a ticket given as text.
TEST(SltpResult, MalformedFieldsGiveTheReducedUnknownRecord) {
  auto without = [](const char* key) {
    Json r = sltp_reply("done", stops(1.2345, 1.3));
    r.erase(key);
    return r;
  };
  auto with = [](const char* key, Json v) {
    Json r = sltp_reply("done", stops(1.2345, 1.3));
    r[key] = std::move(v);
    return r;
  };
  const Json refused[] = {without("after"),
                          without("result"),
                          without("sl"),
                          with("tp", -1),
                          with("sl", 1e9 + 1),
                          with("result", Json{{"retcode", 10009}, {"order", 0}, {"deal", 0}}),
                          with("after", Json{{"sl", 1.2345}}),
                          with("symbol", std::string(129, 'S')),
                          with("ticket", "42")};
  for (const auto& r : refused) EXPECT_FALSE(build_sltp_result(r, 42, kContext)) << r.dump();
  // Unlike the pending order's unknown record, this one has null levels, because the function
  // receives only the ticket and the context. It also has no keys for before, positionId or the
  // stamps.
  Json unknown = sltp_unknown_result(42, kContext);
  EXPECT_EQ(unknown, Json::parse(R"({"outcome":"unknown","ticket":42,"terminalPath":"/mt5/terminal64.exe",
    "login":5,"server":"Demo","symbol":null,"side":null,"sl":null,"tp":null,"result":null,"after":null,
    "levelImpact":null})"));
  // A reduced result with volume and price keeps neither.
  auto record = build_sltp_result(with("result", result(10009)), 42, kContext);
  ASSERT_TRUE(record);
  EXPECT_FALSE((*record)["result"].contains("volume"));
}

}  // namespace
