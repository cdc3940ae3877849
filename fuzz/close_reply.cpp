// The position close's reading of its script's run: an error only for what certainly sent
// nothing, otherwise a record that is "closed" only with nothing left after a done request,
// "partial" only with less left than the close's volume, "rejected" only with all of it left, or
// "unknown"; every answer, given back as the reply, is read into exactly itself.
#include "session/close/close_position.hpp"
#include "support/order_reply.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"context", "ticket", "exitCode", "run"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<TicketArgs>(in->request);
  args.ticket = count_or(in->request, "ticket", 1);
  if (!check_close_request(args) || !check_trade_identity(args)) return 0;
  const std::uint64_t ticket = args.ticket;

  const Json unknown = close_unknown_result(args.context, ticket);
  OrderReading r = read_order(*in, kCloseLane, args.context, unknown,
                              [&](const Json& reply) { return build_close_result(reply, args.context, ticket); },
                              {"closed", "partial", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(record.size() == unknown.size() && field(record, "ticket") == ticket, record.dump());
  const Json& outcome = field(record, "outcome");
  const Json& remaining = field(record, "remainingVolume");
  if (outcome == "closed")
    KV_FUZZ_CHECK(remaining == 0.0 && field(field(record, "result"), "retcode") == 10009, record.dump());
  if (outcome == "partial") {
    KV_FUZZ_CHECK(remaining.is_null() || (remaining > 0.0 && remaining < field(record, "volume")), record.dump());
  }
  if (outcome == "rejected") KV_FUZZ_CHECK(remaining == field(record, "volume"), record.dump());
  if (outcome != "unknown") KV_FUZZ_CHECK(field(record, "result").is_object(), record.dump());
  check_refeed(record, args.context, Json::object(), r.interpret);
  return 0;
}
