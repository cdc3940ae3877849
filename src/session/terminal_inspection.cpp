/*
 * Asks the session script about a running terminal and turns the reply into the inspect command's
 * answer. inspect_terminal runs and parses the script, inspection_from_reply rejects unusable
 * replies, and read_inspection takes the fields. inspect_result then builds the JSON, also for a
 * terminal that is not running.
 */
#include "session/terminal_inspection.hpp"

#include "session/account_reads.hpp"
#include "session/json_values.hpp"
#include "session/launch.hpp"
#include "session/read_protocol.hpp"

namespace kv::session {

using json::Json;

// A bad field does not fail the inspection: a login of 0 or a count of 1000001 is out of range and
// becomes unknown, while the other fields are kept.
TerminalInspection read_inspection(const Json& reply) {
  TerminalInspection t;
  t.login = integer_within(member(reply, "login"), 1, kMaxSafeInteger);
  t.server = text_field_of(member(reply, "server"));
  t.connected = is_true(member(reply, "connected"));
  t.positions = integer_within(member(reply, "positions"), 0, kMaxInspectedCount);
  t.orders = integer_within(member(reply, "orders"), 0, kMaxInspectedCount);
  t.portable = is_true(member(reply, "portable"));
  return t;
}

Result<TerminalInspection> inspection_from_reply(const Json& reply, std::int32_t exit_code,
                                                 const std::string& terminal_path) {
  if (!reply.is_object()) return Error{"connector_response_invalid"};
  if (!is_true(member(reply, "ok"))) return Error{connector_error_code(reply)};
  const std::string* path = text_of(member(reply, "terminalPath"));
  if (!path || *path != terminal_path) return Error{"terminal_identity_mismatch"};
  TerminalInspection inspection = read_inspection(reply);
  // Checked last, so a reply that names its own error or another terminal is reported as that.
  if (exit_code != 0) return Error{"connector_exit_failed"};
  return inspection;
}

Result<TerminalInspection> inspect_terminal(const SessionServices& s, const std::string& terminal_path) {
  auto out = run_session_script(s, kSessionConnectorScript, {"inspect", terminal_path}, kInspectRunTimeout, true);
  if (!out) return Error{out.error()};
  auto reply = parse_script_output(*out);
  if (!reply) return Error{reply.error()};
  return inspection_from_reply(*reply, out->exit_code, terminal_path);
}

Json inspect_result(const std::string& terminal_path, const std::optional<TerminalInspection>& inspection) {
  Json answer = {{"ok", true}, {"terminalPath", terminal_path}, {"running", inspection.has_value()}};
  if (!inspection) {
    // Zero here is a known count, since nothing runs. For a running terminal an unreadable count
    // becomes null below, so the two cases stay distinct.
    answer.update({{"connected", false}, {"login", nullptr}, {"server", nullptr}, {"positions", 0}, {"orders", 0}});
    return answer;
  }
  // Both branches must be Json, because an optional's value and nullptr have no common type for
  // the conditional.
  auto or_null = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  answer["connected"] = inspection->connected;
  answer["login"] = or_null(inspection->login);
  answer["server"] = or_null(inspection->server);
  answer["positions"] = or_null(inspection->positions);
  answer["orders"] = or_null(inspection->orders);
  return answer;
}

}  // namespace kv::session
