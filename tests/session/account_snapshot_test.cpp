/*
 * Tests the limits of a snapshot request, the check of the reply to it, and the money amounts kept
 * beside a position's sl and tp levels. args makes a request and reply builds the good answer to
 * that same request, with history cutting the page, so a test can spoil one thing and call check.
 * check passes kNow as the host clock, which keeps the time rules independent of the real time.
 * normalize_level_money edits a reply in place and has to run before the check, which refuses
 * amounts that the repair would clear.
 */
#include "session/account_snapshot.hpp"
#include "session/level_money.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using Ptr = Json::json_pointer;

// In milliseconds: 1000 times 1767225600, the end of the range in args, which is in seconds.
constexpr std::int64_t kNow = 1767225600000;  // the host clock of these tests

// A limit of 2 against the default total of 3 in reply gives a full first page with more to come,
// so both the item count and hasMore can be contradicted.
AccountSnapshotArgs args(const std::string& scope = "full", std::uint32_t offset = 0, std::uint32_t limit = 2) {
  return {table_context(), 1767000000, 1767225600, offset, limit, scope};
}

// The amounts in levelMoney have to agree with the levels: sl is 1.09 and may have one, tp is 0
// and so its amount must be null.
Json position() {
  return Json::parse(R"({"ticket":7001,"identifier":7001,"symbol":"EURUSD","type":0,"volume":0.1,
    "price_open":1.1,"price_current":1.105,"sl":1.09,"tp":0,"profit":-12.5,"swap":0,"time_msc":1767220000000,
    "time_update_msc":1767220000000,"levelMoney":{"sl":-100.0,"tp":null}})");
}
// Serves as an active order and as a history record alike.
Json order() {
  return Json::parse(R"({"ticket":8001,"symbol":"EURUSD","type":2,"state":1,"volume_initial":0.1,
    "volume_current":0.1,"price_open":1.09,"price_current":1.1,"price_stoplimit":0,"sl":0,"tp":0,
    "time_setup_msc":1767220000000,"time_done_msc":0})");
}
Json deal() {
  return Json::parse(R"({"ticket":9001,"order":8001,"position_id":7001,"symbol":"EURUSD","type":0,"entry":0,
    "volume":0.1,"price":1.1,"commission":-0.7,"swap":0,"profit":0,"fee":0,"time_msc":1767220000000,
    "comment":"","magic":0,"reason":0})");
}

Json history(const Json& record, std::uint64_t total, const AccountSnapshotArgs& a) {
  Json items = Json::array();
  // The test for offset >= total comes first because the subtraction is unsigned: offset 200 of
  // total 150 would wrap to a huge number and yield a full page. Offset 100 with limit 100 and
  // total 150 gives min(100, 50) = 50 items.
  std::uint64_t n = a.offset >= total ? 0 : std::min<std::uint64_t>(a.limit, total - a.offset);
  // The page holds copies of one record, so these replies pass with repeated tickets.
  for (std::uint64_t i = 0; i < n; ++i) items.push_back(record);
  return {{"items", items},
          {"total", total},
          {"offset", a.offset},
          {"limit", a.limit},
          {"fromTimeSec", a.from_time_sec},
          {"toTimeSec", a.to_time_sec},
          {"hasMore", a.offset + a.limit < total},
          {"sourceTimeMsc", nullptr},
          {"receiptTimeMsc", kNow}};
}

// The context and the paging values are echoed from the request, so the same args must be given to
// check; otherwise a good reply is refused.
Json reply(const AccountSnapshotArgs& a, std::uint64_t total = 3) {
  Json r = {
      {"ok", true},
      {"context", a.context},
      {"tradingAllowed", false},
      {"source", "MT5 account history (not internal ledger)"},
      {"receiptTimeMsc", kNow},
      {"readDurationMs", 1.5},
      {"timing", {{"queueMs", 0.1}, {"connectorMs", 1.0}, {"mt5ReadMs", 0.5}, {"natvMs", 0.2}}},
      {"account",
       {{"balance", 1000.0},
        {"equity", 990.5},
        {"margin", 0},
        {"freeMargin", 990.5},
        {"currency", "USD"},
        {"leverage", 100},
        {"permissions",
         {{"accountTradeAllowed", "allowed"}, {"accountTradeExpert", "denied"}, {"terminalTradeAllowed", "unknown"}}},
        {"sourceTimeMsc", nullptr},
        {"receiptTimeMsc", kNow}}}};
  // "full" passes this test and the next one and gets all four sections, "current" only these two
  // and "history" only the last two.
  if (a.scope != "history") {
    r["positions"] = {{"items", {position()}}, {"sourceTimeMsc", nullptr}, {"receiptTimeMsc", kNow}};
    // A section may be received before the reply as a whole, here by one millisecond. One received
    // after it, at kNow + 1, is refused.
    r["activeOrders"] = {{"items", {order()}}, {"sourceTimeMsc", nullptr}, {"receiptTimeMsc", kNow - 1}};
  }
  if (a.scope != "current") {
    r["orderHistory"] = history(order(), total, a);
    r["dealHistory"] = history(deal(), total, a);
  }
  return r;
}

std::string check(const Json& r, const AccountSnapshotArgs& a) {
  Status s = check_account_snapshot(r, a, kNow);
  return s ? "ok" : s.error();
}

TEST(AccountSnapshot, RequestLimits) {
  // Accepted rows sit on the limits and refused rows just beyond: limit 1 to 500, offset up to
  // 10000, a span of up to 2678400 seconds, which is 31 days of 86400. The row ending at
  // 253402300800 spans only 11 seconds, so its end alone refuses it. from must be above 0 and
  // below to, and the scope must match in letter case.
  struct Case {
    std::int64_t from, to;
    std::uint32_t offset, limit;
    const char* scope;
    bool valid;
  } cases[] = {
      {1767000000, 1767225600, 0, 1, "current", true},
      {1767000000, 1767000000 + 2678400, 10000, 500, "full", true},
      {1, 2, 0, 100, "history", true},
      {1767000000, 1767225600, 0, 0, "current", false},
      {1767000000, 1767225600, 0, 501, "current", false},
      {1767000000, 1767225600, 10001, 100, "current", false},
      {1767000000, 1767000000 + 2678401, 0, 100, "current", false},
      {253402300799 - 10, 253402300800, 0, 100, "current", false},
      {253402300799 - 10, 253402300799, 0, 100, "current", true},
      {0, 100, 0, 100, "current", false},
      {-5, 100, 0, 100, "current", false},
      {100, 100, 0, 100, "current", false},
      {200, 100, 0, 100, "current", false},
      {1767000000, 1767225600, 0, 100, "Current", false},
      {1767000000, 1767225600, 0, 100, "", false},
  };
  for (const auto& c : cases) {
    AccountSnapshotArgs a{table_context(), c.from, c.to, c.offset, c.limit, c.scope};
    EXPECT_EQ(snapshot_request_valid(a), c.valid)
        << c.from << " " << c.to << " " << c.offset << " " << c.limit << " " << c.scope;
  }
}

TEST(AccountSnapshot, RequestParameters) {
  // Offset 100 and limit 50 differ, so swapping them would show. The request calls its range from
  // and to, while the reply echoes it as fromTimeSec and toTimeSec.
  AccountSnapshotArgs a = args("history", 100, 50);
  EXPECT_EQ(snapshot_request_params(a), Json({{"context", table_context()},
                                              {"from", 1767000000},
                                              {"to", 1767225600},
                                              {"offset", 100},
                                              {"limit", 50},
                                              {"scope", "history"}}));
}

TEST(AccountSnapshot, GoodRepliesOfEveryScopePass) {
  for (const char* scope : {"current", "history", "full"}) {
    EXPECT_EQ(check(reply(args(scope)), args(scope)), "ok") << scope;
  }
  // Sections outside the scope may also be null.
  Json current = reply(args("current"));
  current["orderHistory"] = nullptr;
  EXPECT_EQ(check(current, args("current")), "ok");
  Json past = reply(args("history"));
  past["positions"] = nullptr;
  past["activeOrders"] = nullptr;
  EXPECT_EQ(check(past, args("history")), "ok");
}

// One field out of its rule per row, each refused whole.
TEST(AccountSnapshot, OneBadFieldRefusesTheReply) {
  // Some rows break a relation, not a type. With offset 0 and limit 2, total 2 contradicts hasMore
  // true because 2 < 2 is false, and hasMore false contradicts 2 < 3. A total of 10001 agrees with
  // the items and with hasMore, so its size alone refuses it. The context has to match the request
  // in number types as well, and may hold no further key.
  struct Case {
    const char* path;
    std::optional<Json> value;  // nothing: the key is removed
    // The scope shapes both the request and the good reply, so /dealHistory under "current" and
    // /positions under "history" add a section that was not asked for.
    const char* scope = "full";
  } cases[] = {
      {"/ok", Json(1)},
      {"/context/sessionId", Json("1767225600000-2")},
      {"/context/login", Json(123.0)},
      {"/context/extra", Json(1)},
      {"/tradingAllowed", Json(true)},
      {"/tradingAllowed", std::nullopt},
      {"/source", Json("MT5 account history")},
      {"/receiptTimeMsc", Json(kNow + 5001)},
      {"/receiptTimeMsc", Json(0)},
      {"/receiptTimeMsc", Json(1767225600000.0)},
      {"/account", std::nullopt},
      {"/account/balance", Json("1000")},
      {"/account/margin", Json(-0.01)},
      {"/account/currency", Json("EUR")},
      {"/account/permissions/accountTradeExpert", Json("Allowed")},
      {"/account/permissions/terminalTradeAllowed", std::nullopt},
      {"/account/sourceTimeMsc", std::nullopt},
      {"/account/sourceTimeMsc", Json(kNow)},
      {"/account/receiptTimeMsc", Json(kNow + 1)},
      {"/positions/receiptTimeMsc", Json(kNow + 1)},
      {"/positions/items", Json::object()},
      {"/activeOrders", std::nullopt},
      {"/dealHistory", Json::object(), "current"},
      {"/positions", Json::object(), "history"},
      {"/orderHistory/total", Json(10001)},
      {"/orderHistory/total", Json(2)},
      {"/orderHistory/hasMore", Json(false)},
      {"/orderHistory/hasMore", Json(1)},
      {"/orderHistory/offset", Json(1)},
      {"/orderHistory/limit", Json(2.0)},
      {"/dealHistory/fromTimeSec", Json(1767000001)},
      {"/dealHistory/toTimeSec", std::nullopt},
      {"/dealHistory/items/2", deal()},
      {"/positions/items/0/ticket", Json(0)},
      {"/positions/items/0/identifier", Json(9007199254740992ULL)},
      {"/positions/items/0/extra", Json(1)},
      {"/positions/items/0/swap", std::nullopt},
      {"/positions/items/0/symbol", Json("")},
      {"/positions/items/0/volume", Json(-0.01)},
      {"/positions/items/0/time_msc", Json(1767220000000.0)},
      {"/positions/items/0/levelMoney", Json({{"sl", -100.0}, {"tp", 5.0}})},
      {"/activeOrders/items/0/type", Json(-1)},
      {"/activeOrders/items/0/symbol", Json(std::string(129, 'E'))},
      {"/activeOrders/items/0/price_stoplimit", Json(nullptr)},
      {"/orderHistory/items/0/levelMoneyBefore",
       Json({{"sl", 1.0}, {"tp", 0}, {"money", {{"sl", 1}, {"tp", nullptr}}}})},
      {"/dealHistory/items/0/comment", Json(std::string(129, 'c'))},
      {"/dealHistory/items/0/comment", Json("a\tb")},
      {"/dealHistory/items/0/comment", Json("a\u0085b")},
      {"/dealHistory/items/0/magic", Json("0")},
  };
  // levelMoneyBefore is refused on an order, although a position may carry it. The comment with
  // U+0085 holds a control character outside ASCII, which a test for codes below 0x20 alone would
  // let through.
  for (const auto& c : cases) {
    AccountSnapshotArgs a = args(c.scope);
    Json r = reply(a);
    Ptr ptr(c.path);
    // Assigning through the pointer also creates what is not there: the extra keys, and index 2 of
    // the two deals, which makes a third item on a page limited to 2.
    if (c.value) {
      r[ptr] = *c.value;
    } else {
      // Erasing by name works on objects only, so a row that removes something must name an object
      // key, not a list index. For /account the parent is the reply itself.
      r[ptr.parent_pointer()].erase(ptr.back());
    }
    EXPECT_EQ(check(r, a), "account_snapshot_invalid") << c.path << " = " << (c.value ? c.value->dump() : "-");
  }
}

TEST(AccountSnapshot, AcceptedEdgeValues) {
  // These are the near sides of refusals tested above. The receipt time may run 5000 ms ahead of
  // the host clock but not 5001, and text may have 128 characters but not 129. An empty symbol
  // passes on a deal and not on a position. -0.0 equals zero and so is not negative, unlike -0.01.
  struct Case {
    const char* path;
    Json value;
  } cases[] = {
      {"/receiptTimeMsc", Json(kNow + 5000)},
      {"/dealHistory/items/0/symbol", Json("")},
      {"/dealHistory/items/0/comment", Json(std::string(128, 'c'))},
      {"/positions/items/0/profit", Json(-12.5)},
      {"/positions/items/0/volume", Json::parse("1e-3")},
      {"/positions/items/0/volume", Json(-0.0)},
      {"/positions/items/0/levelMoneyBefore",
       Json({{"sl", 1.08}, {"tp", 0}, {"money", {{"sl", -200.0}, {"tp", nullptr}}}})},
      {"/activeOrders/items/0/symbol", Json(std::string(128, 'E'))},
  };
  for (const auto& c : cases) {
    AccountSnapshotArgs a = args();
    Json r = reply(a);
    r[Ptr(c.path)] = c.value;
    EXPECT_EQ(check(r, a), "ok") << c.path << " = " << c.value.dump();
  }
}

TEST(AccountSnapshot, HistoryPaging) {
  // Offset 100 of 150 leaves 50 items, and 100 + 100 < 150 is false, so nothing follows. Offset
  // 9999 with limit 1 takes the last of 10000. An offset at or past the total is no error: it gets
  // an empty page.
  struct Case {
    std::uint32_t offset, limit;
    std::uint64_t total;
    std::size_t items;
    bool has_more;
  } cases[] = {
      {100, 100, 150, 50, false}, {200, 100, 150, 0, false},   {0, 100, 150, 100, true},
      {0, 500, 0, 0, false},      {10000, 1, 10000, 0, false}, {9999, 1, 10000, 1, false},
  };
  for (const auto& c : cases) {
    AccountSnapshotArgs a = args("history", c.offset, c.limit);
    Json r = reply(a, c.total);
    // The helper's page is first held against the figures written by hand; a wrong page from
    // history would otherwise make the checks below prove nothing.
    ASSERT_EQ(r["dealHistory"]["items"].size(), c.items);
    ASSERT_EQ(r["dealHistory"]["hasMore"], c.has_more);
    EXPECT_EQ(check(r, a), "ok") << c.offset << " " << c.limit << " " << c.total;
    // One item short of the page, or one too many, is refused.
    Json shorter = r;
    // total and hasMore stay as they were, so the item count alone is wrong. An empty page has
    // nothing to take away and gets one item too many instead.
    if (c.items > 0) {
      shorter["dealHistory"]["items"].erase(0);
    } else {
      shorter["dealHistory"]["items"].push_back(deal());
    }
    EXPECT_EQ(check(shorter, a), "account_snapshot_invalid") << c.offset << " " << c.limit << " " << c.total;
  }
}

TEST(LevelMoney, Validity) {
  // The value needs exactly the keys sl and tp, with a number or null in each. A number needs a
  // level above zero: the amount 40 for tp is refused when the level is 0 and accepted when it is
  // 1.2, and a level of -1 cannot have an amount either.
  struct Case {
    const char* value;
    double sl, tp;
    bool valid;
  } cases[] = {
      {R"({"sl":-12.5,"tp":null})", 1.1, 0, true},
      {R"({"sl":-12.5,"tp":40})", 1.1, 0, false},
      {R"({"sl":null,"tp":null})", 0, 0, true},
      {R"({"sl":-12.5,"tp":40})", 1.1, 1.2, true},
      {R"({"sl":null})", 1.1, 1.2, false},
      {R"({"sl":null,"tp":null,"x":1})", 1.1, 1.2, false},
      {R"({"sl":"1","tp":null})", 1.1, 1.2, false},
      {R"({"sl":1,"tp":null})", -1, 0, false},
      {R"([null,null])", 0, 0, false},
      {"null", 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(level_money_valid(Json::parse(c.value), c.sl, c.tp), c.valid) << c.value << " " << c.sl << " " << c.tp;
  }
}

TEST(LevelMoney, RepairOfPositions) {
  // A bad amount is cleared alone: "-5" for sl becomes null while tp keeps its 7. A missing or
  // additional key, or a value that is no object, clears both. levelMoneyBefore is not mended but
  // dropped, for example when its levels equal the current ones; it stays when it is well formed
  // and says sl 1.08 against the current 1.09.
  struct Case {
    const char* position;     // merged into a position
    const char* level_money;  // the repaired value; nullptr: unchanged
    bool keeps_before;
  } cases[] = {
      {R"({"sl":1.1,"tp":0,"levelMoney":{"sl":-25.0,"tp":3.0}})", R"({"sl":-25.0,"tp":null})", false},
      {R"({"sl":1.1,"tp":1.2,"levelMoney":{"sl":1,"tp":2,"x":3}})", R"({"sl":null,"tp":null})", false},
      {R"({"sl":1.1,"tp":1.2,"levelMoney":{}})", R"({"sl":null,"tp":null})", false},
      {R"({"sl":1.1,"tp":1.2,"levelMoney":{"sl":"-5","tp":7}})", R"({"sl":null,"tp":7.0})", false},
      {R"({"sl":1.1,"tp":1.2,"levelMoney":{"sl":-5,"tp":7}})", nullptr, false},
      {R"({"sl":1.1,"tp":1.2,"levelMoney":[1,2]})", R"({"sl":null,"tp":null})", false},
      {R"({"sl":"1.1","tp":1.2,"levelMoney":{"sl":-5,"tp":7}})", R"({"sl":null,"tp":7.0})", false},
      {R"({"sl":1.09,"tp":0,"levelMoneyBefore":{"sl":1.09,"tp":0,"money":{"sl":1,"tp":null}}})", nullptr, false},
      {R"({"sl":1.09,"tp":0,"levelMoneyBefore":{"sl":1.08,"tp":0,"money":{"sl":1,"tp":null},"x":0}})", nullptr, false},
      {R"({"sl":1.09,"tp":0,"levelMoneyBefore":{"sl":1.08,"tp":0,"money":{"sl":1,"tp":2}}})", nullptr, false},
      {R"({"sl":1.09,"tp":0,"levelMoneyBefore":{"sl":-1,"tp":0,"money":{"sl":null,"tp":null}}})", nullptr, false},
      {R"({"sl":1.09,"tp":0,"levelMoneyBefore":{"sl":1.08,"tp":0,"money":{"sl":1,"tp":null}}})", nullptr, true},
  };
  for (const auto& c : cases) {
    AccountSnapshotArgs a = args("current");
    Json r = reply(a);
    Json& item = r["positions"]["items"][0];
    Json original_money = item["levelMoney"];
    // update replaces whole top-level values, so a row's levelMoney takes the place of the old
    // object and does not inherit its -100.
    item.update(Json::parse(c.position));
    // Has to be read before the repair changes item in place; for a nullptr row it would otherwise
    // compare the result with itself.
    Json expected_money = c.level_money ? Json::parse(c.level_money) : item["levelMoney"];
    normalize_level_money(r);
    EXPECT_TRUE(kv::json::strict_equal(item["levelMoney"], expected_money))
        << c.position << " -> " << item["levelMoney"];
    EXPECT_EQ(item.contains("levelMoneyBefore"), c.keeps_before) << c.position;
    // The repair clears amounts but leaves prices alone, so the row with the text "1.1" as its sl
    // keeps a price that is no number and is not put through the full check. The other rows must
    // pass it once repaired.
    if (item["sl"].is_number()) {
      EXPECT_EQ(check(r, a), "ok") << c.position;
    }
  }
  // Without levelMoney a position gets both nulls.
  Json r = reply(args("current"));
  r["positions"]["items"][0].erase("levelMoney");
  normalize_level_money(r);
  EXPECT_EQ(r["positions"]["items"][0]["levelMoney"], Json({{"sl", nullptr}, {"tp", nullptr}}));
  // Replies without a list of positions are left alone.
  for (const char* odd :
       {R"({"positions":null})", R"({"positions":{"items":{}}})", R"([1])", R"({"positions":{"items":[1,null]}})"}) {
    // The last of these does have a list, but its entries 1 and null are no objects and get no
    // levelMoney.
    Json value = Json::parse(odd);
    normalize_level_money(value);
    EXPECT_EQ(value, Json::parse(odd));
  }
}

}  // namespace
