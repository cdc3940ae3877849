/*
 * Tests how a market order is opened: arguments are checked into a request, a trade result is
 * classified, and a reply is turned into a record. check_open_request yields the request that
 * build_open_result later compares with the reply, and the outcome claimed by the reply must agree
 * with its own trade result. A reply that does not fit gives no record, while open_unknown_result
 * builds one from the request and context alone. Arguments and replies start from the same
 * constant context, so they match until a test edits one of them.
 */
#include "session/open/market_order.hpp"

#include "session/trade_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;

const Json kContext = kvtest::trade_context();

// The baseline has to pass check_open_request as it stands. Tests alter a copy of it, so a refusal
// can be traced to the altered fields.
OpenPositionArgs args() {
  auto a = kvtest::trade_identity<OpenPositionArgs>(kContext);
  a.symbol = "EURUSD";
  a.side = "buy";
  a.volume_text = "0.1";
  a.request_id = "req-1";
  return a;
}

TEST(OpenRequest, VolumeTexts) {
  // These mark the edges of the accepted form: 500 is the largest volume, eight decimals are
  // allowed, and leading zeros do no harm.
  for (const char* text : {"0.01", "500", "000.5", "12.12345678", "007", "1"}) {
    auto a = args();
    a.volume_text = text;
    EXPECT_TRUE(check_open_request(a).ok()) << text;
  }
  // A volume needs digits on both sides of its point, so "5." and ".5" fail. "0.0" is well formed
  // but zero, "500.00000001" is just over the limit, and "12.123456789" has a ninth decimal.
  // Signs, blanks, commas and exponents are refused too.
  for (const char* text :
       {"0", "0.0", "500.00000001", "5.", ".5", "1,5", "1e1", "1000", "12.123456789", "+1", " 1", "1.2.3", ""}) {
    auto a = args();
    a.volume_text = text;
    auto r = check_open_request(a);
    // ASSERT leaves the test here, so error() is not read from a result that succeeded.
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), "volume_invalid") << text;
  }
  auto a = args();
  a.volume_text = "000.5";
  // Exact comparison works because 0.5 has an exact binary form.
  EXPECT_EQ(check_open_request(a)->volume, 0.5);
}

TEST(OpenRequest, ChecksRunInOrder) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the arguments to
    // change come in by reference.
    void (*change)(OpenPositionArgs&);
    const char* error;
  } cases[] = {
      {"login 0", [](OpenPositionArgs& a) { a.login = 0; }, "open_request_invalid"},
      {"login 2^53", [](OpenPositionArgs& a) { a.login = std::uint64_t{1} << 53; }, "open_request_invalid"},
      {"server padded", [](OpenPositionArgs& a) { a.server = " Demo"; }, "open_request_invalid"},
      {"server before symbol",
       [](OpenPositionArgs& a) {
         // Cases with two bad fields fix the order of the checks: the error must belong to the
         // field checked first. Together they chain server, symbol, side, volume, request id and
         // stops, so reordering the checks breaks one of them.
         a.server = "";
         a.symbol = "";
       },
       "open_request_invalid"},
      {"symbol blank", [](OpenPositionArgs& a) { a.symbol = "EUR USD"; }, "symbol_invalid"},
      {"symbol no-break space", [](OpenPositionArgs& a) { a.symbol = "EURUSD\xc2\xa0"; }, "symbol_invalid"},
      {"symbol 65", [](OpenPositionArgs& a) { a.symbol = std::string(65, 'E'); }, "symbol_invalid"},
      {"symbol before side",
       [](OpenPositionArgs& a) {
         a.symbol = "";
         a.side = "x";
       },
       "symbol_invalid"},
      {"side capital", [](OpenPositionArgs& a) { a.side = "Buy"; }, "side_invalid"},
      {"side before volume",
       [](OpenPositionArgs& a) {
         a.side = "long";
         a.volume_text = "0";
       },
       "side_invalid"},
      {"volume before id",
       [](OpenPositionArgs& a) {
         a.volume_text = "0";
         a.request_id = "";
       },
       "volume_invalid"},
      {"request id dot", [](OpenPositionArgs& a) { a.request_id = "req.1"; }, "request_id_invalid"},
      {"request id 65", [](OpenPositionArgs& a) { a.request_id = std::string(65, 'r'); }, "request_id_invalid"},
      {"id before stops",
       [](OpenPositionArgs& a) {
         a.request_id = "";
         a.sl = 0;
       },
       "request_id_invalid"},
      {"sl 0", [](OpenPositionArgs& a) { a.sl = 0; }, "stop_invalid"},
      {"tp negative", [](OpenPositionArgs& a) { a.tp = -1; }, "stop_invalid"},
      {"tp infinite", [](OpenPositionArgs& a) { a.tp = std::numeric_limits<double>::infinity(); }, "stop_invalid"},
  };
  for (const auto& c : cases) {
    auto a = args();
    c.change(a);
    auto r = check_open_request(a);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  auto a = args();
  // 64 characters is the longest accepted symbol; the table refuses 65. The stops are also the
  // wrong way round for a buy, with sl 2.0 above tp 0.5, and still pass because only their own
  // values are checked.
  a.symbol = std::string(64, 'E');
  a.sl = 2.0;  // above any price: not checked here
  a.tp = 0.5;
  EXPECT_TRUE(check_open_request(a).ok());
}

// The deal defaults to 1, so a case meant to show that nothing was executed must pass 0 for it
// explicitly.
TradeResult result(std::uint64_t retcode, double volume, std::uint64_t deal = 1) {
  return TradeResult{retcode, 1, deal, volume, 1.1, "", true};
}

// The requested volume is 0.1 throughout. With 10009, a difference of 0.0000000005 still counts as
// filled, 0.05 is partial, and 0.2 or 0 proves nothing. With 10010 only a volume below the request
// counts: 0.04 is partial, 0.1 is unknown. A rejection needs both volume and deal to be 0, and
// some retcodes stay unknown even then.
TEST(OpenOutcome, FromRetcodeExecutedVolumeAndDeal) {
  struct Case {
    std::optional<TradeResult> result;
    const char* outcome;
  } cases[] = {
      {std::nullopt, "unknown"},
      {result(10009, 0.1), "filled"},
      {result(10009, 0.1000000005), "filled"},
      {result(10009, 0.0999999995), "filled"},
      {result(10009, 0.05), "partial"},
      {result(10009, 0.2), "unknown"},
      {result(10009, 0), "unknown"},
      {result(10010, 0.1), "unknown"},
      {result(10010, 0.04), "partial"},
      {result(10010, 0.1000000005), "unknown"},
      {result(10010, 0), "unknown"},
      {result(10006, 0, 0), "rejected"},
      {result(10006, 0, 17), "unknown"},
      {result(10006, 0.1, 0), "unknown"},
      {result(10018, 0, 0), "rejected"},
      {result(0, 0, 0), "unknown"},
      {result(0, 0.1), "unknown"},
      {result(10008, 0.1), "unknown"},
      {result(10011, 0, 0), "unknown"},
      {result(10012, 0, 0), "unknown"},
      {result(10031, 0, 0), "unknown"},
  };
  for (const auto& c : cases) {
    // std::to_string prints six decimals, so 0.1 and 0.1000000005 both appear as 0.100000 in the
    // failure message.
    EXPECT_EQ(open_outcome(c.result, 0.1), c.outcome)
        << (c.result ? std::to_string(c.result->retcode) + " " + std::to_string(c.result->volume) : "none");
  }
}

// Dereferences without a check, so it relies on args() staying valid.
OpenPositionRequest request() {
  return *check_open_request(args());
}

// The claimed outcome and the trade result are separate parameters so that a test can make them
// contradict each other. The other fields echo request().
Json reply(const char* outcome, Json result) {
  Json r = {{"ok", true},         {"sent", true},     {"context", kContext},          {"requestId", "req-1"},
            {"symbol", "EURUSD"}, {"side", "buy"},    {"volumeText", "0.1"},          {"volume", 0.1},
            {"outcome", outcome}, {"result", result}, {"dealTimeMsc", 1700000000123}, {"dealTimeError", nullptr},
            {"positionId", 777}};
  return r;
}

Json filled() {
  return Json::parse(R"({"retcode":10009,"order":11,"deal":12,"volume":0.1,"price":1.2345,"comment":"done"})");
}

TEST(OpenResult, AFilledOrderCarriesItsExecution) {
  auto record = build_open_result(reply("filled", filled()), request(), kContext);
  ASSERT_TRUE(record);
  // The record holds the volume twice: "volume" is what was requested, "executedVolume" comes from
  // the trade result. The context is reduced to terminal path, login and server.
  EXPECT_EQ(*record, Json::parse(R"({"outcome":"filled","requestId":"req-1","symbol":"EURUSD","side":"buy",
    "volumeText":"0.1","volume":0.1,"sl":null,"tp":null,"terminalPath":"/mt5/terminal64.exe","login":5,
    "server":"Demo","result":{"retcode":10009,"order":11,"deal":12,"volume":0.1,"price":1.2345,"comment":"done"},
    "executedVolume":0.1,"executedPrice":1.2345,"dealTimeMsc":1700000000123,"dealTimeError":null,
    "positionId":777})"));
}

TEST(OpenResult, TheUnknownRecordHasEveryKey) {
  auto q = request();
  // Set after the check, straight on the request, to show that the unknown record keeps the
  // requested stops while fields that need a reply are null.
  q.sl = 1.05;
  EXPECT_EQ(open_unknown_result(q, kContext), Json::parse(R"({"outcome":"unknown","requestId":"req-1",
    "symbol":"EURUSD","side":"buy","volumeText":"0.1","volume":0.1,"sl":1.05,"tp":null,
    "terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo","result":null,"executedVolume":null,
    "executedPrice":null,"dealTimeMsc":null,"dealTimeError":null,"positionId":null})"));
}

TEST(OpenResult, RepliesThatProveNothingGiveTheUnknownRecord) {
  struct Case {
    const char* what;
    Json reply;
  };
  // Takes the reply by value, so the edit stays in the copy and the helper also works on the
  // constant context.
  auto with = [](Json r, const char* key, Json v) {
    r[key] = std::move(v);
    return r;
  };
  auto without = [](Json r, const char* key) {
    r.erase(key);
    return r;
  };
  // Retcode 10009 with 0.05 of 0.1 executed amounts to a partial fill, so this result contradicts
  // a reply that claims "filled".
  Json half = filled();
  half["volume"] = 0.05;
  // Holds the same members as the context in another order, which must not count as a difference.
  Json reordered = Json::parse(R"({"sessionId":"1-1","demo":true,"connectionStatus":"connected",
    "accountEnvironment":"Demo","currency":"USD","company":"Broker","server":"Demo","login":5,
    "terminalPath":"/mt5/terminal64.exe"})");
  // Echoed fields must match in type and exact value. Login 5.0 equals 5 as a number but is
  // refused, "0.10" is refused although it means 0.1, and a volume one floating-point step above
  // 0.1 is refused: the tolerance for executed volumes does not extend to the echo.
  const Case refused[] = {
      {"claims filled where partial", reply("filled", half)},
      {"context login 5.0", with(reply("filled", filled()), "context", with(kContext, "login", 5.0))},
      {"context extra key", with(reply("filled", filled()), "context", with(kContext, "x", 1))},
      {"request id differs", with(reply("filled", filled()), "requestId", "req-2")},
      {"symbol differs", with(reply("filled", filled()), "symbol", "eurusd")},
      {"volume as text", with(reply("filled", filled()), "volume", "0.1")},
      {"volume last bit", with(reply("filled", filled()), "volume", std::nextafter(0.1, 1.0))},
      {"volume text differs", with(reply("filled", filled()), "volumeText", "0.10")},
      {"no result key", without(reply("filled", filled()), "result")},
      {"unreadable result", with(reply("filled", filled()), "result", with(filled(), "retcode", -1))},
      {"no outcome", without(reply("filled", filled()), "outcome")},
      {"null result claims filled", reply("filled", nullptr)},
  };
  for (const auto& c : refused) EXPECT_FALSE(build_open_result(c.reply, request(), kContext)) << c.what;

  auto r = build_open_result(with(reply("filled", filled()), "context", reordered), request(), kContext);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["outcome"], "filled");
  auto partial = build_open_result(reply("partial", half), request(), kContext);
  ASSERT_TRUE(partial);
  EXPECT_EQ((*partial)["executedVolume"], 0.05);
  // The reply still carries a deal time and position id 777, yet the record equals the unknown
  // one: without a trade result those details are dropped.
  auto none = build_open_result(reply("unknown", nullptr), request(), kContext);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, open_unknown_result(request(), kContext));
}

TEST(OpenResult, AnIntegerVolumeMatchesItsText) {
  OpenPositionArgs a = args();
  a.volume_text = "1";
  auto q = *check_open_request(a);
  Json r = reply("filled", filled());
  r["volumeText"] = "1";
  // The number arrives as a JSON integer while the request holds a double. It must be accepted as
  // equal, and the record must still give the executed volume as a floating-point number.
  r["volume"] = 1;
  r["result"]["volume"] = 1;
  auto record = build_open_result(r, q, kContext);
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["outcome"], "filled");
  EXPECT_TRUE((*record)["executedVolume"].is_number_float());
}

TEST(OpenResult, ADealTimeThatCannotBeProvedOnlyShowsInItsFields) {
  struct Case {
    const char* what;
    Json time;   // the reply's dealTimeMsc; a discarded value means the key is missing
    Json error;  // the reply's dealTimeError
    Json want_time;
    Json want_error;
  };
  const Json& missing = kvtest::kMissing;
  // A usable time is an integer from 1 to 2^53 - 1, and it clears the error even if the reply sent
  // one. A null time keeps a known error code. Anything else ends as a null time with
  // "deal_time_invalid": time 0 with "deal_missing" loses that code as well.
  const Case cases[] = {
      {"kept", 1700000000123, nullptr, 1700000000123, nullptr},
      {"smallest", 1, "deal_missing", 1, nullptr},
      {"null with a known code", nullptr, "deal_not_found", nullptr, "deal_not_found"},
      {"null with every known code", nullptr, "deal_read_failed", nullptr, "deal_read_failed"},
      {"null with another code", nullptr, "timeout", nullptr, "deal_time_invalid"},
      {"null without a code", nullptr, nullptr, nullptr, "deal_time_invalid"},
      {"zero", 0, "deal_missing", nullptr, "deal_time_invalid"},
      {"negative", -5, nullptr, nullptr, "deal_time_invalid"},
      {"fraction", Json::parse("1700000000123.0"), nullptr, nullptr, "deal_time_invalid"},
      {"exponent", Json::parse("1.7e12"), nullptr, nullptr, "deal_time_invalid"},
      {"2^53", std::uint64_t{1} << 53, nullptr, nullptr, "deal_time_invalid"},
      {"text", "1700000000123", nullptr, nullptr, "deal_time_invalid"},
      {"missing", missing, "deal_missing", nullptr, "deal_time_invalid"},
  };
  for (const auto& c : cases) {
    Json r = kvtest::edited(reply("filled", filled()), "dealTimeMsc", c.time);
    r["dealTimeError"] = c.error;
    auto record = build_open_result(r, request(), kContext);
    ASSERT_TRUE(record) << c.what;
    // The execution is proved by the trade result, so a bad deal time must not downgrade the
    // outcome.
    EXPECT_EQ((*record)["outcome"], "filled") << c.what;
    EXPECT_EQ((*record)["dealTimeMsc"], c.want_time) << c.what;
    EXPECT_EQ((*record)["dealTimeError"], c.want_error) << c.what;
  }
  // The position id is passed on only as an integer from 1 to 2^53 - 1.
  for (Json id : {Json(0), Json(-1), Json("7"), Json(7.0), Json(std::uint64_t{1} << 53)}) {
    Json r = reply("filled", filled());
    r["positionId"] = id;
    EXPECT_TRUE((*build_open_result(r, request(), kContext))["positionId"].is_null()) << id.dump();
  }
  // A rejected order carries no execution details whatever the reply says.
  Json rejected = Json::parse(R"({"retcode":10019,"order":0,"deal":0,"volume":0,"price":0,"comment":"no money"})");
  // reply() adds a deal time and position id 777 here too. They must come out null, and
  // dealTimeError must be null rather than "deal_time_invalid".
  auto record = build_open_result(reply("rejected", rejected), request(), kContext);
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["outcome"], "rejected");
  for (const char* key : {"executedVolume", "executedPrice", "dealTimeMsc", "dealTimeError", "positionId"}) {
    EXPECT_TRUE((*record)[key].is_null()) << key;
  }
}

}  // namespace
