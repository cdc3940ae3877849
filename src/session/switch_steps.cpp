/*
 * Runs the session script to switch a terminal's account, probes the terminal afterwards, and
 * decides from both what really happened. The switch run gives a checked reply or an error code;
 * the probes then read the account that is current, and the last probe is kept.
 * classify_switch_outcome weighs the two, with a probe that saw a login counting for more than the
 * switch run's own word. Nothing is stored between calls, so the caller carries the results from
 * one step to the next.
 */
#include "session/switch_steps.hpp"

#include "session/account_reads.hpp"
#include "session/account_replies.hpp"
#include "session/json_values.hpp"
#include "session/launch.hpp"
#include "session/read_protocol.hpp"
#include "session/runner.hpp"
#include "session/trace.hpp"

#include <array>
#include <thread>
#include <vector>

namespace kv::session {
namespace {

using Clock = std::chrono::steady_clock;

// classify_switch_outcome replaces these codes with "switch_not_applied" or "switch_unknown" when
// the probe does not settle the matter; a code not listed, such as "switch_server_mismatch",
// passes through it unchanged. The array size must equal the number of entries: a larger size
// would compile and leave empty codes at the end.
constexpr std::array<std::string_view, 15> kSwitchFailureCodes = {"switch_timeout",
                                                                  "switch_not_applied",
                                                                  "connector_failed",
                                                                  "connector_json_invalid",
                                                                  "connector_response_invalid",
                                                                  "connector_output_failed",
                                                                  "connector_output_too_large",
                                                                  "connector_exit_failed",
                                                                  "connector_wait_failed",
                                                                  "session_identity_missing",
                                                                  "session_identity_invalid",
                                                                  "account_identity_mismatch",
                                                                  "account_unavailable",
                                                                  "terminal_disconnected",
                                                                  "terminal_info_unavailable"};

// Runs the session script in one of its modes and reads what it printed.
struct ScriptReply {
  std::int32_t exit_code = 0;
  json::Json value;
};
// The exit code is handed back unjudged beside the parsed output, so each caller decides where it
// ranks among its own checks.
Result<ScriptReply> run_session_mode(const SessionServices& s, std::vector<std::string> args,
                                     std::chrono::milliseconds timeout) {
  auto out = run_session_script(s, kSessionConnectorScript, std::move(args), timeout, true);
  if (!out) return Error{out.error()};
  auto value = parse_script_output(*out);
  if (!value) return Error{value.error()};
  return ScriptReply{out->exit_code, std::move(*value)};
}

// The trace text carries only the connection flag or the error code, not the login or server that
// the probe saw.
std::string probe_trace(const ProbeOutcome& outcome) {
  switch (outcome.kind) {
    case ProbeOutcome::Kind::confirmed:
      return "target confirmed";
    case ProbeOutcome::Kind::answered:
      return std::string("not the target, connected=") + (outcome.connected ? "true" : "false");
    case ProbeOutcome::Kind::failed:
      break;
  }
  return "failed " + outcome.error;
}

}  // namespace

bool is_switch_failure_code(std::string_view code) {
  for (auto c : kSwitchFailureCodes)
    if (c == code) return true;
  return false;
}

Status check_switch_reply(const json::Json& reply, bool exit_ok, const std::string& terminal_path, std::uint64_t login,
                          const std::string& server) {
  if (Status identity = check_identity_reply(reply, exit_ok, terminal_path); !identity) return identity;
  const json::Json* identity = member(reply, "identity");
  // A range from login to login accepts that one number only. The server must then match exactly,
  // including case.
  if (!integer_in(member(identity, "login"), login, login)) return Error{"switch_not_applied"};
  const std::string* reported = text_of(member(identity, "server"));
  if (!reported || *reported != server) return Error{"switch_server_mismatch"};
  const json::Json* switched = member(reply, "switched");
  if (!switched || !switched->is_boolean()) return Error{"session_identity_invalid"};
  return {};
}

Result<json::Json> switch_account_process(const SessionServices& s, const std::string& terminal_path,
                                          std::uint64_t login, const std::string& server) {
  auto reply = run_session_mode(s, {"switch", terminal_path, std::to_string(login), server}, kSwitchRunTimeout);
  // The rename matters later: "switch_timeout" is in kSwitchFailureCodes and "connector_timeout"
  // is not, so without it a timed-out switch would skip the rules for failed switches.
  if (!reply) return Error{reply.error() == "connector_timeout" ? "switch_timeout" : reply.error()};
  if (Status checked = check_switch_reply(reply->value, reply->exit_code == 0, terminal_path, login, server);
      !checked) {
    return Error{checked.error()};
  }
  return std::move(reply->value);
}

// Each of these makers fills only the fields of its kind and leaves the rest at their defaults, so
// a failed outcome has no login and is not connected.
ProbeOutcome ProbeOutcome::confirmed_with(json::Json candidate) {
  ProbeOutcome o;
  o.kind = Kind::confirmed;
  o.candidate = std::move(candidate);
  return o;
}

ProbeOutcome ProbeOutcome::answered_with(std::optional<std::uint64_t> login, std::optional<std::string> server,
                                         bool connected) {
  ProbeOutcome o;
  o.kind = Kind::answered;
  o.login = login;
  o.server = std::move(server);
  o.connected = connected;
  return o;
}

ProbeOutcome ProbeOutcome::failed_with(std::string error) {
  ProbeOutcome o;
  o.kind = Kind::failed;
  o.error = std::move(error);
  return o;
}

ProbeOutcome read_probe_reply(const json::Json& reply, std::int32_t exit_code, const std::string& terminal_path,
                              std::uint64_t login, const std::string& server, bool switched) {
  if (!reply.is_object()) return ProbeOutcome::failed_with("connector_response_invalid");
  // The script's own error code comes before the exit code, so a reply with a false `ok` and exit
  // code 1 reports the specific reason and not "connector_exit_failed".
  if (!is_true(member(reply, "ok"))) return ProbeOutcome::failed_with(connector_error_code(reply));
  if (exit_code != 0) return ProbeOutcome::failed_with("connector_exit_failed");
  const std::string* path = text_of(member(reply, "terminalPath"));
  if (!path || *path != terminal_path) return ProbeOutcome::failed_with("terminal_identity_mismatch");
  auto seen_login = integer_within(member(reply, "login"), 1, kMaxSafeInteger);
  auto seen_server = text_field_of(member(reply, "server"));
  bool connected = is_true(member(reply, "connected"));
  if (connected && seen_login == login && seen_server == server) {
    // The probe is reshaped into a switch reply, with the switch run's `switched` flag, so that it
    // passes the same checks as a real one. The exit code is already known to be 0 here. If the
    // checks fail, the outcome is "answered" although login and server match, and probe_settles
    // lets another probe run.
    json::Json candidate = {{"ok", true},
                            {"switched", switched},
                            {"identity", member_or_null(reply, "identity")},
                            {"readTimeMsc", member_or_null(reply, "readTimeMsc")}};
    if (check_switch_reply(candidate, true, terminal_path, login, server)) {
      return ProbeOutcome::confirmed_with(std::move(candidate));
    }
  }
  return ProbeOutcome::answered_with(seen_login, std::move(seen_server), connected);
}

// A connected terminal on another login or server is a clear answer, and a missing server counts
// as a different one. A failed probe, a missing login or a lost connection may pass, so those
// leave room for another try.
bool probe_settles(const ProbeOutcome& outcome, std::uint64_t login, const std::string& server) {
  if (outcome.kind == ProbeOutcome::Kind::confirmed) return true;
  if (outcome.kind != ProbeOutcome::Kind::answered || !outcome.login || !outcome.connected) return false;
  return *outcome.login != login || outcome.server != server;
}

ProbeOutcome probe_after_switch(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server, bool switched) {
  const SwitchTiming timing = switch_timing();
  // The budget includes the first probe. With the default pause of 1500 ms, budget of 30000 ms and
  // 15 s per probe, the second starts only if at most 13500 ms have passed; a first probe that
  // used its full 15 s gives 31500 and ends the loop.
  const auto start = Clock::now();
  ProbeOutcome last = ProbeOutcome::failed_with("connector_failed");
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (attempt > 1) {
      // Another probe only when it can still end within the budget.
      if (Clock::now() - start + timing.probe_pause + kProbeRunTimeout > timing.probe_budget) break;
      std::this_thread::sleep_for(timing.probe_pause);
    }
    auto reply = run_session_mode(s, {"probe", terminal_path}, kProbeRunTimeout);
    last = reply ? read_probe_reply(reply->value, reply->exit_code, terminal_path, login, server, switched)
                 : ProbeOutcome::failed_with(reply.error());
    mt5_trace("recovery probe " + std::to_string(attempt) + ": " + probe_trace(last));
    if (probe_settles(last, login, server)) break;
  }
  return last;
}

Result<json::Json> classify_switch_outcome(const Result<json::Json>& switch_result, const ProbeOutcome& probe,
                                           std::uint64_t login, const std::string& server,
                                           std::optional<std::uint64_t> previous_login) {
  using Kind = ProbeOutcome::Kind;
  // A confirmed probe wins even over a failed switch run: after "switch_timeout" the account may
  // still have changed, and the probe's reply is then returned as the success.
  if (probe.kind == Kind::confirmed) return probe.candidate;
  if (probe.kind == Kind::answered && probe.login) {
    if (*probe.login == login) {
      if (probe.server != server) return Error{"switch_server_mismatch"};
      if (!probe.connected) return Error{"terminal_disconnected"};
      // Reached when login, server and connection all match but the probe's candidate reply failed
      // its checks, so the switch run's result has to decide.
      if (switch_result) return switch_result.value();
      return Error{"switch_unknown"};
    }
    if (previous_login && *previous_login == *probe.login) {
      // The terminal is still on the old account, so even a switch run that reported success did
      // not take effect. Testing switch_result first also keeps error() from being called on a
      // success.
      if (switch_result || is_switch_failure_code(switch_result.error())) return Error{"switch_not_applied"};
      return Error{switch_result.error()};
    }
    // The login is neither the target nor the known previous one, so a successful switch run is
    // not accepted either.
    return Error{"switch_unknown"};
  }
  // No login to go by: the switch run's own result decides.
  if (switch_result) return switch_result.value();
  if (is_switch_failure_code(switch_result.error())) return Error{"switch_unknown"};
  return Error{switch_result.error()};
}

}  // namespace kv::session
