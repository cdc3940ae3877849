/*
 * Feeds hand-built replies through the single-close and close-all code and checks the records that
 * come out. The outcome word in a reply stands only when its result and remaining volume fit it;
 * otherwise the record says unknown. A single reply goes through build_close_result, while
 * interpret_close_all_reply judges a list ticket by ticket and puts the record of
 * close_unknown_result where an element does not hold up. The builders here give a consistent
 * reply, so a test can change one thing and see what that alone does.
 */
#include "session/close/close_position.hpp"

#include "session/trade_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;

// Serves both as the context echoed in each reply and as the one expected by the code under test,
// so the two agree until a test edits one.
const Json kContext = kvtest::trade_context();

Json result(std::uint64_t retcode) {
  return Json{{"retcode", retcode}, {"order", 7}, {"deal", 8}, {"volume", 1.5}, {"price", 1.1}, {"comment", ""}};
}

// The default volume of 1.5 is what the remaining volumes in the tests are measured against: 0 is
// all closed, 0.5 is partly closed, 1.5 is untouched.
Json close_reply(std::uint64_t ticket, Json outcome, Json result, Json remaining, double volume = 1.5) {
  return Json{{"ticket", ticket},   {"sent", true},     {"context", kContext}, {"symbol", "EURUSD"},
              {"side", "sell"},     {"volume", volume}, {"result", result},    {"remainingVolume", remaining},
              {"outcome", outcome}, {"ok", true}};
}

TEST(CloseResult, OutcomeRules) {
  struct Case {
    const char* what;
    Json reply;
    // The outcome expected in the record, which can differ from the word in the reply: "closed"
    // with 0.5 of 1.5 remaining becomes "unknown", as does "rejected" with 1.4999 remaining, since
    // something was closed after all.
    const char* outcome;
  } cases[] = {
      {"closed", close_reply(42, "closed", result(10009), 0), "closed"},
      {"closed, retcode 10010", close_reply(42, "closed", result(10010), 0), "unknown"},
      {"closed, remaining unknown", close_reply(42, "closed", result(10009), nullptr), "unknown"},
      {"closed, volume left", close_reply(42, "closed", result(10009), 0.5), "unknown"},
      {"partial, remaining unknown", close_reply(42, "partial", result(10010), nullptr), "partial"},
      {"partial, some left", close_reply(42, "partial", result(10009), 0.5), "partial"},
      {"partial, all left", close_reply(42, "partial", result(10010), 1.5), "unknown"},
      {"partial, nothing left", close_reply(42, "partial", result(10010), 0), "unknown"},
      {"rejected", close_reply(42, "rejected", result(10019), 1.5), "rejected"},
      {"rejected, any retcode", close_reply(42, "rejected", result(10009), 1.5), "rejected"},
      {"rejected, some closed", close_reply(42, "rejected", result(10019), 1.4999), "unknown"},
      {"closed without result", close_reply(42, "closed", nullptr, 0), "unknown"},
      {"partial without result", close_reply(42, "partial", nullptr, nullptr), "unknown"},
      {"rejected without result", close_reply(42, "rejected", nullptr, 1.5), "unknown"},
      {"another word", close_reply(42, "done", result(10009), 0), "unknown"},
      {"no word", close_reply(42, nullptr, result(10009), 0), "unknown"},
  };
  for (const auto& c : cases) {
    auto record = build_close_result(c.reply, kContext, 42);
    // An outcome of "unknown" still comes with a record; an empty return is kept for the malformed
    // replies of the next test.
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ((*record)["outcome"], c.outcome) << c.what;
    EXPECT_EQ((*record)["symbol"], "EURUSD") << c.what;
    EXPECT_EQ((*record)["volume"], 1.5) << c.what;
    EXPECT_EQ((*record)["remainingVolume"], c.reply["remainingVolume"]) << c.what;
    // The same ten keys as the record of close_unknown_result, so a reader finds one shape
    // whatever the outcome.
    EXPECT_EQ(record->size(), 10u) << c.what;
  }
}

TEST(CloseResult, MalformedFieldsGiveTheUnknownRecord) {
  // The base reply would be judged "closed", so a refusal can only come from the one edited field.
  auto with = [](const char* key, Json v) {
    return kvtest::edited(close_reply(42, "closed", result(10009), 0), key, v);
  };
  // A null result or remainingVolume still builds a record in OutcomeRules, but kMissing in their
  // place is refused.
  const Json& missing = kvtest::kMissing;
  const Json refused[] = {
      with("volume", 0),       with("volume", -1), with("remainingVolume", -0.1), with("remainingVolume", missing),
      with("result", missing), with("ticket", 43), with("side", "short"),         with("symbol", "a\x01"),
      with("context", nullptr)};
  for (const auto& r : refused) EXPECT_FALSE(build_close_result(r, kContext, 42)) << r.dump();
  // Ticket and identity come from the arguments and the rest is null, because no reply is at hand
  // to take it from.
  EXPECT_EQ(close_unknown_result(kContext, 42), Json::parse(R"({"outcome":"unknown","ticket":42,
    "terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo","symbol":null,"side":null,"volume":null,
    "result":null,"remainingVolume":null})"));
}

CloseAllArgs close_all_args(std::vector<std::uint64_t> tickets) {
  auto a = kvtest::trade_identity<CloseAllArgs>(kContext);
  a.tickets = std::move(tickets);
  return a;
}

TEST(CloseAllRequest, TicketListThenIdentityThenLoginAndServer) {
  std::vector<std::uint64_t> hundred(100);
  // The tickets run from 1 to 100 because zero and duplicates are refused by themselves; only the
  // count is at its limit here.
  for (std::uint64_t i = 0; i < 100; ++i) hundred[i] = i + 1;
  auto hundred_one = hundred;
  hundred_one.push_back(101);
  EXPECT_TRUE(check_close_all_request(close_all_args(hundred)).ok());
  // 2^53 - 1 is the largest ticket accepted, and 2^53 is refused below. Beyond this point a double
  // can no longer tell each integer from its neighbour.
  EXPECT_TRUE(check_close_all_request(close_all_args({(std::uint64_t{1} << 53) - 1})).ok());
  for (const auto& tickets :
       std::vector<std::vector<std::uint64_t>>{{}, hundred_one, {5, 7, 5}, {0}, {std::uint64_t{1} << 53}}) {
    auto a = close_all_args(tickets);
    a.context = Json();  // the ticket checks come before the identity
    EXPECT_EQ(check_close_all_request(a).error(), "close_request_invalid") << tickets.size();
  }
  // A malformed server that also differs from the context is an identity mismatch.
  auto a = close_all_args({1});
  a.server = " Demo";
  EXPECT_EQ(check_close_all_request(a).error(), "account_identity_mismatch");
  auto b = close_all_args({1});
  b.server = std::string(129, 's');
  // With the context changed to match, the identity check passes and the length of 129 is what
  // gets refused.
  b.context["server"] = b.server;
  EXPECT_EQ(check_close_all_request(b).error(), "close_request_invalid");
}

TEST(CloseAll, TheTicketListArgument) {
  EXPECT_EQ(close_all_tickets_json({1, 2, 3}), "[1,2,3]");
  // The largest ticket must keep all its digits, with no exponent or rounding.
  EXPECT_EQ(close_all_tickets_json({9007199254740991}), "[9007199254740991]");
}

// The error goes through edited so that a test can also pass kMissing for it.
Json not_sent(std::uint64_t ticket, Json error) {
  return kvtest::edited(Json{{"ticket", ticket}, {"sent", false}}, "error", std::move(error));
}

TEST(CloseAll, EachElementIsJudgedOnItsOwn) {
  const std::vector<std::uint64_t> tickets = {11, 12, 13, 14};
  auto unknown = [&](std::uint64_t t) { return close_unknown_result(kContext, t); };
  auto results = [](const Json& elements) {
    return kv::json::dump(Json{{"ok", true}, {"sent", true}, {"results", elements}});
  };
  // Output that cannot be read still counts as an answer, with unknown records in it, hence the
  // check for ok. On a failure the null Json makes the caller's comparison fail instead of reading
  // a missing value.
  auto entries = [&](std::string out, bool exit_ok = true) {
    auto a = interpret_close_all_reply(out, kContext, tickets, exit_ok);
    EXPECT_TRUE(a.ok());
    return a.ok() ? (*a)["results"] : Json();
  };
  const Json all_unknown = Json{unknown(11), unknown(12), unknown(13), unknown(14)};
  const Json& missing = kvtest::kMissing;

  // The run as a whole.
  EXPECT_EQ(entries("not json"), all_unknown);
  EXPECT_EQ(entries("[]"), all_unknown);
  // Three elements for four tickets discard the whole list, even the valid close of 11 and the two
  // not sent.
  EXPECT_EQ(entries(results(Json{close_reply(11, "closed", result(10009), 0), not_sent(12, "x"), not_sent(13, "x")})),
            all_unknown);
  EXPECT_EQ(entries(R"({"ok":true,"sent":true})"), all_unknown);
  auto refused = interpret_close_all_reply(R"({"ok":false,"sent":false,"error":"terminal_init_failed"})", kContext,
                                           tickets, false);
  // With ok and sent both false nothing went out, so the whole call fails with the connector's
  // code instead of listing unknown records.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "terminal_init_failed");
  EXPECT_EQ(interpret_close_all_reply(R"({"ok":false,"sent":false,"error":"Bad"})", kContext, tickets, true).error(),
            "connector_failed");

  // A ticket that was not sent gets a shorter record with an error and no outcome, since there is
  // no trade result to judge.
  Json not_sent_record = {{"sent", false}, {"ticket", 12},     {"terminalPath", "/mt5/terminal64.exe"},
                          {"login", 5},    {"server", "Demo"}, {"error", "market_closed"}};
  const Json elements = Json{close_reply(11, "closed", result(10009), 0), not_sent(12, "market_closed"),
                             close_reply(13, "partial", result(10010), 0.5), not_sent(14, "Bad Code")};
  Json got = entries(results(elements));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]["outcome"], "closed");
  EXPECT_EQ(got[1], not_sent_record);
  EXPECT_EQ(got[2]["outcome"], "partial");
  // "Bad Code" is not an acceptable code and is replaced, but the ticket still counts as not sent
  // and does not become unknown.
  EXPECT_EQ(got[3]["error"], "connector_failed");
  EXPECT_EQ(got[3]["ticket"], 14);

  // Top-level ok false with sent true still reads the elements.
  Json mixed = Json::parse(results(elements));
  mixed["ok"] = false;
  EXPECT_EQ(entries(kv::json::dump(mixed)), got);

  // A non-zero exit keeps what was not sent and makes the sent ones unknown.
  Json after_exit = entries(results(elements), false);
  EXPECT_EQ(after_exit[0], unknown(11));
  EXPECT_EQ(after_exit[1], not_sent_record);
  EXPECT_EQ(after_exit[2], unknown(13));

  // Out of order, malformed elements and error codes.
  Json odd = entries(results(
      Json{not_sent(12, "x"), close_reply(11, "closed", result(10009), 0), Json("element"), not_sent(14, missing)}));
  // Elements are matched by position, not looked up by ticket: the first slot expects 11 and finds
  // 12, the second expects 12 and finds 11, so both become unknown although the close of 11 is
  // valid in itself.
  EXPECT_EQ(odd[0], unknown(11));
  EXPECT_EQ(odd[1], unknown(12));
  EXPECT_EQ(odd[2], unknown(13));
  EXPECT_EQ(odd[3]["error"], "connector_failed");
  Json codes = entries(results(Json{not_sent(11, std::string(65, 'a')), not_sent(12, "a b"),
                                    Json{{"ticket", 13}, {"sent", "false"}}, not_sent(14, std::string(64, 'a'))}));
  // A code may have 64 characters, as the last element shows; 65 characters or a space turn it
  // into connector_failed.
  EXPECT_EQ(codes[0]["error"], "connector_failed");
  EXPECT_EQ(codes[1]["error"], "connector_failed");
  // The text "false" is not the boolean, so it does not prove that nothing was sent and the ticket
  // stays unknown.
  EXPECT_EQ(codes[2], unknown(13));
  EXPECT_EQ(codes[3]["error"], std::string(64, 'a'));
  // Each element must echo the context as a single close does.
  Json foreign = close_reply(11, "closed", result(10009), 0);
  foreign["context"]["login"] = 6;
  EXPECT_EQ(entries(results(Json{foreign, not_sent(12, "x"), not_sent(13, "x"), not_sent(14, "x")}))[0], unknown(11));
}

TEST(CloseAll, OneTicketIsStillAList) {
  // This reply has neither ok nor sent at the top level, and its results are read all the same.
  auto a = interpret_close_all_reply(
      kv::json::dump(Json{{"results", Json::array({close_reply(11, "closed", result(10009), 0)})}}), kContext, {11},
      true);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE((*a)["results"].is_array());
  EXPECT_EQ((*a)["results"].size(), 1u);
  EXPECT_EQ(a->size(), 1u);
  const Json one = Json{{"results", Json::array({close_unknown_result(kContext, 11)})}};
  // The fallback for a whole run has the same shape, a list under "results" even for one ticket.
  EXPECT_EQ(close_all_unknown_results(kContext, {11}), one);
}

}  // namespace
