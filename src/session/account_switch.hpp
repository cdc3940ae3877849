#pragma once
// The account switch, the terminal restart with its switch, and the terminal inspection, against
// a set of session services.
#include "core/json.hpp"
#include "platform/processes.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

// Logs the terminal into one of its stored accounts and confirms it by probing. The answer is the
// accepted reply with accountContext added; the context becomes the current one. While it runs
// the session gate is closed; after a failure no context is stored.
Result<json::Json> switch_account(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                  const std::string& server);

// Closes every running process of the terminal (only with `acknowledged` when it holds open
// positions or pending orders, or when they cannot be counted), starts it again and switches it
// to the account as switch_account does.
Result<json::Json> restart_and_switch(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                      const std::string& server, bool acknowledged,
                                      platform::ProcessSource& processes = platform::system_processes());

// Whether the terminal runs and, if so, what its inspect mode reports. A reader of the gate.
Result<json::Json> inspect_running_terminal(const SessionServices& s, const std::string& terminal_path,
                                            platform::ProcessSource& processes = platform::system_processes());

}  // namespace kv::session
