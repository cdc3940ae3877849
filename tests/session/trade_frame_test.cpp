/*
 * Feeds ready-made values to the functions around an order command and checks what each one
 * accepts, refuses or writes out. A connector run becomes a definite error, the caller's unknown
 * record or the record its builder returns, and the first test walks through those three ends. The
 * identity and result tests start from one accepted input and alter copies of it, so a refusal can
 * be put down to the alteration. The rest pin the text form of numbers and contexts and the limits
 * on symbols and request ids. The tests share no changing state, so their order does not matter.
 */
#include "session/trade_frame.hpp"
#include "session/trade_reply.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;

// Passed in as the fallback record. It differs from kBuilt, so comparing an answer with the two
// tells which path produced it.
const Json kUnknown = Json{{"outcome", "unknown"}};
const Json kBuilt = Json{{"outcome", "built"}};

// The record the builder hands back for any reply it reaches.
std::optional<Json> accept(const Json&) {
  // The reply is ignored on purpose: a row that ends in kBuilt proves only that the run got past
  // the checks made before the builder is called.
  return kBuilt;
}

TEST(TradeRun, ErrorsOnlyForWhatCertainlyNeverReachedTheTerminal) {
  // A row with a non-empty `error` expects that code and its `answer` is not looked at; a row with
  // an empty one expects success and compares `answer`.
  struct Case {
    const char* what;
    Result<ConnectorOutput> run;
    std::string error;  // empty: an answer
    Json answer;
  };
  auto out = [](std::string text, int code = 0) { return Result<ConnectorOutput>(ConnectorOutput{code, text}); };
  // The run itself failed, so there is no exit code or text to interpret, only this code.
  auto failed = [](const char* code) { return Result<ConnectorOutput>(Error{code}); };
  // Only a failed start passes its code through, because a connector that ran may have sent the
  // order before it timed out or its output was lost. A reported error needs ok and sent both
  // false, and then exit code 1 changes nothing, while ok and sent both true with exit code 1 is
  // still unknown. An error text with a capital, a space or 65 letters is replaced by
  // connector_failed; 64 letters pass unchanged.
  const Case cases[] = {
      {"not started", failed("connector_start_failed"), "connector_start_failed", {}},
      {"timed out", failed("connector_timeout"), "", kUnknown},
      {"wait failed", failed("connector_wait_failed"), "", kUnknown},
      {"too large", failed("connector_output_too_large"), "", kUnknown},
      {"read failed", failed("connector_output_failed"), "", kUnknown},
      {"stdout missing", failed("connector_stdout_missing"), "", kUnknown},
      {"empty output", out(""), "", kUnknown},
      {"not json", out("sent"), "", kUnknown},
      {"an array", out("[true]"), "", kUnknown},
      {"trailing text", out(R"({"ok":true,"sent":true} done)"), "", kUnknown},
      {"two objects", out(R"({"ok":true,"sent":true}{})"), "", kUnknown},
      {"padded", out(" \t\r\n{\"ok\":true,\"sent\":true}\r\n"), "", kBuilt},
      {"ok missing", out(R"({"sent":true})"), "", kUnknown},
      {"sent a string", out(R"({"ok":true,"sent":"true"})"), "", kUnknown},
      {"ok a number", out(R"({"ok":1,"sent":false})"), "", kUnknown},
      {"not sent", out(R"({"ok":false,"sent":false,"error":"market_closed"})"), "market_closed", {}},
      {"not sent, exit 1", out(R"({"ok":false,"sent":false,"error":"market_closed"})", 1), "market_closed", {}},
      {"not sent, capital", out(R"({"ok":false,"sent":false,"error":"Market_closed"})"), "connector_failed", {}},
      {"not sent, blank", out(R"({"ok":false,"sent":false,"error":"market closed"})"), "connector_failed", {}},
      {"not sent, 65 letters",
       out(R"({"ok":false,"sent":false,"error":")" + std::string(65, 'a') + "\"}"),
       "connector_failed",
       {}},
      {"not sent, 64 letters",
       out(R"({"ok":false,"sent":false,"error":")" + std::string(64, 'a') + "\"}"),
       std::string(64, 'a'),
       {}},
      {"not sent, no error", out(R"({"ok":false,"sent":false})"), "connector_failed", {}},
      {"sent but failed", out(R"({"ok":false,"sent":true,"error":"market_closed"})"), "", kUnknown},
      {"ok without sending", out(R"({"ok":true,"sent":false})"), "", kUnknown},
      {"ok, exit 1", out(R"({"ok":true,"sent":true})", 1), "", kUnknown},
      {"ok", out(R"({"ok":true,"sent":true})"), "", kBuilt},
  };
  for (const Case& c : cases) {
    TradeAnswer a = interpret_trade_run(c.run, kUnknown, accept);
    if (!c.error.empty()) {
      // ASSERT rather than EXPECT, since the next line reads the error and a successful answer has
      // none to read.
      ASSERT_FALSE(a.ok()) << c.what;
      EXPECT_EQ(a.error(), c.error) << c.what;
    } else {
      ASSERT_TRUE(a.ok()) << c.what << ": " << a.error();
      EXPECT_EQ(*a, c.answer) << c.what;
    }
  }
  // A builder that refuses the reply leaves the unknown record.
  auto refused = interpret_trade_run(ConnectorOutput{0, R"({"ok":true,"sent":true})"}, kUnknown,
                                     [](const Json&) { return std::optional<Json>(); });
  // Refusal is still a successful answer: the reply said the order was sent, so an error here
  // would wrongly suggest that it was not.
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(*refused, kUnknown);
}

TEST(TradeIdentity, BindsThePageArgumentsToTheContextExactly) {
  const Json context = Json::parse(R"({"terminalPath":"/mt5/terminal64.exe","login":5,"server":"Demo"})");
  // The defaults agree with `context`, so a row names only what it changes.
  auto args = [&](Json c, std::string path = "/mt5/terminal64.exe", std::uint64_t login = 5,
                  std::string server = "Demo") {
    TradeIdentityArgs a;
    a.context = std::move(c);
    a.terminal_path = std::move(path);
    a.login = login;
    a.server = std::move(server);
    return a;
  };
  // The unaltered arguments must pass, or the refusals below would prove nothing.
  EXPECT_TRUE(check_trade_identity(args(context)).ok());
  auto with = [&](const char* key, Json v) {
    Json c = context;
    c[key] = std::move(v);
    return c;
  };
  // Equality is strict in type as well as value: login 5.0 and "5" are refused although both read
  // as 5, and "demo" does not match "Demo". A context that is an array or null, or that lacks
  // terminalPath, gives a mismatch too.
  const TradeIdentityArgs refused[] = {
      args(context, "/mt5/terminal64.exe "),  // the argument is compared before any trimming
      args(with("terminalPath", " /mt5/terminal64.exe")),
      args(context, "/mt5/terminal64.exe", 6),
      args(context, "/mt5/terminal64.exe", 5, "demo"),
      args(with("login", 5.0)),
      args(with("login", "5")),
      args(with("login", -5)),
      args(with("server", nullptr)),
      args(Json::array()),
      args(Json()),
      args(Json{{"login", 5}, {"server", "Demo"}}),
  };
  for (const auto& a : refused) {
    auto s = check_trade_identity(a);
    ASSERT_FALSE(s.ok()) << a.context.dump() << " " << a.terminal_path;
    // Every row gives the same code, so the caller is not told which field differed.
    EXPECT_EQ(s.error(), "account_identity_mismatch");
  }
}

TEST(TradeArguments, NumbersAreShortestPlainDecimalsAndTheContextCompactSortedJson) {
  EXPECT_EQ(trade_number_text(1.5), "1.5");
  EXPECT_EQ(trade_number_text(0.0001), "0.0001");
  EXPECT_EQ(trade_number_text(100.0), "100");
  EXPECT_EQ(trade_number_text(1e9), "1000000000");
  EXPECT_EQ(trade_number_text(1.0835), "1.0835");
  // Small values are written out in full with no exponent, as 1e9 is above.
  EXPECT_EQ(trade_number_text(1e-7), "0.0000001");
  // The sign of negative zero is dropped.
  EXPECT_EQ(trade_number_text(-0.0), "0");
  // The sum is not the double nearest to 0.3, so all 17 digits are needed to read the same value
  // back.
  EXPECT_EQ(trade_number_text(0.1 + 0.2), "0.30000000000000004");
  // An absent value becomes the word null, not empty text, so it still fills its place.
  EXPECT_EQ(trade_number_text(std::optional<double>()), "null");
  EXPECT_EQ(trade_count_text(std::optional<std::uint64_t>(1700000000)), "1700000000");
  EXPECT_EQ(trade_count_text(std::nullopt), "null");
  // The keys are given out of order so that the sorting shows: server, login, demo, terminalPath
  // comes out as demo, login, server, terminalPath.
  const Json context = Json::parse(R"({"server":"S","login":7,"demo":true,"terminalPath":"/t/terminal64.exe"})");
  EXPECT_EQ(trade_context_text(context), R"({"demo":true,"login":7,"server":"S","terminalPath":"/t/terminal64.exe"})");
}

TEST(TradeResultReader, AcceptsExactlyTheDocumentedForm) {
  const Json good = Json::parse(R"({"retcode":10009,"order":1,"deal":2,"volume":0.1,"price":1.1,"comment":"",
    "request_id":7})");
  auto r = read_trade_result(good);
  ASSERT_TRUE(r);
  // request_id is read past without complaint but does not appear in the written result.
  EXPECT_EQ(trade_result_json(*r),
            Json::parse(R"({"retcode":10009,"order":1,"deal":2,"volume":0.1,"price":1.1,"comment":""})"));
  auto with = [&](const char* key, Json v) {
    Json c = good;
    c[key] = std::move(v);
    return c;
  };
  auto without = [&](const char* key) {
    Json c = good;
    c.erase(key);
    return c;
  };
  // Negative zero is not below zero, so it passes where -0.1 is refused.
  EXPECT_TRUE(read_trade_result(with("volume", -0.0)));
  EXPECT_TRUE(read_trade_result(with("volume", 1)));
  // 9007199254740991, the largest integer up to which a double holds every whole number exactly;
  // one more is refused for retcode below.
  EXPECT_TRUE(read_trade_result(with("order", (std::uint64_t{1} << 53) - 1)));
  EXPECT_TRUE(read_trade_result(with("comment", std::string(128, 'c'))));
  // Whole numbers must be JSON integers: 1e4 equals 10000 but parses as a floating-point value, so
  // it is refused. The comment may have 128 characters but not 129, and no control characters,
  // which include U+0085 as well as the line feed.
  const Json refused[] = {
      with("retcode", -1),
      with("retcode", 1.5),
      with("retcode", std::uint64_t{1} << 53),
      with("retcode", Json::parse("1e4")),
      with("retcode", "10009"),
      with("deal", nullptr),
      with("volume", -0.1),
      with("price", "1.1"),
      with("comment", std::string(129, 'c')),
      with("comment", "line\nfeed"),
      with("comment", "\u0085"),
      with("comment", nullptr),
      without("retcode"),
      without("volume"),
      without("comment"),
      Json::array(),
  };
  for (const auto& v : refused) EXPECT_FALSE(read_trade_result(v)) << v.dump();
  // The reduced form needs neither volume nor price and keeps neither.
  auto reduced = read_reduced_trade_result(without("price"));
  ASSERT_TRUE(reduced);
  // The volume was present in the input, so its absence here shows that the reduced reader drops
  // it.
  EXPECT_EQ(trade_result_json(*reduced), Json::parse(R"({"retcode":10009,"order":1,"deal":2,"comment":""})"));
}

TEST(TradeResultReader, TheResultKeyMustBePresent) {
  EXPECT_FALSE(read_result_key(Json::object()));
  auto null = read_result_key(Json{{"result", nullptr}});
  ASSERT_TRUE(null);
  // Two levels of optional: the outer one says the key was acceptable, the inner one is empty
  // because the result is null. A missing key or an empty object leaves the outer one empty.
  EXPECT_FALSE(*null);
  EXPECT_FALSE(read_result_key(Json{{"result", Json::object()}}));
}

TEST(OrderFields, SymbolsAndRequestIds) {
  // 64 characters but 128 bytes, so accepting it shows that the limit counts characters; one more
  // letter makes 65 and is refused.
  const std::string cyrillic64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\xd0\x96";  // Ж, two bytes each
    return s;
  }();
  EXPECT_TRUE(is_order_symbol("EURUSD"));
  EXPECT_TRUE(is_order_symbol("#US500.cash"));
  EXPECT_TRUE(is_order_symbol(cyrillic64));
  EXPECT_FALSE(is_order_symbol(cyrillic64 + "A"));
  // Covers Unicode spaces and control characters as well as ASCII ones, and a lone 0xff byte,
  // which is not valid UTF-8. One literal is split before EURUSD because E is a hex digit and
  // would be taken into the \x80 escape.
  for (const char* s : {"", "EUR USD", "EURUSD\t", "EURUSD\xc2\xa0",
                        "\xe3\x80\x80"
                        "EURUSD",
                        "EUR\xc2\x85USD", "EUR\x7fUSD", "EUR\xe2\x80\xafUSD", "\xff"}) {
    EXPECT_FALSE(is_order_symbol(s)) << s;
  }
  EXPECT_TRUE(is_request_id("ord-1_A"));
  EXPECT_TRUE(is_request_id(std::string(64, 'x')));
  // Dots, spaces and accented letters are refused although a symbol may hold some of them.
  for (const std::string s :
       {std::string(), std::string(65, 'x'), std::string("a b"), std::string("a.b"), std::string("\xc3\xa9")}) {
    EXPECT_FALSE(is_request_id(s)) << s;
  }
}

}  // namespace
