// The one-shot identity replies of discovery, the session read and the account switch: each is
// refused with a code of its check (a connector's own code only in its strict shape; the session
// read's error text exactly as it stands) or accepted with the identity the check promises; a
// switch reply is accepted only where discovery would accept it too, and every verdict stays the
// same once the reply is read back from the host's text.
#include "session/account_replies.hpp"
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"
#include "session/switch_steps.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

bool connected_identity(const Json& reply, const std::string& path) {
  const Json& identity = field(reply, "identity");
  const Json& login = field(identity, "login");
  return identity.is_object() && field(identity, "terminalPath") == path &&
         field(identity, "connectionStatus") == "connected" && login.is_number_integer() &&
         login.get<std::uint64_t>() >= 1 && login.get<std::uint64_t>() <= kMaxSafeInteger;
}

bool ok_true(const Json& reply) {
  return field(reply, "ok") == true;
}

std::string verdict(const Status& s) {
  return s ? "ok" : s.error();
}

}  // namespace

// Line 1: {"mode": "discovery", "session" or "switch", "terminalPath", "login", "server", "exitOk"};
// then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const Json& q = in->request;
  const std::string mode = text_or(q, "mode", "discovery");
  const std::string path = text_or(q, "terminalPath", "/mt5/terminal64.exe");
  const std::uint64_t login = count_or(q, "login", 1);
  const std::string server = text_or(q, "server", "Broker-Demo");
  const bool exit_ok = flag_or(q, "exitOk", true);
  const Json& reply = *in->reply;

  Status identity = check_identity_reply(reply, exit_ok, path);
  if (identity) {
    KV_FUZZ_CHECK(ok_true(reply) && exit_ok && connected_identity(reply, path), reply.dump());
    KV_FUZZ_CHECK(field(field(reply, "identity"), "tradingAllowed") == false, reply.dump());
  } else if (reply.is_object() && !ok_true(reply)) {
    KV_FUZZ_CHECK(identity.error() == connector_error_code(reply) && is_code(identity.error()), identity.error());
  } else {
    KV_FUZZ_CHECK(
        one_of(identity.error(), {"connector_response_invalid", "connector_exit_failed", "session_identity_missing",
                                  "account_identity_mismatch", "session_identity_invalid"}),
        identity.error());
  }

  Status checked = identity;
  if (mode == "session") {
    checked = check_session_reply(reply, exit_ok, path, login);
    if (checked) {
      const Json& seen = field(reply, "identity");
      KV_FUZZ_CHECK(ok_true(reply) && exit_ok && field(seen, "login").is_number_integer() &&
                        field(seen, "login") == login && field(seen, "terminalPath") == path &&
                        field(seen, "connectionStatus") == "connected",
                    reply.dump());
    } else if (reply.is_object() && !ok_true(reply)) {
      // The session read hands the script's error text on exactly as it stands.
      const Json& error = field(reply, "error");
      KV_FUZZ_CHECK(checked.error() == (error.is_string() ? error.get<std::string>() : "connector_failed"),
                    checked.error());
    } else {
      KV_FUZZ_CHECK(
          one_of(checked.error(), {"connector_response_invalid", "connector_exit_failed", "session_identity_missing",
                                   "session_identity_invalid", "account_identity_mismatch"}),
          checked.error());
    }
  } else if (mode == "switch") {
    checked = check_switch_reply(reply, exit_ok, path, login, server);
    if (checked) {
      KV_FUZZ_CHECK(identity.ok(), "a switch reply that discovery refuses: " + reply.dump());
      const Json& seen = field(reply, "identity");
      KV_FUZZ_CHECK(field(seen, "login") == login && field(seen, "server") == server, reply.dump());
      KV_FUZZ_CHECK(field(reply, "switched").is_boolean(), reply.dump());
    } else if (!identity) {
      KV_FUZZ_CHECK(checked.error() == identity.error(), checked.error() + " / " + identity.error());
    } else {
      KV_FUZZ_CHECK(
          one_of(checked.error(), {"switch_not_applied", "switch_server_mismatch", "session_identity_invalid"}),
          checked.error());
    }
  }

  // The same verdicts for the reply read back from the host's own text.
  const Json again = reread(reply);
  KV_FUZZ_CHECK(verdict(check_identity_reply(again, exit_ok, path)) == verdict(identity), "discovery changed");
  Status again_checked = mode == "session"  ? check_session_reply(again, exit_ok, path, login)
                         : mode == "switch" ? check_switch_reply(again, exit_ok, path, login, server)
                                            : check_identity_reply(again, exit_ok, path);
  KV_FUZZ_CHECK(verdict(again_checked) == verdict(checked), verdict(again_checked) + " != " + verdict(checked));
  return 0;
}
