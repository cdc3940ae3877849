/*
 * Judges the replies of the one-shot account scripts from the outside in: the value's shape, its
 * ok flag, the process's exit code, then the fields. The order decides which error the caller sees
 * when several things are wrong. The identity and session checks return a status and leave the
 * reply as it is, while the stored-account function builds a new object from the fields it has
 * checked. No state is kept between calls.
 */
#include "session/account_replies.hpp"

#include "session/fields.hpp"
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"

#include <set>
#include <utility>

namespace kv::session {

using json::Json;

namespace {

bool ok_true(const Json& reply) {
  return is_true(member(reply, "ok"));
}

// A missing or non-text value counts as different, so callers need no separate presence check.
bool text_equals(const Json* v, std::string_view expected) {
  const std::string* s = text_of(v);
  return s && *s == expected;
}

}  // namespace

Status check_identity_reply(const Json& reply, bool exit_ok, const std::string& terminal_path) {
  if (!reply.is_object()) return Error{"connector_response_invalid"};
  // The ok flag is tested before the exit code, so a script that prints ok false and exits with 1
  // is reported by its own code. "connector_exit_failed" is left for a reply that claims success.
  if (!ok_true(reply)) return Error{connector_error_code(reply)};
  if (!exit_ok) return Error{"connector_exit_failed"};
  const Json* identity = member(reply, "identity");
  if (!identity || !identity->is_object()) return Error{"session_identity_missing"};
  if (!text_equals(member(identity, "terminalPath"), terminal_path)) return Error{"account_identity_mismatch"};
  // A missing tradingAllowed fails just like true does; the reply has to say false outright.
  const Json* trading = member(identity, "tradingAllowed");
  if (!integer_in(member(identity, "login"), 1, kMaxSafeInteger) ||
      !text_equals(member(identity, "connectionStatus"), "connected") || !trading || !trading->is_boolean() ||
      trading->get<bool>()) {
    return Error{"session_identity_invalid"};
  }
  return {};
}

Status check_session_reply(const Json& reply, bool exit_ok, const std::string& terminal_path,
                           std::uint64_t expected_login) {
  if (!reply.is_object()) return Error{"connector_response_invalid"};
  if (!ok_true(reply)) {
    // The one reply whose error text reaches the page as it stands, whatever it holds.
    const std::string* error = text_of(member(reply, "error"));
    return Error{error ? *error : std::string("connector_failed")};
  }
  if (!exit_ok) return Error{"connector_exit_failed"};
  const Json* identity = member(reply, "identity");
  if (!identity || !identity->is_object()) return Error{"session_identity_missing"};
  const std::string* path = text_of(member(identity, "terminalPath"));
  auto login = json_unsigned(member(identity, "login"));
  const std::string* status = text_of(member(identity, "connectionStatus"));
  // Missing or mistyped fields are invalid, while well-formed fields with the wrong value are a
  // mismatch below. A status other than "connected" is therefore a mismatch here but invalid in
  // check_identity_reply.
  if (!path || !login || !status) return Error{"session_identity_invalid"};
  if (*path != terminal_path || *login != expected_login || *status != "connected") {
    return Error{"account_identity_mismatch"};
  }
  return {};
}

Result<Json> stored_accounts_from_reply(const Json& reply, bool exit_ok, const std::string& terminal_path) {
  const Error invalid{"stored_accounts_invalid"};
  if (!reply.is_object()) return Error{"connector_response_invalid"};
  if (!ok_true(reply)) return Error{connector_error_code(reply)};
  if (!exit_ok) return Error{"connector_exit_failed"};
  if (!text_equals(member(reply, "terminalPath"), terminal_path)) return Error{"account_identity_mismatch"};
  const std::string* source = text_of(member(reply, "source"));
  if (!source || (*source != "appdata" && *source != "portable" && *source != "none")) return invalid;
  const Json* accounts = member(reply, "accounts");
  // A list over the limit is refused whole, not cut short, and one bad entry below also fails the
  // entire list.
  if (!accounts || !accounts->is_array() || accounts->size() > kMaxStoredAccounts) return invalid;

  Json kept = Json::array();
  std::set<std::pair<std::uint64_t, std::string>> seen;
  for (const Json& entry : *accounts) {
    // Exactly three members, together with the three lookups below, leaves no room for an unknown
    // key. lastSeenMsc may be null but must be present.
    if (!entry.is_object() || entry.size() != 3) return invalid;
    const Json* login = member(entry, "login");
    const std::string* server = text_of(member(entry, "server"));
    const Json* last_seen = member(entry, "lastSeenMsc");
    if (!integer_in(login, 1, kMaxSafeInteger) || !server || !is_text_field(*server)) return invalid;
    if (!last_seen || (!last_seen->is_null() && !json_unsigned(last_seen))) return invalid;
    // Accounts are told apart by login and server together: 1001 on server A and 1001 on server B
    // both pass, but a second 1001 on A fails.
    if (!seen.emplace(*json_unsigned(login), *server).second) return invalid;
    kept.push_back({{"login", *login}, {"server", *server}, {"lastSeenMsc", *last_seen}});
  }
  return Json{{"ok", true}, {"terminalPath", terminal_path}, {"source", *source}, {"accounts", std::move(kept)}};
}

}  // namespace kv::session
