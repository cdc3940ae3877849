#pragma once
// What the session script's "inspect" mode tells of a running terminal: the account logged in,
// the connection, the open positions and pending orders, and whether it runs portable.
#include "core/json.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::session {

inline constexpr std::uint64_t kMaxInspectedCount = 1000000;

struct TerminalInspection {
  std::optional<std::uint64_t> login;
  std::optional<std::string> server;
  bool connected = false;
  std::optional<std::uint64_t> positions;  // nothing: unknown
  std::optional<std::uint64_t> orders;
  bool portable = false;
};

// The fields of an inspect reply, each kept only when it has its exact kind and range.
TerminalInspection read_inspection(const json::Json& reply);

// The checks of an inspect reply (`exit_code` of its run), in order: "connector_response_invalid",
// the connector's code, "terminal_identity_mismatch", "connector_exit_failed".
Result<TerminalInspection> inspection_from_reply(const json::Json& reply, std::int32_t exit_code,
                                                 const std::string& terminal_path);

// The inspect run (15 s): its errors, "connector_json_invalid" and those of inspection_from_reply.
Result<TerminalInspection> inspect_terminal(const SessionServices& s, const std::string& terminal_path);

// The inspect command's answer; without an inspection the terminal does not run.
json::Json inspect_result(const std::string& terminal_path, const std::optional<TerminalInspection>& inspection);

}  // namespace kv::session
