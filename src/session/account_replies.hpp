#pragma once
// Checks of the one-shot account scripts' replies: the identity reply of discovery (also used by
// the account switch and the terminal restart), the session read's reply and the stored-account
// list.
#include "core/json.hpp"
#include "session/result.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

// The reply value of a script that reports an account identity. In order:
// "connector_response_invalid" (not an object), the connector's code (ok not true),
// "connector_exit_failed", "session_identity_missing", "account_identity_mismatch" (another
// terminal path, compared byte for byte), "session_identity_invalid" (login outside 1 to 2^53 - 1,
// not connected, or tradingAllowed not false).
Status check_identity_reply(const json::Json& reply, bool exit_ok, const std::string& terminal_path);

// The session read's reply: an object (else "connector_response_invalid"); ok not true fails with
// its `error` text exactly as it stands ("connector_failed" without a text); then
// "connector_exit_failed", "session_identity_missing", "session_identity_invalid" and
// "account_identity_mismatch" (another terminal path or login, or not connected).
Status check_session_reply(const json::Json& reply, bool exit_ok, const std::string& terminal_path,
                           std::uint64_t expected_login);

// StoredAccounts built fresh from the script's reply: {ok, terminalPath, source, accounts}, each
// account exactly {login, server, lastSeenMsc}. Errors: "connector_response_invalid", the
// connector's code, "connector_exit_failed", "account_identity_mismatch",
// "stored_accounts_invalid".
Result<json::Json> stored_accounts_from_reply(const json::Json& reply, bool exit_ok, const std::string& terminal_path);

inline constexpr std::size_t kMaxStoredAccounts = 500;

}  // namespace kv::session
