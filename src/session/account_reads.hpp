#pragma once
// The account commands' work against a set of session services: terminal discovery, the
// stored-account list, the session read and the account snapshot.
#include "core/json.hpp"
#include "session/account_snapshot.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::session {

// One run of a one-shot script under the services' resource folder with `args` after its path
// and the 4 MiB output cap; `traced` runs write the runner's trace lines.
Result<ConnectorOutput> run_session_script(const SessionServices& s, std::string_view script,
                                           std::vector<std::string> args, std::chrono::milliseconds timeout,
                                           bool traced);
// A one-shot run's standard output as one JSON value, else "connector_json_invalid".
Result<json::Json> parse_script_output(const ConnectorOutput& out);
// The reply with accountContext added: the context built from its identity, which becomes the
// current one.
Result<json::Json> with_account_context(const SessionServices& s, json::Json reply);

// The identity reply of mt5/terminal_discovery_connector.py with accountContext added; the
// context becomes the current one.
Result<json::Json> discover_terminal(const SessionServices& s, const std::string& terminal_path);

// StoredAccounts from "accounts" mode; outside the session gate.
Result<json::Json> list_stored_accounts(const SessionServices& s, const std::string& terminal_path);

// The reply of mt5/session_connector.py for the expected login, with accountContext added.
Result<json::Json> read_session(const SessionServices& s, const std::string& terminal_path,
                                std::uint64_t expected_login);

// The checked reply of the read connector's "account" op.
Result<json::Json> read_account_snapshot(const SessionServices& s, const AccountSnapshotArgs& args);

}  // namespace kv::session
