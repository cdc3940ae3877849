// The stored-account list: any reply of the accounts mode is refused with a code of its check or
// rebuilt as {ok, terminalPath, source, accounts} with at most 500 distinct accounts of exactly
// {login, server, lastSeenMsc}; the list, read back and given again as the reply, is rebuilt as
// exactly itself.
#include "session/account_replies.hpp"
#include "session/fields.hpp"
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"
#include "support/reply_input.hpp"

#include <set>

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"terminalPath", "exitOk"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const std::string path = text_or(in->request, "terminalPath", "/mt5/terminal64.exe");
  const bool exit_ok = flag_or(in->request, "exitOk", true);
  const Json& reply = *in->reply;

  auto list = stored_accounts_from_reply(reply, exit_ok, path);
  if (!list) {
    if (reply.is_object() && field(reply, "ok") != true) {
      KV_FUZZ_CHECK(list.error() == connector_error_code(reply) && is_code(list.error()), list.error());
    } else {
      KV_FUZZ_CHECK(one_of(list.error(), {"connector_response_invalid", "connector_exit_failed",
                                          "account_identity_mismatch", "stored_accounts_invalid"}),
                    list.error());
    }
    return 0;
  }
  const Json& out = *list;
  KV_FUZZ_CHECK(exit_ok && out.size() == 4 && field(out, "ok") == true && field(out, "terminalPath") == path,
                out.dump());
  KV_FUZZ_CHECK(one_of(field(out, "source").get<std::string>(), {"appdata", "portable", "none"}), out.dump());
  const Json& accounts = field(out, "accounts");
  KV_FUZZ_CHECK(accounts.is_array() && accounts.size() <= kMaxStoredAccounts &&
                    accounts.size() == field(reply, "accounts").size(),
                out.dump());
  std::set<std::pair<std::uint64_t, std::string>> seen;
  for (const Json& a : accounts) {
    const Json& login = field(a, "login");
    const Json& server = field(a, "server");
    const Json& last = field(a, "lastSeenMsc");
    KV_FUZZ_CHECK(a.size() == 3 && login.is_number_integer() && login.get<std::uint64_t>() >= 1 &&
                      login.get<std::uint64_t>() <= kMaxSafeInteger && server.is_string() &&
                      is_text_field(server.get<std::string>()) && (last.is_null() || last.is_number_unsigned()),
                  a.dump());
    KV_FUZZ_CHECK(seen.emplace(login.get<std::uint64_t>(), server.get<std::string>()).second, "twice: " + a.dump());
  }

  auto again = stored_accounts_from_reply(reread(out), true, path);
  KV_FUZZ_CHECK(again.ok(), again.error());
  KV_FUZZ_CHECK(same_text(*again, out), again->dump() + " != " + out.dump());
  return 0;
}
