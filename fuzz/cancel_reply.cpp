// The pending-order cancel's reading of its script's run: an error only for what certainly sent
// nothing, otherwise a record that is "cancelled" only when the order is gone after a done
// request, "rejected" only when it is still there after another, or "unknown"; every answer,
// given back as the reply, is read into exactly itself.
#include "session/cancel/cancel_order.hpp"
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
  if (!check_cancel_request(args) || !check_trade_identity(args)) return 0;
  const std::uint64_t ticket = args.ticket;

  const Json unknown = cancel_unknown_result(ticket, args.context);
  OrderReading r = read_order(*in, kCancelLane, args.context, unknown,
                              [&](const Json& reply) { return build_cancel_result(reply, ticket, args.context); },
                              {"cancelled", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(record.size() == unknown.size() && field(record, "ticket") == ticket, record.dump());
  const Json& outcome = field(record, "outcome");
  if (outcome != "unknown") {
    auto reply = read_reply_object(r.run->output);
    const bool done = field(field(record, "result"), "retcode") == 10009;
    KV_FUZZ_CHECK(reply && field(*reply, "orderGone") == (outcome == "cancelled") && done == (outcome == "cancelled"),
                  record.dump());
  }
  // The reply's own word for whether the order is gone is not part of the record.
  const Json gone = outcome == "cancelled" ? Json(true) : outcome == "rejected" ? Json(false) : Json();
  check_refeed(record, args.context, Json{{"orderGone", gone}}, r.interpret);
  return 0;
}
