// The terminal inspection: any inspect reply is refused with a code or read into fields that each
// have their exact kind and range; the command's answer keeps its eight keys, and given back as
// the reply (read from the host's text) it is read into the same inspection.
#include "session/fields.hpp"
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"
#include "session/terminal_inspection.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

std::string describe(const TerminalInspection& t) {
  auto or_null = [](const auto& v) { return v ? Json(*v) : Json(); };
  return kv::json::dump(Json{{"login", or_null(t.login)},
                             {"server", or_null(t.server)},
                             {"connected", t.connected},
                             {"positions", or_null(t.positions)},
                             {"orders", or_null(t.orders)},
                             {"portable", t.portable}});
}

}  // namespace

// Line 1: {"terminalPath", "exitCode"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const std::string path = text_or(in->request, "terminalPath", "/mt5/terminal64.exe");
  const auto exit_code = static_cast<std::int32_t>(count_or(in->request, "exitCode", 0) & 0xff);
  const Json& reply = *in->reply;

  auto inspection = inspection_from_reply(reply, exit_code, path);
  if (!inspection) {
    if (reply.is_object() && field(reply, "ok") != true) {
      KV_FUZZ_CHECK(inspection.error() == connector_error_code(reply) && is_code(inspection.error()),
                    inspection.error());
    } else {
      KV_FUZZ_CHECK(one_of(inspection.error(),
                           {"connector_response_invalid", "terminal_identity_mismatch", "connector_exit_failed"}),
                    inspection.error());
    }
    return 0;
  }
  const TerminalInspection& t = *inspection;
  KV_FUZZ_CHECK(exit_code == 0 && field(reply, "terminalPath") == path, reply.dump());
  KV_FUZZ_CHECK(!t.login || (*t.login >= 1 && *t.login <= kMaxSafeInteger), describe(t));
  KV_FUZZ_CHECK(!t.server || is_text_field(*t.server), describe(t));
  KV_FUZZ_CHECK(!t.positions || *t.positions <= kMaxInspectedCount, describe(t));
  KV_FUZZ_CHECK(!t.orders || *t.orders <= kMaxInspectedCount, describe(t));
  KV_FUZZ_CHECK(t.connected == (field(reply, "connected") == true) && t.portable == (field(reply, "portable") == true),
                describe(t));

  Json answer = inspect_result(path, t);
  KV_FUZZ_CHECK(answer.size() == 8 && field(answer, "running") == true && field(answer, "terminalPath") == path,
                answer.dump());
  Json again = reread(answer);
  again["portable"] = t.portable;
  auto reread_inspection = inspection_from_reply(again, 0, path);
  KV_FUZZ_CHECK(reread_inspection.ok(), reread_inspection.error());
  KV_FUZZ_CHECK(describe(*reread_inspection) == describe(t), describe(*reread_inspection) + " != " + describe(t));
  return 0;
}
