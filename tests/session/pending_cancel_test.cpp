/*
 * Tests two order operations that share the trade result type: placing a pending order and
 * cancelling one by its ticket. Both check their arguments first, then weigh a reply against what
 * was asked before building a record. A claim that a pending reply's trade result contradicts
 * gives no record, whereas an unproved cancel claim still gives one, with its outcome lowered to
 * "unknown". Replies whose echoed or required fields are malformed are refused in both, and
 * separate functions build the unknown record from the request or ticket and the context.
 */
#include "session/cancel/cancel_order.hpp"
#include "session/pending/pending_order.hpp"

#include "session/trade_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;

const Json kContext = kvtest::trade_context();

// A buy limit at 1.1 is the reference for the stop cases: unless a case changes the kind, sl must
// lie below 1.1 and tp above it.
PendingOrderArgs pending_args() {
  auto a = kvtest::trade_identity<PendingOrderArgs>(kContext);
  a.symbol = "EURUSD";
  a.kind = "buy_limit";
  a.volume_text = "0.1";
  a.request_id = "req-1";
  a.price = 1.1;
  return a;
}

TEST(PendingRequest, ChecksRunInOrder) {
  struct Case {
    const char* what;
    void (*change)(PendingOrderArgs&);
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"plain", [](PendingOrderArgs&) {}, nullptr},
      {"login 0", [](PendingOrderArgs& a) { a.login = 0; }, "pending_request_invalid"},
      {"server tab", [](PendingOrderArgs& a) { a.server = "De\tmo"; }, "pending_request_invalid"},
      {"symbol blank", [](PendingOrderArgs& a) { a.symbol = " "; }, "symbol_invalid"},
      {"kind capitals", [](PendingOrderArgs& a) { a.kind = "BUY_LIMIT"; }, "kind_invalid"},
      {"kind hyphen", [](PendingOrderArgs& a) { a.kind = "buy-limit"; }, "kind_invalid"},
      {"kind stop limit", [](PendingOrderArgs& a) { a.kind = "buy_stop_limit"; }, "kind_invalid"},
      {"volume", [](PendingOrderArgs& a) { a.volume_text = "1000"; }, "volume_invalid"},
      {"request id", [](PendingOrderArgs& a) { a.request_id = "a b"; }, "request_id_invalid"},
      {"price 0", [](PendingOrderArgs& a) { a.price = 0; }, "price_invalid"},
      {"price negative", [](PendingOrderArgs& a) { a.price = -1.1; }, "price_invalid"},
      {"sl 0", [](PendingOrderArgs& a) { a.sl = 0; }, "stop_invalid"},
      {"buy limit sl equal", [](PendingOrderArgs& a) { a.sl = 1.1; }, "stop_side_invalid"},
      {"buy limit sl above", [](PendingOrderArgs& a) { a.sl = 1.2; }, "stop_side_invalid"},
      {"buy limit tp equal", [](PendingOrderArgs& a) { a.tp = 1.1; }, "stop_side_invalid"},
      {"buy limit both right",
       [](PendingOrderArgs& a) {
         // The accepted order for a buy is sl 1.09, price 1.1, tp 1.12. Equality is not enough, as
         // the cases with a stop at exactly 1.1 show.
         a.sl = 1.09;
         a.tp = 1.12;
       },
       nullptr},
      {"sell stop tp above",
       [](PendingOrderArgs& a) {
         // For a sell the sides swap, so a tp of 1.2 above the price of 1.1 is wrong.
         a.kind = "sell_stop";
         a.tp = 1.2;
       },
       "stop_side_invalid"},
      {"sell limit both right",
       [](PendingOrderArgs& a) {
         a.kind = "sell_limit";
         a.sl = 1.2;
         a.tp = 1.0;
       },
       nullptr},
      {"sell sl below",
       [](PendingOrderArgs& a) {
         a.kind = "sell_limit";
         a.sl = 1.0;
       },
       "stop_side_invalid"},
      {"negative sl before the side of tp",
       [](PendingOrderArgs& a) {
         // Here sl is negative and tp 1.0 is on the wrong side for a buy. The error must be the
         // one for the bad value.
         a.sl = -1;
         a.tp = 1.0;
       },
       "stop_invalid"},
      {"tp negative before the side of sl",
       [](PendingOrderArgs& a) {
         // The mirrored case: sl 1.2 is on the wrong side, but the negative tp wins. With the case
         // before, it proves that the values of both stops are checked before the side of either.
         a.sl = 1.2;
         a.tp = -1;
       },
       "stop_invalid"},
      {"expiration 0", [](PendingOrderArgs& a) { a.expiration = 0; }, "expiration_invalid"},
      {"expiration 1", [](PendingOrderArgs& a) { a.expiration = 1; }, nullptr},
      {"side before expiration",
       [](PendingOrderArgs& a) {
         // Both fields are bad; the side error shows that expiration is checked after the stops.
         a.sl = 1.2;
         a.expiration = 0;
       },
       "stop_side_invalid"},
  };
  for (const auto& c : cases) {
    auto a = pending_args();
    c.change(a);
    auto r = check_pending_request(a);
    // The null case must be split off first, because there is no error text to compare for an
    // accepted request.
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.what << ": " << (r.ok() ? "" : r.error());
    } else {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error(), c.error) << c.what;
    }
  }
}

TEST(PendingOutcome, FromRetcodeOrderAndDeal) {
  // An order counts as placed only with retcode 10009 or 10008, a nonzero order and no deal: 10009
  // with deal 9 is unknown. A rejection needs order and deal both 0, so 10015 with order 5 is
  // unknown.
  struct Case {
    std::uint64_t retcode, order, deal;
    const char* outcome;
  } cases[] = {
      {10009, 123456, 0, "placed"}, {10008, 123456, 0, "placed"},  {10009, 123456, 9, "unknown"},
      {10008, 0, 0, "unknown"},     {10010, 123456, 0, "unknown"}, {10011, 0, 0, "unknown"},
      {10012, 0, 0, "unknown"},     {10031, 0, 0, "unknown"},      {0, 0, 0, "unknown"},
      {10015, 0, 0, "rejected"},    {10015, 5, 0, "unknown"},      {10015, 0, 5, "unknown"},
  };
  for (const auto& c : cases) {
    // Volume stays at 0.1 even in the rejected case. Unlike open_outcome, pending_outcome does not
    // let a nonzero volume cast doubt on a rejection.
    EXPECT_EQ(pending_outcome(TradeResult{c.retcode, c.order, c.deal, 0.1, 1.1, "", true}), c.outcome)
        << c.retcode << " " << c.order << " " << c.deal;
  }
  EXPECT_EQ(pending_outcome(std::nullopt), "unknown");
}

// The reply echoes no sl, tp or expiration, so the record can only take those from the request.
Json pending_reply(const char* outcome, Json result) {
  return Json{{"ok", true},         {"sent", true},        {"context", kContext}, {"requestId", "req-1"},
              {"symbol", "EURUSD"}, {"kind", "buy_limit"}, {"volumeText", "0.1"}, {"volume", 0.1},
              {"price", 1.1},       {"outcome", outcome},  {"result", result}};
}

TEST(PendingResult, PlacedCarriesTheNewTicketAndEverythingElseProvesItself) {
  auto a = pending_args();
  // Must stay below the price of 1.1, since the request is dereferenced without a check.
  a.sl = 1.05;
  a.expiration = 1700000000;
  auto q = *check_pending_request(a);
  const Json placed = Json::parse(R"({"retcode":10009,"order":123456,"deal":0,"volume":0.1,"price":1.1,
    "comment":"placed"})");
  auto record = build_pending_result(pending_reply("placed", placed), q, kContext);
  ASSERT_TRUE(record);
  // The new ticket 123456 appears both inside the result and as the record's own "order".
  EXPECT_EQ(*record, Json::parse(R"({"outcome":"placed","requestId":"req-1","symbol":"EURUSD","kind":"buy_limit",
    "volumeText":"0.1","volume":0.1,"price":1.1,"sl":1.05,"tp":null,"expiration":1700000000,
    "terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo","result":{"retcode":10009,"order":123456,
    "deal":0,"volume":0.1,"price":1.1,"comment":"placed"},"order":123456})"));
  EXPECT_EQ(record->size(), 15u);

  // Without a reply the requested values, such as the expiration, survive, while result and ticket
  // are null.
  Json unknown = pending_unknown_result(q, kContext);
  EXPECT_EQ(unknown["outcome"], "unknown");
  EXPECT_TRUE(unknown["result"].is_null() && unknown["order"].is_null());
  EXPECT_EQ(unknown["expiration"], 1700000000);

  Json last_bit = pending_reply("placed", placed);
  // The smallest possible step above 1.1: the echoed price must match exactly, with no tolerance.
  last_bit["price"] = std::nextafter(1.1, 2.0);
  EXPECT_FALSE(build_pending_result(last_bit, q, kContext));
  Json wrong_kind = pending_reply("placed", placed);
  wrong_kind["kind"] = "sell_limit";
  EXPECT_FALSE(build_pending_result(wrong_kind, q, kContext));
  // The result has retcode 10009, an order and no deal, which means placed, so the claim
  // "rejected" contradicts it and no record is built.
  EXPECT_FALSE(build_pending_result(pending_reply("rejected", placed), q, kContext));

  const Json refused = Json::parse(R"({"retcode":10015,"order":0,"deal":0,"volume":0,"price":0,"comment":"bad"})");
  auto rejected = build_pending_result(pending_reply("rejected", refused), q, kContext);
  ASSERT_TRUE(rejected);
  EXPECT_EQ((*rejected)["outcome"], "rejected");
  // The result's order number 0 becomes null in the record, so it cannot be taken for a ticket.
  EXPECT_TRUE((*rejected)["order"].is_null());
  EXPECT_EQ((*rejected)["result"]["retcode"], 10015);
}

TicketArgs ticket_args(std::uint64_t ticket) {
  auto a = kvtest::trade_identity<TicketArgs>(kContext);
  a.ticket = ticket;
  return a;
}

TEST(CancelRequest, TicketAndIdentityRanges) {
  EXPECT_TRUE(check_cancel_request(ticket_args(1)).ok());
  // 2^53 - 1 is the largest ticket accepted. Up to there a double holds each integer exactly; 2^53
  // itself is refused.
  EXPECT_TRUE(check_cancel_request(ticket_args((std::uint64_t{1} << 53) - 1)).ok());
  EXPECT_EQ(check_cancel_request(ticket_args(0)).error(), "cancel_request_invalid");
  EXPECT_EQ(check_cancel_request(ticket_args(std::uint64_t{1} << 53)).error(), "cancel_request_invalid");
  auto a = ticket_args(1);
  // A bad identity gives the same error code as a bad ticket, unlike the per-field codes for
  // pending orders.
  a.server = "";
  EXPECT_EQ(check_cancel_request(a).error(), "cancel_request_invalid");
}

// Outcome and gone are Json rather than string and bool, so that tests can pass null for either.
// Ticket 42 must match the one given to build_cancel_result.
Json cancel_reply(Json outcome, Json gone, Json result) {
  return Json{{"ok", true},         {"sent", true},      {"ticket", 42},      {"context", kContext},
              {"symbol", "EURUSD"}, {"side", "buy"},     {"volume", 0.1},     {"orderType", 2},
              {"result", result},   {"orderGone", gone}, {"outcome", outcome}};
}

Json retcode(std::uint64_t r) {
  return Json{{"retcode", r}, {"order", 42}, {"deal", 0}, {"volume", 0.1}, {"price", 1.1}, {"comment", ""}};
}

TEST(CancelResult, TheReplysWordCountsOnlyWithItsEvidence) {
  // "cancelled" stands only with retcode 10009 and orderGone true. "rejected" stands only with a
  // result of another retcode and orderGone false. Any mismatch gives "unknown": "rejected" with
  // 10013 but the order gone proves neither.
  struct Case {
    const char* what;
    Json reply;
    const char* outcome;
  } cases[] = {
      {"cancelled", cancel_reply("cancelled", true, retcode(10009)), "cancelled"},
      {"cancelled, order still there", cancel_reply("cancelled", false, retcode(10009)), "unknown"},
      {"cancelled, gone unknown", cancel_reply("cancelled", nullptr, retcode(10009)), "unknown"},
      {"cancelled, other retcode", cancel_reply("cancelled", true, retcode(10013)), "unknown"},
      {"cancelled without result", cancel_reply("cancelled", true, nullptr), "unknown"},
      {"rejected", cancel_reply("rejected", false, retcode(10013)), "rejected"},
      {"rejected with done", cancel_reply("rejected", false, retcode(10009)), "unknown"},
      {"rejected without result", cancel_reply("rejected", false, nullptr), "unknown"},
      {"rejected but gone", cancel_reply("rejected", true, retcode(10013)), "unknown"},
      {"another word", cancel_reply("done", true, retcode(10009)), "unknown"},
      {"not a string", cancel_reply(nullptr, true, retcode(10009)), "unknown"},
  };
  for (const auto& c : cases) {
    auto record = build_cancel_result(c.reply, 42, kContext);
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ((*record)["outcome"], c.outcome) << c.what;
    // Even an unproved outcome keeps the order's details.
    EXPECT_EQ((*record)["symbol"], "EURUSD") << c.what;
    EXPECT_EQ((*record)["orderType"], 2) << c.what;
    EXPECT_EQ(record->size(), 10u) << c.what;
    // orderGone only serves as evidence for the outcome and is not passed on in the record.
    EXPECT_FALSE(record->contains("orderGone"));
  }
  Json no_outcome = cancel_reply("cancelled", true, retcode(10009));
  // A missing outcome is treated like an unproved one: the record is still built.
  no_outcome.erase("outcome");
  EXPECT_EQ((*build_cancel_result(no_outcome, 42, kContext))["outcome"], "unknown");
}

TEST(CancelResult, MalformedFieldsGiveTheUnknownRecord) {
  // Starts from a reply that is accepted as it is, so the single replaced field must be what
  // causes the refusal.
  auto with = [](const char* key, Json v) {
    Json r = cancel_reply("cancelled", true, retcode(10009));
    r[key] = std::move(v);
    return r;
  };
  Json no_gone = cancel_reply("cancelled", true, retcode(10009));
  // Leaving the key out refuses the whole reply, whereas orderGone null only makes the outcome
  // unknown.
  no_gone.erase("orderGone");
  // Types count as well as values: ticket 42.0 and orderGone "true" are refused. An empty result
  // object is malformed, although a null result is tolerated. Order types 0, 1 and 8 are refused,
  // while the accepted replies use 2.
  const Json refused[] = {with("ticket", 43),
                          with("ticket", 42.0),
                          with("orderType", 0),
                          with("orderType", 1),
                          with("orderType", 8),
                          with("symbol", ""),
                          with("side", "Buy"),
                          with("volume", -0.1),
                          with("volume", "0.1"),
                          with("orderGone", "true"),
                          with("result", Json::object()),
                          with("context", Json::object()),
                          no_gone};
  for (const auto& r : refused) EXPECT_FALSE(build_cancel_result(r, 42, kContext)) << r.dump();
  // Here the order's details are null, because only the ticket and the context are known; an
  // unproved outcome in a well-formed reply keeps them.
  EXPECT_EQ(cancel_unknown_result(42, kContext), Json::parse(R"({"outcome":"unknown","ticket":42,
    "terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo","symbol":null,"side":null,"volume":null,
    "orderType":null,"result":null})"));
}

}  // namespace
