/*
 * Carries out the account commands: each validates its arguments, does the slow work inside
 * s.blocking and returns a checked reply or an error code. Discovery and the session read run a
 * one-shot script, then parse and check its output and store the identity as the current context.
 * The snapshot asks a connector from the registry instead and requires the caller's context to
 * stay current throughout. These three pass the session gate first and compare its generation
 * before returning; the stored-account list does neither.
 */
#include "session/account_reads.hpp"

#include "session/account_replies.hpp"
#include "session/json_values.hpp"
#include "session/launch.hpp"

#include <utility>
#include <vector>

namespace kv::session {

using json::Json;

// Storing the new context is a side effect, so callers finish their other checks first. The build
// applies stricter identity rules than the reply checks, so a reply that passed them can still
// fail here, for example on its accountEnvironment.
Result<Json> with_account_context(const SessionServices& s, Json reply) {
  auto context = s.contexts->build_account_context(reply["identity"]);
  if (!context) return Error{context.error()};
  reply["accountContext"] = std::move(*context);
  return reply;
}

Result<ConnectorOutput> run_session_script(const SessionServices& s, std::string_view script,
                                           std::vector<std::string> args, std::chrono::milliseconds timeout,
                                           bool traced) {
  auto resources = s.resources();
  auto resolved = resolve_connector_script(resources, script);
  if (!resolved) return Error{resolved.error()};
  auto command = python_command(resources, *resolved);
  if (!command) return Error{command.error()};
  for (auto& a : args) command->args.push_back(std::move(a));
  return traced ? run_connector(*command, timeout, kSessionOutputCap)
                : run_connector_untraced(*command, timeout, kSessionOutputCap);
}

// The exit code is left to the callers' reply checks, so a script that printed JSON and then
// exited with a failure can still report its own error code.
Result<Json> parse_script_output(const ConnectorOutput& out) {
  auto value = json::parse(out.output);
  if (!value) return Error{"connector_json_invalid"};
  return std::move(*value);
}

Result<Json> discover_terminal(const SessionServices& s, const std::string& terminal_path) {
  // The validator returns a text when it refuses the path, and that text itself becomes the error.
  if (auto sentence = validate_terminal_path(terminal_path)) return Error{*sentence};
  auto admission = ReaderAdmission::admit(*s.gate);
  if (!admission) return Error{admission.error()};
  // The lambda captures locals by reference, the admission among them, so s.blocking must have
  // finished running it by the time it returns.
  return s.blocking([&]() -> Result<Json> {
    auto out = run_session_script(s, kDiscoveryConnectorScript, {terminal_path}, s.run_timeout, true);
    if (!out) return Error{out.error()};
    auto reply = parse_script_output(*out);
    if (!reply) return reply;
    if (Status checked = check_identity_reply(*reply, out->exit_code == 0, terminal_path); !checked) {
      return Error{checked.error()};
    }
    // This has to come before with_account_context, which would otherwise make an identity read
    // under an older generation the current context.
    if (admission->generation_changed()) return Error{"account_context_stale"};
    return with_account_context(s, std::move(*reply));
  });
}

Result<Json> list_stored_accounts(const SessionServices& s, const std::string& terminal_path) {
  if (auto sentence = validate_terminal_path(terminal_path)) return Error{*sentence};
  return s.blocking([&]() -> Result<Json> {
    // The leading "accounts" argument selects the list mode of the script that discover_terminal
    // runs with the path alone.
    auto out = run_session_script(s, kDiscoveryConnectorScript, {"accounts", terminal_path}, s.run_timeout, true);
    if (!out) return Error{out.error()};
    auto reply = parse_script_output(*out);
    if (!reply) return reply;
    return stored_accounts_from_reply(*reply, out->exit_code == 0, terminal_path);
  });
}

Result<Json> read_session(const SessionServices& s, const std::string& terminal_path, std::uint64_t expected_login) {
  if (auto sentence = validate_terminal_path(terminal_path)) return Error{*sentence};
  // Zero is refused before the gate is entered or a process is started.
  if (expected_login == 0) return Error{"account_data_invalid"};
  auto admission = ReaderAdmission::admit(*s.gate);
  if (!admission) return Error{admission.error()};
  return s.blocking([&]() -> Result<Json> {
    auto out = run_session_script(s, kSessionConnectorScript, {terminal_path, std::to_string(expected_login)},
                                  s.run_timeout, false);
    if (!out) return Error{out.error()};
    auto reply = parse_script_output(*out);
    if (!reply) return reply;
    if (Status checked = check_session_reply(*reply, out->exit_code == 0, terminal_path, expected_login); !checked) {
      return Error{checked.error()};
    }
    if (admission->generation_changed()) return Error{"account_context_stale"};
    return with_account_context(s, std::move(*reply));
  });
}

Result<Json> read_account_snapshot(const SessionServices& s, const AccountSnapshotArgs& args) {
  if (!snapshot_request_valid(args)) return Error{"account_snapshot_request_invalid"};
  auto admission = ReaderAdmission::admit(*s.gate);
  if (!admission) return Error{admission.error()};
  if (Status fresh = s.contexts->check_account_context(args.context); !fresh) return Error{fresh.error()};
  const std::string* path = text_of(member(args.context, "terminalPath"));
  if (!path) return Error{"account_context_invalid"};
  if (auto sentence = validate_terminal_path(*path)) return Error{*sentence};
  return s.blocking([&]() -> Result<Json> {
    // Checked again because time may pass between the first check and the start of this work.
    if (Status fresh = s.contexts->check_account_context(args.context); !fresh) return Error{fresh.error()};
    const std::string* terminal = text_of(member(args.context, "terminalPath"));
    if (!terminal) return Error{"account_context_invalid"};
    auto reply =
        s.registry->read_connector_request(*terminal, "account", snapshot_request_params(args), kAccountReplyLimit);
    if (!reply) return reply;
    // The repair must precede the check, which would reject the whole snapshot over one position
    // with an invalid levelMoney.
    normalize_level_money(*reply);
    if (Status checked = check_account_snapshot(*reply, args, s.unix_ms()); !checked) return Error{checked.error()};
    // The context may have expired or been replaced during the read. One that was 299 s old at the
    // start fails here after a 2 s read, since the default limit is 300 s.
    if (Status fresh = s.contexts->check_account_context(args.context); !fresh) return Error{fresh.error()};
    if (admission->generation_changed()) return Error{"account_context_stale"};
    return reply;
  });
}

}  // namespace kv::session
