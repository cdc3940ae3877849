#pragma once
// The steps an account switch and a terminal restart share: the switch run of the session
// script, the probes that follow it, and the rules that decide from both (and the login that was
// current before) what the switch amounts to.
#include "core/json.hpp"
#include "session/result.hpp"
#include "session/services.hpp"
#include "session/switch_timing.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::session {

// Error codes of the switch step that the outcome rules treat as a failed switch.
bool is_switch_failure_code(std::string_view code);

// The checks of a switch reply (or of a probe's candidate reply): the identity checks shared with
// discovery, then the identity's login and server against the target and a boolean `switched`.
Status check_switch_reply(const json::Json& reply, bool exit_ok, const std::string& terminal_path, std::uint64_t login,
                          const std::string& server);

// The switch run (80 s): the checked reply or an error ("switch_timeout" for the run's time-out).
Result<json::Json> switch_account_process(const SessionServices& s, const std::string& terminal_path,
                                          std::uint64_t login, const std::string& server);

struct ProbeOutcome {
  enum class Kind { confirmed, answered, failed };
  Kind kind = Kind::failed;
  json::Json candidate;                // confirmed: the reply built from the probe
  std::optional<std::uint64_t> login;  // answered: the login, when valid
  std::optional<std::string> server;   // answered: the server, when valid
  bool connected = false;              // answered
  std::string error;                   // failed

  static ProbeOutcome confirmed_with(json::Json candidate);
  static ProbeOutcome answered_with(std::optional<std::uint64_t> login, std::optional<std::string> server,
                                    bool connected);
  static ProbeOutcome failed_with(std::string error);
};

// What one probe reply amounts to (`exit_code` of its run), for the target login and server and
// the switch run's `switched` flag.
ProbeOutcome read_probe_reply(const json::Json& reply, std::int32_t exit_code, const std::string& terminal_path,
                              std::uint64_t login, const std::string& server, bool switched);

// Whether the probes stop after this outcome.
bool probe_settles(const ProbeOutcome& outcome, std::uint64_t login, const std::string& server);

// Up to three probe runs (15 s each), paced and bounded by the timing; the last outcome.
ProbeOutcome probe_after_switch(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server, bool switched);

// The outcome rules: the accepted reply, or the error the switch ends with. `previous_login` is
// the login current before the switch, when one was known.
Result<json::Json> classify_switch_outcome(const Result<json::Json>& switch_result, const ProbeOutcome& probe,
                                           std::uint64_t login, const std::string& server,
                                           std::optional<std::uint64_t> previous_login);

}  // namespace kv::session
