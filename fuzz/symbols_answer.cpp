// The symbol list read: any answer is refused with one of its codes or handed on as its six keys,
// with the answer's identity and records exactly as answered; the reply, read back and given again
// as the answer, is handed on as exactly itself.
#include "session/account_context.hpp"
#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"
#include "session/watchlist/symbols.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"context"}; then the answer as the registry hands it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const Json& context = field(in->request, "context");
  const Json& original = *in->reply;

  Json answer = original;
  Result<Json> shaped = symbols_answer(answer, context);
  if (!shaped) {
    KV_FUZZ_CHECK(one_of(shaped.error(), {"timeframe_capability_missing", "timeframe_capability_invalid",
                                          "account_context_invalid", "account_identity_mismatch", "watchlist_invalid"}),
                  shaped.error());
    return 0;
  }
  const Json& reply = *shaped;
  KV_FUZZ_CHECK(reply.size() == 6 && field(reply, "ok") == true && field(reply, "tradingAllowed") == false,
                reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "context"), context), reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "identity"), field(original, "identity")), reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "symbols"), field(original, "symbols")), reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "readTimeMsc"), field(original, "readTimeMsc")), reply.dump());
  for (const Json& code : field(field(reply, "identity"), "supportedTimeframes")) {
    KV_FUZZ_CHECK(code.is_string() && is_timeframe(code.get<std::string>()), code.dump());
  }
  auto projection = project_account_context(context);
  KV_FUZZ_CHECK(projection && identity_matches(field(reply, "identity"), *projection), field(reply, "identity").dump());
  KV_FUZZ_CHECK(field(reply, "symbols").size() <= kMaxSymbolRecords && validate_symbol_records(field(reply, "symbols")),
                field(reply, "symbols").dump());

  Json again = reread(reply);
  Result<Json> reshaped = symbols_answer(again, context);
  KV_FUZZ_CHECK(reshaped.ok(), reshaped.error());
  KV_FUZZ_CHECK(same_text(*reshaped, reply), reshaped->dump() + " != " + reply.dump());
  return 0;
}
