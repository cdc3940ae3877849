/*
 * Feeds JSON replies to three checkers (an identity query, an opened session, a list of stored
 * accounts) and compares the outcome with tables of expected codes. A good reply comes from
 * identity_reply or stored, a row replaces or drops one field through with, and code turns the
 * outcome into "ok" or an error text. Because the rest of the reply stays good, the expected code
 * can only come from that field or from the row's exit flag. Replies are built anew for the rows,
 * so no edit carries over to the next.
 */
#include "session/account_replies.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using Ptr = Json::json_pointer;

// Replies must repeat this path character for character: rows that change only its case or add a
// trailing space expect account_identity_mismatch.
const std::string kPath = "/mt5/terminal64.exe";

// Login 123 is also the login that check_session_reply is told to expect, so both suites can start
// from this reply. The extra array shows that an unknown top-level key does no harm.
Json identity_reply() {
  return Json::parse(R"({"ok":true,"identity":{"terminalPath":"/mt5/terminal64.exe","login":123,
    "server":"Broker-Demo","company":"Broker Ltd","currency":"USD","accountEnvironment":"Demo",
    "connectionStatus":"connected","demo":true,"tradingAllowed":false,"balance":1000.0},"extra":[1]})");
}

// path is a JSON pointer into the good reply. An empty value stands for a missing key, which is
// not the same as a JSON null. exit_ok is named only in rows where a failed exit is part of the
// case.
struct Row {
  const char* path;
  std::optional<Json> value;
  const char* code;
  bool exit_ok = true;
};

TEST(IdentityReply, OneFieldPerRow) {
  // A refusal outranks a bad exit: "ok" false gives connector_failed with either exit flag, while
  // a good reply with a bad exit gives connector_exit_failed. That row writes the login 123
  // already there, so only the flag differs. Numbers are judged by JSON type too: 123.0 is
  // refused, and 9007199254740991 is the last login accepted.
  const Row rows[] = {
      {"/extra", Json(2), "ok"},
      {"/ok", std::nullopt, "connector_failed"},
      {"/ok", Json("true"), "connector_failed"},
      {"/ok", Json(false), "connector_failed"},
      {"/ok", Json(false), "connector_failed", false},
      {"/identity/login", Json(123), "connector_exit_failed", false},
      {"/identity", std::nullopt, "session_identity_missing"},
      {"/identity", Json("x"), "session_identity_missing"},
      {"/identity/terminalPath", Json("/MT5/terminal64.exe"), "account_identity_mismatch"},
      {"/identity/terminalPath", Json("/mt5/terminal64.exe "), "account_identity_mismatch"},
      {"/identity/terminalPath", std::nullopt, "account_identity_mismatch"},
      {"/identity/login", Json(0), "session_identity_invalid"},
      {"/identity/login", Json(9007199254740992ULL), "session_identity_invalid"},
      {"/identity/login", Json(9007199254740991ULL), "ok"},
      {"/identity/login", Json(123.0), "session_identity_invalid"},
      {"/identity/connectionStatus", Json("connecting"), "session_identity_invalid"},
      {"/identity/tradingAllowed", Json(true), "session_identity_invalid"},
      {"/identity/tradingAllowed", std::nullopt, "session_identity_invalid"},
      {"/identity/tradingAllowed", Json(0), "session_identity_invalid"},
  };
  for (const auto& r : rows) {
    Json reply = with(identity_reply(), r.path, r.value);
    EXPECT_EQ(code(check_identity_reply(reply, r.exit_ok, kPath)), r.code) << r.path;
  }
  // A reply that is no object has a code of its own, unlike an object without "ok", which gives
  // connector_failed.
  EXPECT_EQ(code(check_identity_reply(Json::array(), true, kPath)), "connector_response_invalid");
  // A refusal's code follows the error-code rule.
  for (auto [error, expected] : {std::pair{"terminal_init_failed", "terminal_init_failed"},
                                 {"Terminal_init_failed", "connector_failed"},
                                 {"terminal-init", "connector_failed"}}) {
    // One capital letter or a hyphen is enough to replace the text with the general
    // connector_failed.
    Json refusal = {{"ok", false}, {"error", error}};
    EXPECT_EQ(code(check_identity_reply(refusal, true, kPath)), expected) << error;
  }
}

TEST(SessionReply, OneFieldPerRow) {
  // A malformed field is invalid, a well-formed one with another value is a mismatch. Logins -1
  // and 123.0 are invalid while 122 and 124 mismatch the expected 123; the number 5 as a path is
  // invalid while a path in other letter case mismatches.
  const Row rows[] = {
      {"/extra", Json(2), "ok"},
      {"/ok", Json(false), "connector_failed"},
      {"/error", Json("Terminal Not Found - retry later"), "ok"},  // read only on a refusal
      {"/identity/login", Json(123), "connector_exit_failed", false},
      {"/identity", std::nullopt, "session_identity_missing"},
      {"/identity/terminalPath", Json(5), "session_identity_invalid"},
      {"/identity/login", Json(123.0), "session_identity_invalid"},
      {"/identity/login", Json(-1), "session_identity_invalid"},
      {"/identity/connectionStatus", std::nullopt, "session_identity_invalid"},
      {"/identity/terminalPath", Json("/mt5/TERMINAL64.exe"), "account_identity_mismatch"},
      {"/identity/login", Json(124), "account_identity_mismatch"},
      {"/identity/login", Json(122), "account_identity_mismatch"},
      {"/identity/connectionStatus", Json("Connected"), "account_identity_mismatch"},
  };
  for (const auto& r : rows) {
    Json reply = with(identity_reply(), r.path, r.value);
    EXPECT_EQ(code(check_session_reply(reply, r.exit_ok, kPath, 123)), r.code) << r.path;
  }
  // A refusal fails with its error text exactly as it stands, whatever the exit code.
  struct Refusal {
    Json reply;
    bool exit_ok;
    const char* code;
  } refusals[] = {
      {{{"ok", false}, {"error", "Terminal Not Found - retry later"}}, false, "Terminal Not Found - retry later"},
      {{{"ok", false}, {"error", ""}}, true, ""},
      {{{"ok", false}}, true, "connector_failed"},
      {{{"ok", 1}, {"error", 5}}, true, "connector_failed"},
  };
  // An empty error text still counts as one and comes back empty. The general connector_failed
  // stands in where error is missing or not a string, as with the number 5.
  for (const auto& r : refusals) {
    EXPECT_EQ(code(check_session_reply(r.reply, r.exit_ok, kPath, 123)), r.code) << r.reply;
  }
}

// Logins count up from 1000 on one server, so no login and server pair repeats, which the checker
// would refuse. The key "x" is there to be left out of the answer.
Json stored(std::size_t count) {
  Json accounts = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    accounts.push_back({{"login", 1000 + i}, {"server", "Broker-Demo"}, {"lastSeenMsc", 1767225600000}});
  }
  return {{"ok", true}, {"terminalPath", kPath}, {"source", "appdata"}, {"accounts", accounts}, {"x", 1}};
}

TEST(StoredAccounts, BuiltFreshFromTheReply) {
  Json reply = stored(2);
  // After these edits both entries have login 1000 and their servers differ only in case, which
  // still makes two accounts.
  reply["accounts"][0]["lastSeenMsc"] = nullptr;
  reply["accounts"][1]["server"] = "broker-demo";
  reply["accounts"][1]["login"] = 1000;
  auto answer = stored_accounts_from_reply(reply, true, kPath);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // Comparing the whole text proves that "x" is gone, that null stays null and that the accounts
  // keep their order.
  EXPECT_EQ(kv::json::dump(*answer), R"({"accounts":[{"lastSeenMsc":null,"login":1000,"server":"Broker-Demo"},)"
                                     R"({"lastSeenMsc":1767225600000,"login":1000,"server":"broker-demo"}],)"
                                     R"("ok":true,"source":"appdata","terminalPath":"/mt5/terminal64.exe"})");
  EXPECT_TRUE(stored_accounts_from_reply(stored(500), true, kPath).ok());
  for (const char* source : {"portable", "none"}) {
    EXPECT_TRUE(stored_accounts_from_reply(with(stored(0), "/source", Json(source)), true, kPath).ok()) << source;
  }
}

TEST(StoredAccounts, OneFieldPerRow) {
  // The row for /accounts/1 repeats the login and server of account 0 with another time, so the
  // time does not make an entry distinct. An unknown key is refused inside an account, though not
  // at the top level. lastSeenMsc may be null or an integer from 0 up, but not missing.
  const Row rows[] = {
      {"/ok", Json(false), "connector_failed"},
      {"/accounts/0/login", Json(1), "connector_exit_failed", false},
      {"/terminalPath", Json("/mt5/Terminal64.exe"), "account_identity_mismatch"},
      {"/terminalPath", std::nullopt, "account_identity_mismatch"},
      {"/source", Json("AppData"), "stored_accounts_invalid"},
      {"/source", std::nullopt, "stored_accounts_invalid"},
      {"/accounts", Json::object(), "stored_accounts_invalid"},
      {"/accounts", std::nullopt, "stored_accounts_invalid"},
      {"/accounts/1", Json({{"login", 1000}, {"server", "Broker-Demo"}, {"lastSeenMsc", 5}}),
       "stored_accounts_invalid"},
      {"/accounts/0/lastSeenMsc", std::nullopt, "stored_accounts_invalid"},
      {"/accounts/0/lastSeenMsc", Json(-1), "stored_accounts_invalid"},
      {"/accounts/0/lastSeenMsc", Json(5.0), "stored_accounts_invalid"},
      {"/accounts/0/lastSeenMsc", Json(0), "ok"},
      {"/accounts/0/extra", Json(1), "stored_accounts_invalid"},
      {"/accounts/0/login", Json(0), "stored_accounts_invalid"},
      {"/accounts/0/login", Json(9007199254740992ULL), "stored_accounts_invalid"},
      {"/accounts/0/server", Json(" Broker-Demo"), "stored_accounts_invalid"},
      {"/accounts/0/server", Json(""), "stored_accounts_invalid"},
      {"/accounts/0/server", Json(std::string(129, 's')), "stored_accounts_invalid"},
      {"/accounts/0/server", Json(std::string(128, 's')), "ok"},
      {"/accounts/0/server", Json("Broker\tDemo"), "stored_accounts_invalid"},
      {"/accounts/0", Json("1000"), "stored_accounts_invalid"},
  };
  for (const auto& r : rows) {
    auto answer = stored_accounts_from_reply(with(stored(2), r.path, r.value), r.exit_ok, kPath);
    EXPECT_EQ(answer ? "ok" : answer.error(), r.code) << r.path;
  }
  // One account more than the 500 accepted above.
  auto too_many = stored_accounts_from_reply(stored(501), true, kPath);
  EXPECT_EQ(too_many ? "ok" : too_many.error(), "stored_accounts_invalid");
  auto not_object = stored_accounts_from_reply(Json(5), true, kPath);
  EXPECT_EQ(not_object ? "ok" : not_object.error(), "connector_response_invalid");
}

}  // namespace
