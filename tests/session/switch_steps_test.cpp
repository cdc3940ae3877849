/*
 * Checks, as tables, the functions that judge an account switch and read a terminal's state; no
 * script is started. Replies are built in memory, mostly as a valid reply with one field changed.
 * The steps build on each other: a switch reply is checked, a probe reply is read as confirmed,
 * answered or failed, `probe_settles` says whether probing can stop, and `classify_switch_outcome`
 * joins the switch result, the probe outcome and the earlier login into one answer. The last test
 * covers which fields of an inspection are kept and how the result is written.
 */
#include "session/switch_steps.hpp"
#include "session/terminal_inspection.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;

const std::string kPath = "/mt5/terminal64.exe";
// `kTarget` is the login asked for and `kBefore` the one signed in earlier. The outcome table uses
// 999 as a login that is neither.
constexpr std::uint64_t kTarget = 5120342;
constexpr std::uint64_t kBefore = 5120341;
const std::string kServer = "Broker-Demo";

// An identity as the session script reports it, for the table's terminal.
Json identity_of(std::uint64_t login, const std::string& server) {
  // The context's login 123 is replaced, and its session id is removed because a script's identity
  // does not carry one. `tradingAllowed` has to be false here: with true the identity is refused
  // as session_identity_invalid.
  Json id = table_context();
  id.erase("sessionId");
  id.update({{"login", login}, {"server", server}, {"tradingAllowed", false}, {"balance", 10.0}});
  return id;
}

// The read time is 1 here and 77 in a probe reply, so a comparison of whole replies shows which of
// the two was handed on.
Json switch_reply() {
  return {{"ok", true}, {"switched", true}, {"identity", identity_of(kTarget, kServer)}, {"readTimeMsc", 1}};
}

// The fields are passed as JSON so that a row can give null, a fraction or a string. The nested
// identity stays that of the target, even when the outer login or server says otherwise.
Json probe_reply(Json login, Json server, Json connected) {
  return {{"ok", true},       {"terminalPath", kPath},  {"login", login},
          {"server", server}, {"connected", connected}, {"identity", identity_of(kTarget, kServer)},
          {"readTimeMsc", 77}};
}

// Success is named "reply" here, to match the word used in the outcome table.
std::string code_of(const Result<Json>& r) {
  return r ? "reply" : r.error();
}

TEST(SwitchReply, ChecksAfterTheIdentity) {
  // Each row changes one member of a valid reply. Unknown members are ignored, and `switched` may
  // be false but must be a boolean. The server is compared exactly: "broker-demo" differs from
  // "Broker-Demo", and the number 5 counts as a mismatch rather than a bad identity.
  const struct {
    const char* path;
    std::optional<Json> value;
    const char* code;
  } rows[] = {
      {"/extra", Json(1), "ok"},
      {"/switched", Json(false), "ok"},
      {"/identity/tradingAllowed", Json(true), "session_identity_invalid"},
      {"/identity/login", Json(kBefore), "switch_not_applied"},
      {"/identity/server", Json("Broker-Live"), "switch_server_mismatch"},
      {"/identity/server", Json("broker-demo"), "switch_server_mismatch"},
      {"/identity/server", Json(5), "switch_server_mismatch"},
      {"/switched", std::nullopt, "session_identity_invalid"},
      {"/switched", Json("true"), "session_identity_invalid"},
      {"/ok", Json(false), "connector_failed"},
  };
  for (const auto& r : rows) {
    Json reply = with(switch_reply(), r.path, r.value);
    EXPECT_EQ(code(check_switch_reply(reply, true, kPath, kTarget, kServer)), r.code) << r.path;
  }
  // The second argument says whether the script's exit was good; a valid reply does not make up
  // for a bad exit.
  EXPECT_EQ(code(check_switch_reply(switch_reply(), false, kPath, kTarget, kServer)), "connector_exit_failed");
  // The terminal path is compared as it stands, so one trailing space is enough to refuse the
  // reply.
  EXPECT_EQ(code(check_switch_reply(switch_reply(), true, kPath + " ", kTarget, kServer)), "account_identity_mismatch");
}

TEST(SwitchFailureCodes, TheFifteen) {
  for (const char* c :
       {"switch_timeout", "switch_not_applied", "connector_failed", "connector_json_invalid",
        "connector_response_invalid", "connector_output_failed", "connector_output_too_large", "connector_exit_failed",
        "connector_wait_failed", "session_identity_missing", "session_identity_invalid", "account_identity_mismatch",
        "account_unavailable", "terminal_disconnected", "terminal_info_unavailable"}) {
    EXPECT_TRUE(is_switch_failure_code(c)) << c;
  }
  // A time-out counts only under the switch's own name: switch_timeout is in the list above,
  // connector_timeout is not. The codes for a failed start of the script or the terminal stay
  // outside too, which matters for the outcome rules below.
  for (const char* c : {"connector_timeout", "connector_start_failed", "terminal_init_failed", "switch_unknown", ""}) {
    EXPECT_FALSE(is_switch_failure_code(c)) << c;
  }
}

TEST(ProbeReply, WhatOneProbeAmountsTo) {
  using Kind = ProbeOutcome::Kind;
  const Json good = probe_reply(kTarget, kServer, true);
  // A refusal keeps its code when the code is well formed, even with exit code 1; "Init failed",
  // with its capital and space, becomes connector_failed. A good reply with exit code 2 still
  // fails. A wrong or absent terminal path also fails, because the answer cannot be tied to the
  // selected terminal.
  const struct {
    const char* what;
    Json reply;
    int exit_code;
    Kind kind;
    // The error is compared only for failed rows, and the three fields below only for answered
    // rows, so a row can leave out what does not apply to it.
    std::string error = "";
    // Only a positive whole number is kept as a login. 5120342.0 has the right value but is a JSON
    // fraction, and 0 is out of range, so both come back as nothing while the server is still
    // reported.
    std::optional<std::uint64_t> login = std::nullopt;
    // " Broker-Demo" with its leading space is not a valid text field and comes back as nothing;
    // "Broker-Live" is valid and is reported as seen.
    std::optional<std::string> server = std::nullopt;
    // Only the JSON value true counts, so the string "true" is read as not connected.
    bool connected = false;
  } rows[] = {
      {"the target, connected", good, 0, Kind::confirmed},
      {"not an object", Json::array(), 0, Kind::failed, "connector_response_invalid"},
      {"a refusal", {{"ok", false}, {"error", "terminal_init_failed"}}, 1, Kind::failed, "terminal_init_failed"},
      {"a refusal with an odd code", {{"ok", false}, {"error", "Init failed"}}, 1, Kind::failed, "connector_failed"},
      {"ok with an exit code", good, 2, Kind::failed, "connector_exit_failed"},
      {"another terminal", with(good, "/terminalPath", Json("/other/terminal64.exe")), 0, Kind::failed,
       "terminal_identity_mismatch"},
      {"no terminal path", with(good, "/terminalPath", std::nullopt), 0, Kind::failed, "terminal_identity_mismatch"},
      {"the previous account", probe_reply(kBefore, kServer, true), 0, Kind::answered, "", kBefore, kServer, true},
      {"not connected", probe_reply(kTarget, kServer, false), 0, Kind::answered, "", kTarget, kServer, false},
      {"connected only when exactly true", probe_reply(kTarget, kServer, "true"), 0, Kind::answered, "", kTarget,
       kServer, false},
      {"another server", probe_reply(kTarget, "Broker-Live", true), 0, Kind::answered, "", kTarget, "Broker-Live",
       true},
      {"a server that is not a text field", probe_reply(kTarget, " Broker-Demo", true), 0, Kind::answered, "", kTarget,
       std::nullopt, true},
      {"a login with a fraction", probe_reply(5120342.0, kServer, true), 0, Kind::answered, "", std::nullopt, kServer,
       true},
      {"login 0", probe_reply(0, kServer, true), 0, Kind::answered, "", std::nullopt, kServer, true},
      {"no account", probe_reply(nullptr, nullptr, false), 0, Kind::answered},
      {"an identity that fails the checks", with(good, "/identity/tradingAllowed", Json(true)), 0, Kind::answered, "",
       kTarget, kServer, true},
      {"an identity of another server", with(good, "/identity/server", Json("Broker-Live")), 0, Kind::answered, "",
       kTarget, kServer, true},
      {"no identity", with(good, "/identity", std::nullopt), 0, Kind::answered, "", kTarget, kServer, true},
  };
  for (const auto& r : rows) {
    // To be confirmed, the outer fields and the nested identity must both fit the target. When
    // only the identity is missing or refused, the outcome drops to answered, not failed, and
    // still reports the outer login, server and connection.
    ProbeOutcome o = read_probe_reply(r.reply, r.exit_code, kPath, kTarget, kServer, true);
    EXPECT_EQ(o.kind, r.kind) << r.what;
    if (o.kind == Kind::failed) {
      EXPECT_EQ(o.error, r.error) << r.what;
    }
    if (o.kind == Kind::answered) {
      EXPECT_EQ(o.login, r.login) << r.what;
      EXPECT_EQ(o.server, r.server) << r.what;
      EXPECT_EQ(o.connected, r.connected) << r.what;
    }
  }
  // The candidate carries the probe's identity and time and the switch run's flag.
  ProbeOutcome confirmed = read_probe_reply(good, 0, kPath, kTarget, kServer, false);
  // The probe reply has no `switched` member; the false given in the call above has to appear
  // here. Comparing the whole object also shows that the outer path, login, server and connection
  // are not copied.
  EXPECT_EQ(
      confirmed.candidate,
      (Json{{"ok", true}, {"switched", false}, {"identity", identity_of(kTarget, kServer)}, {"readTimeMsc", 77}}));
  // A missing read time does not stop a confirmation; the candidate then carries null in its
  // place.
  ProbeOutcome timeless = read_probe_reply(with(good, "/readTimeMsc", std::nullopt), 0, kPath, kTarget, kServer, true);
  ASSERT_EQ(timeless.kind, Kind::confirmed);
  EXPECT_TRUE(timeless.candidate["readTimeMsc"].is_null());
}

TEST(ProbeReply, WhenTheProbesStop) {
  // An outcome settles the matter when it is confirmed, or when the terminal is connected and
  // shows a known login that is not the target login on the target server.
  EXPECT_TRUE(probe_settles(ProbeOutcome::confirmed_with(Json::object()), kTarget, kServer));
  EXPECT_TRUE(probe_settles(ProbeOutcome::answered_with(kBefore, kServer, true), kTarget, kServer));
  EXPECT_TRUE(probe_settles(ProbeOutcome::answered_with(kTarget, "Broker-Live", true), kTarget, kServer));
  // The target login with an unreadable server also ends the probing; the outcome rules turn it
  // into switch_server_mismatch.
  EXPECT_TRUE(probe_settles(ProbeOutcome::answered_with(kTarget, std::nullopt, true), kTarget, kServer));
  // The target itself, not connected or with a refused candidate, may still settle: probe again.
  EXPECT_FALSE(probe_settles(ProbeOutcome::answered_with(kTarget, kServer, true), kTarget, kServer));
  // The previous login settles only while connected. Without a connection or without a login the
  // terminal's state is still open, and a failed probe says nothing about the account, so each of
  // these asks for another probe.
  EXPECT_FALSE(probe_settles(ProbeOutcome::answered_with(kBefore, kServer, false), kTarget, kServer));
  EXPECT_FALSE(probe_settles(ProbeOutcome::answered_with(std::nullopt, kServer, true), kTarget, kServer));
  EXPECT_FALSE(probe_settles(ProbeOutcome::failed_with("connector_timeout"), kTarget, kServer));
}

TEST(SwitchOutcome, TheRules) {
  const Result<Json> replied = switch_reply();
  // Unlike the switch reply, the candidate has no read time, so the two can never compare equal
  // and a row cannot pass with the wrong one.
  const Json candidate = {{"ok", true}, {"switched", true}, {"identity", identity_of(kTarget, kServer)}};
  const auto failed = [](const char* code) { return Result<Json>(Error{code}); };
  const struct {
    const char* what;
    // When no login was seen or the probes failed, the switch result decides. A reply is returned
    // as it is. connector_start_failed and terminal_init_failed keep their code, while
    // account_unavailable, one of the fifteen switch failure codes, becomes switch_unknown because
    // the switch may have taken effect.
    Result<Json> s;
    // What a probe saw outranks the switch result. A confirmed probe wins over a switch that timed
    // out, and the target login on another server is a mismatch even though the switch replied. On
    // the right server, connected gives the reply, or switch_unknown if the switch had failed; not
    // connected gives terminal_disconnected.
    ProbeOutcome p;
    // If the probe still shows this login, the switch was not applied, except that a script that
    // could not start keeps its own code. When the earlier login is not known, the same probe
    // cannot be recognised as the old account and the answer is switch_unknown, as it is for login
    // 999.
    std::optional<std::uint64_t> before;
    const char* expected;  // "reply" (the switch reply), "candidate", or the error
  } rows[] = {
      {"confirmed by the probe", failed("switch_timeout"), ProbeOutcome::confirmed_with(candidate), kBefore,
       "candidate"},
      {"target login on another server", replied, ProbeOutcome::answered_with(kTarget, "Broker-Live", true), kBefore,
       "switch_server_mismatch"},
      {"target login, server not valid", replied, ProbeOutcome::answered_with(kTarget, std::nullopt, false),
       std::nullopt, "switch_server_mismatch"},
      {"target, connected, switch replied", replied, ProbeOutcome::answered_with(kTarget, kServer, true), kBefore,
       "reply"},
      {"target, connected, switch failed", failed("switch_timeout"),
       ProbeOutcome::answered_with(kTarget, kServer, true), kBefore, "switch_unknown"},
      {"target, not connected", replied, ProbeOutcome::answered_with(kTarget, kServer, false), kBefore,
       "terminal_disconnected"},
      {"previous login, switch replied", replied, ProbeOutcome::answered_with(kBefore, kServer, true), kBefore,
       "switch_not_applied"},
      {"previous login, switch timed out", failed("switch_timeout"),
       ProbeOutcome::answered_with(kBefore, kServer, true), kBefore, "switch_not_applied"},
      {"previous login, switch could not start", failed("connector_start_failed"),
       ProbeOutcome::answered_with(kBefore, kServer, true), kBefore, "connector_start_failed"},
      {"previous login unknown", failed("switch_timeout"), ProbeOutcome::answered_with(kBefore, kServer, true),
       std::nullopt, "switch_unknown"},
      {"a third login", replied, ProbeOutcome::answered_with(999, kServer, true), kBefore, "switch_unknown"},
      {"no login seen, switch replied", replied, ProbeOutcome::answered_with(std::nullopt, std::nullopt, false),
       kBefore, "reply"},
      {"probes failed, switch replied", replied, ProbeOutcome::failed_with("connector_timeout"), kBefore, "reply"},
      {"probes failed, switch failed", failed("account_unavailable"), ProbeOutcome::failed_with("connector_timeout"),
       kBefore, "switch_unknown"},
      {"probes failed, switch could not start", failed("connector_start_failed"),
       ProbeOutcome::failed_with("connector_start_failed"), kBefore, "connector_start_failed"},
      {"probes failed, the terminal's own code", failed("terminal_init_failed"),
       ProbeOutcome::failed_with("terminal_init_failed"), std::nullopt, "terminal_init_failed"},
  };
  for (const auto& r : rows) {
    auto got = classify_switch_outcome(r.s, r.p, kTarget, kServer, r.before);
    std::string expected = r.expected;
    if (expected == "reply") {
      ASSERT_TRUE(got.ok()) << r.what;
      EXPECT_EQ(*got, switch_reply()) << r.what;
    } else if (expected == "candidate") {
      ASSERT_TRUE(got.ok()) << r.what;
      EXPECT_EQ(*got, candidate) << r.what;
    } else {
      EXPECT_EQ(code_of(got), expected) << r.what;
    }
  }
}

TEST(Inspection, FieldsKeptOnlyWithTheirKindAndRange) {
  // The counts sit on the two ends of the accepted range: 1000000 is the largest that is kept and
  // 0 the smallest.
  Json reply = {{"ok", true},        {"terminalPath", kPath}, {"login", kBefore}, {"server", kServer},
                {"connected", true}, {"positions", 1000000},  {"orders", 0},      {"portable", true}};
  TerminalInspection t = read_inspection(reply);
  EXPECT_EQ(t.login, kBefore);
  EXPECT_EQ(t.server, kServer);
  EXPECT_TRUE(t.connected);
  EXPECT_EQ(t.positions, 1000000u);
  EXPECT_EQ(t.orders, 0u);
  EXPECT_TRUE(t.portable);
  // The text is compared as a whole, so member order counts as well. `portable` is read from the
  // reply but is not part of the result, and `running` is true because an inspection was given.
  EXPECT_EQ(kv::json::dump(inspect_result(kPath, t)),
            R"({"connected":true,"login":5120341,"ok":true,"orders":0,"positions":1000000,"running":true,)"
            R"("server":"Broker-Demo","terminalPath":"/mt5/terminal64.exe"})");

  // One past the upper limit, below zero, a fraction, a string and null: each makes the count
  // unknown, and none is clamped or converted.
  for (const Json& bad : {Json(1000001), Json(-1), Json(1.0), Json("3"), Json(nullptr)}) {
    TerminalInspection u = read_inspection(with(with(reply, "/positions", bad), "/orders", bad));
    EXPECT_FALSE(u.positions.has_value()) << bad.dump();
    EXPECT_FALSE(u.orders.has_value()) << bad.dump();
  }
  // Each field is judged by itself. Login 0, a server with a trailing space, 1 instead of true and
  // "true" as text are dropped, while the valid count of 2 is kept.
  TerminalInspection odd = read_inspection(
      {{"login", 0}, {"server", "Broker-Demo "}, {"connected", 1}, {"portable", "true"}, {"positions", 2}});
  EXPECT_FALSE(odd.login.has_value());
  EXPECT_FALSE(odd.server.has_value());
  EXPECT_FALSE(odd.connected);
  EXPECT_FALSE(odd.portable);
  // A field that was dropped or absent is written as null, so an unknown number of orders is not
  // mistaken for none.
  EXPECT_EQ(kv::json::dump(inspect_result(kPath, odd)),
            R"({"connected":false,"login":null,"ok":true,"orders":null,"positions":2,"running":true,)"
            R"("server":null,"terminalPath":"/mt5/terminal64.exe"})");
  // No inspection means that no terminal is running: the counts are then a definite 0, not null.
  EXPECT_EQ(kv::json::dump(inspect_result(kPath, std::nullopt)),
            R"({"connected":false,"login":null,"ok":true,"orders":0,"positions":0,"running":false,)"
            R"("server":null,"terminalPath":"/mt5/terminal64.exe"})");
}

}  // namespace
