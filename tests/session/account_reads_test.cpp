/*
 * Checks the reads that run a connector script and turn its JSON reply into a result: terminal
 * discovery, a session read for one login, and the list of stored accounts. A test plans what the
 * connector will print and how it exits, calls the read, then looks at the error code, the
 * recorded arguments and the stored context. Discovery and session reads pass through a gate that
 * refuses them during an account switch, and they store a context when they succeed. The account
 * list runs without that gate and its reply is returned as it came.
 */
#include "session/account_reads.hpp"

#include "session/session_world.hpp"

#include "session/reply_edit.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using namespace std::chrono_literals;

class AccountReads : public testing::Test {
 protected:
  // The identity comes from the test world, so its terminal path and login match what the tests
  // ask for. A test that needs a bad reply changes its own copy.
  Json discovery_reply() const {
    return {{"ok", true}, {"identity", world_.identity()}, {"readTimeMsc", 1767225600000}};
  }
  // The test framework builds a new fixture for each test, so plans, recorded runs and stored
  // contexts do not carry over.
  kvtest::SessionWorld world_;
};

TEST_F(AccountReads, DiscoveryStoresTheContextAndKeepsItsSessionIdForTheSameAccount) {
  world_.plan({{"stdout", discovery_reply()}});
  auto first = discover_terminal(world_.services, world_.terminal);
  ASSERT_TRUE(first.ok()) << first.error();
  Json expected = discovery_reply();
  Json context = world_.identity();
  // The context drops these two keys, while the identity inside the reply keeps them. The result
  // is therefore the whole reply with accountContext added.
  for (const char* key : {"tradingAllowed", "balance"}) context.erase(key);
  context["sessionId"] = (*first)["accountContext"]["sessionId"];
  expected["accountContext"] = context;
  EXPECT_EQ(*first, expected);
  EXPECT_TRUE(std::regex_match(context["sessionId"].get<std::string>(), std::regex("[0-9]+-[0-9]+")));
  EXPECT_TRUE(world_.contexts.check_account_context(context).ok());
  // One run was made, with the terminal path as its only argument.
  EXPECT_EQ(world_.runs(), std::vector<Json>{Json::array({world_.terminal})});

  auto again = discover_terminal(world_.services, world_.terminal);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)["accountContext"]["sessionId"], context["sessionId"]);
}

TEST_F(AccountReads, DiscoveryFailures) {
  Json other_login = discovery_reply();
  other_login["identity"]["accountEnvironment"] = "Real";  // demo true with Real
  struct Case {
    Json plan;
    const char* code;
  } cases[] = {
      {{{"stdout", {{"ok", false}, {"error", "terminal_init_failed"}}}}, "terminal_init_failed"},
      {{{"stdout", {{"ok", false}, {"error", "Terminal-Init"}}}}, "connector_failed"},
      {{{"stdout", discovery_reply()}, {"exit", 3}}, "connector_exit_failed"},
      {{{"stdout", "not json"}}, "connector_json_invalid"},
      {{{"stdout", ""}}, "connector_json_invalid"},
      {{{"stdout", Json::array()}}, "connector_response_invalid"},
      {{{"stdout", other_login}}, "account_identity_invalid"},
      {{{"stdout", discovery_reply()}, {"stdout_bytes", 4194304}}, "connector_output_too_large"},
  };
  // A reported error is passed on when it looks like a code, as terminal_init_failed does;
  // "Terminal-Init" does not and becomes connector_failed. A good reply is still refused when the
  // exit code is 3 or when 4194304 further bytes, 4 MiB, are planned for standard output.
  for (const auto& c : cases) {
    world_.plan(c.plan);
    EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), c.code) << c.plan;
  }
  // Nothing was stored by any of them.
  EXPECT_EQ(world_.contexts.cached_context_login(), std::nullopt);
  // Path errors come back as sentences for the user rather than as codes.
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal + ".txt")),
            "The selected file must be terminal64.exe.");
  EXPECT_EQ(code(discover_terminal(world_.services, "MT5/terminal64.exe")),
            "A valid absolute terminal path is required.");
}

TEST_F(AccountReads, DiscoveryAnswersStaleWhenASwitchBeginsMeanwhile) {
  world_.plan({{"stdout", discovery_reply()}});
  // The switch starts while the connector runs, after discovery has passed the gate. The reply
  // itself is good, so the stale answer comes from the switch alone. The side work must be joined
  // before the store is read and before the test begins a switch of its own.
  world_.switch_during_body();
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), "account_context_stale");
  world_.join_side();
  EXPECT_EQ(world_.contexts.cached_context_login(), std::nullopt);
  // The reader was released: a switch now finds no read in progress.
  ASSERT_TRUE(world_.gate.begin_switch().ok());
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), "switch_in_progress");
  world_.gate.end_switch();
}

TEST_F(AccountReads, MissingScriptOrInterpreter) {
  world_.plan({{"stdout", discovery_reply()}});
  // The interpreter goes first and the script second. With both missing the answer names the
  // script, which shows that it is looked for before the interpreter.
  std::filesystem::remove(world_.resources.path() / "python" / "embedded" / "python.exe");
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), "invalid_python_interpreter");
  std::filesystem::remove(world_.resources.path() / "mt5" / "terminal_discovery_connector.py");
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), "script_resource_missing");
  // The account list fails on the same missing file, since it uses the discovery script too.
  EXPECT_EQ(code(list_stored_accounts(world_.services, world_.terminal)), "script_resource_missing");
}

TEST_F(AccountReads, TheRunIsKilledAtItsTimeLimit) {
  // The connector would sleep for 30 seconds. Two runs limited to 300 ms each must end well within
  // the 10 seconds allowed below, so neither waits for the sleep to finish.
  world_.services.run_timeout = 300ms;
  world_.plan({{"stdout", discovery_reply()}, {"sleep", 30}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(code(discover_terminal(world_.services, world_.terminal)), "connector_timeout");
  EXPECT_EQ(code(read_session(world_.services, world_.terminal, 123)), "connector_timeout");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(AccountReads, StoredAccountsRunOutsideTheGate) {
  Json reply = {{"ok", true},
                {"terminalPath", world_.terminal},
                {"source", "portable"},
                {"accounts", {{{"login", 123}, {"server", "Broker-Demo"}, {"lastSeenMsc", nullptr}}}}};
  world_.plan({{"stdout", reply}});
  // The switch is held open for the whole call. A discovery or session read would answer
  // switch_in_progress here.
  ASSERT_TRUE(world_.gate.begin_switch().ok());
  auto listed = list_stored_accounts(world_.services, world_.terminal);
  world_.gate.end_switch();
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, reply);
  // The leading word "accounts" tells this run of the script apart from a discovery, which passes
  // the path alone.
  EXPECT_EQ(world_.runs(), std::vector<Json>{Json::array({"accounts", world_.terminal})});

  // The same account listed twice makes the whole reply invalid; the duplicate is not dropped.
  reply["accounts"].push_back(reply["accounts"][0]);
  world_.plan({{"stdout", reply}});
  EXPECT_EQ(code(list_stored_accounts(world_.services, world_.terminal)), "stored_accounts_invalid");
}

TEST_F(AccountReads, SessionRead) {
  // The path is handed on, and compared with the echo, exactly as received; 5 MiB on standard
  // error are drained and dropped.
  Json reply = discovery_reply();
  // The spaces around the path are part of the test: they must reach the connector and the context
  // unchanged.
  const std::string padded = "  " + world_.terminal + " ";
  reply["identity"]["terminalPath"] = padded;
  world_.plan({{"stdout", reply}, {"stderr_bytes", 5 * 1048576}});
  auto read = read_session(world_.services, padded, 123);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ((*read)["accountContext"]["terminalPath"], padded);
  EXPECT_TRUE(world_.contexts.check_account_context((*read)["accountContext"]).ok());
  // The login is handed to the connector as text, after the path.
  EXPECT_EQ(world_.runs().back(), Json::array({padded, "123"}));
  // The plan still echoes the padded path, so asking with the plain one is a mismatch although
  // only spaces differ.
  EXPECT_EQ(code(read_session(world_.services, world_.terminal, 123)), "account_identity_mismatch");

  // From here on the echo matches the plain path, so each case below fails for its own reason and
  // not over the path.
  reply["identity"]["terminalPath"] = world_.terminal;
  struct Case {
    Json plan;
    std::uint64_t login;
    const char* code;
  } cases[] = {
      {{{"stdout", {{"ok", false}, {"error", "Terminal Not Found - try later"}}}},
       123,
       "Terminal Not Found - try later"},
      {{{"stdout", {{"ok", false}}}, {"exit", 0}}, 123, "connector_failed"},
      {{{"stdout", reply}, {"exit", 1}}, 123, "connector_exit_failed"},
      {{{"stdout", reply}}, 124, "account_identity_mismatch"},
      {{{"stdout", reply}, {"stdout_bytes", 5 * 1048576}}, 123, "connector_output_too_large"},
      {{{"stdout", reply}}, 0, "account_data_invalid"},
  };
  // Unlike discovery, a session read passes on an error text with spaces and capitals as it
  // stands. A reply without any error text becomes connector_failed. The reply names login 123, so
  // asking for 124 is a mismatch, and login 0 is refused as invalid.
  for (const auto& c : cases) {
    world_.plan(c.plan);
    EXPECT_EQ(code(read_session(world_.services, world_.terminal, c.login)), c.code) << c.plan;
  }
  // The login is checked before the gate, the path before the login.
  ASSERT_TRUE(world_.gate.begin_switch().ok());
  EXPECT_EQ(code(read_session(world_.services, world_.terminal, 0)), "account_data_invalid");
  EXPECT_EQ(code(read_session(world_.services, "", 0)), "A valid absolute terminal path is required.");
  EXPECT_EQ(code(read_session(world_.services, world_.terminal, 123)), "switch_in_progress");
  world_.gate.end_switch();
}

TEST_F(AccountReads, OnlyTheDiscoveryRunIsTraced) {
  world_.plan({{"stdout", discovery_reply()}});
  ::setenv("KESTRELVANE_TRACE", "", 1);
  // Both reads run inside one capture, so the checks below can tell which of them wrote to
  // standard error.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(read_session(world_.services, world_.terminal, 123).ok());
  ASSERT_TRUE(discover_terminal(world_.services, world_.terminal).ok());
  std::string traced = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");
  EXPECT_TRUE(std::regex_search(traced, std::regex(R"(\] start terminal_discovery_connector\.py pid=)"))) << traced;
  EXPECT_EQ(traced.find("session_connector"), std::string::npos) << traced;
  // Two lines in all: the start line matched above and one more. Any line from the session read
  // would raise the count.
  EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 2) << traced;
}

}  // namespace
