// The pending order's reading of its script's run: an error only for what certainly sent nothing,
// otherwise a record that is "placed" (with the order's ticket), "rejected" or "unknown"; every
// answer, given back as the reply, is read into exactly itself.
#include "session/pending/pending_order.hpp"
#include "support/order_reply.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"context", "symbol", "kind", "volumeText", "requestId", "price", "sl", "tp",
// "expiration", "exitCode", "run"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<PendingOrderArgs>(in->request);
  args.symbol = text_or(in->request, "symbol", "EURUSD");
  args.kind = text_or(in->request, "kind", "buy_limit");
  args.volume_text = text_or(in->request, "volumeText", "0.1");
  args.request_id = text_or(in->request, "requestId", "req-1");
  args.price = optional_number(in->request, "price").value_or(1.0);
  args.sl = optional_number(in->request, "sl");
  args.tp = optional_number(in->request, "tp");
  args.expiration = optional_count(in->request, "expiration");
  auto request = check_pending_request(args);
  if (!request || !check_trade_identity(args)) return 0;
  const PendingOrderRequest q = *request;

  const Json unknown = pending_unknown_result(q, args.context);
  OrderReading r = read_order(*in, kPendingLane, args.context, unknown,
                              [&](const Json& reply) { return build_pending_result(reply, q, args.context); },
                              {"placed", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(record.size() == unknown.size(), record.dump());
  const Json& result = field(record, "result");
  if (field(record, "outcome") == "placed") {
    KV_FUZZ_CHECK(
        field(record, "order") == field(result, "order") && field(result, "order") != 0 && field(result, "deal") == 0,
        record.dump());
  } else {
    KV_FUZZ_CHECK(field(record, "order").is_null(), record.dump());
  }
  if (field(record, "outcome") == "rejected") {
    KV_FUZZ_CHECK(field(result, "order") == 0 && field(result, "deal") == 0, record.dump());
  }
  check_refeed(record, args.context, Json::object(), r.interpret);
  return 0;
}
