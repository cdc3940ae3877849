// The pending-order change's reading of its script's run: an error only for what certainly sent
// nothing, otherwise a record that is "done" only when the levels read back are the requested
// ones, "rejected" or "unknown"; every answer, given back as the reply, is read into exactly
// itself.
#include "session/modify_pending/modify_pending.hpp"
#include "support/order_reply.hpp"

#include <algorithm>
#include <cmath>

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

bool near(const Json& after, double requested) {
  const double a = after.get<double>();
  return std::fabs(a - requested) <= 1e-9 * std::max({std::fabs(a), std::fabs(requested), 1.0});
}

}  // namespace

// Line 1: {"context", "ticket", "price", "sl", "tp", "exitCode", "run"}; then the script's
// standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<ModifyPendingArgs>(in->request);
  args.ticket = count_or(in->request, "ticket", 1);
  args.price = optional_number(in->request, "price").value_or(1.0);
  args.sl = optional_number(in->request, "sl").value_or(0);
  args.tp = optional_number(in->request, "tp").value_or(0);
  auto request = check_modify_pending_request(args);
  if (!request || !check_trade_identity(args)) return 0;
  const ModifyPendingRequest q = *request;

  const Json unknown = modify_pending_unknown_result(q, args.context);
  OrderReading r = read_order(*in, kModifyPendingLane, args.context, unknown,
                              [&](const Json& reply) { return build_modify_pending_result(reply, q, args.context); },
                              {"done", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(record.size() == unknown.size() && field(record, "ticket") == q.ticket, record.dump());
  const Json& after = field(record, "after");
  const Json& result = field(record, "result");
  if (field(record, "outcome") == "done") {
    KV_FUZZ_CHECK(field(result, "retcode") == 10009 && near(field(after, "price"), q.levels.price) &&
                      near(field(after, "sl"), q.levels.sl) && near(field(after, "tp"), q.levels.tp),
                  record.dump());
  }
  if (field(record, "outcome") == "rejected") {
    KV_FUZZ_CHECK(result.is_object() && field(result, "retcode") != 10009 && after.is_object(), record.dump());
  }
  check_refeed(record, args.context, Json::object(), r.interpret);
  return 0;
}
