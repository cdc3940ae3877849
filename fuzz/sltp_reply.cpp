// The stop-level change's reading of its script's run: an error only for what certainly sent
// nothing, otherwise a record that is "done", "rejected" or "unknown"; a level impact is passed on
// unchanged and only with a done change of a known position, in the account's currency, with
// level money that fits the levels before and after; every answer, given back as the reply, is
// read into exactly itself.
#include "session/level_money.hpp"
#include "session/sltp/stop_levels.hpp"
#include "support/order_reply.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"context", "ticket", "sl", "tp", "exitCode", "run"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<ModifySltpArgs>(in->request);
  args.ticket = count_or(in->request, "ticket", 1);
  args.sl = optional_number(in->request, "sl").value_or(0);
  args.tp = optional_number(in->request, "tp").value_or(0);
  auto request = check_sltp_request(args);
  if (!request || !check_trade_identity(args)) return 0;
  const std::uint64_t ticket = request->ticket;

  const Json unknown = sltp_unknown_result(ticket, args.context);
  OrderReading r = read_order(*in, kSltpLane, args.context, unknown,
                              [&](const Json& reply) { return build_sltp_result(reply, ticket, args.context); },
                              {"done", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(field(record, "ticket") == ticket, record.dump());
  // The unknown record, or the full record with the position's details.
  KV_FUZZ_CHECK(record.size() == unknown.size() || record.size() == unknown.size() + 5, record.dump());
  const Json& impact = field(record, "levelImpact");
  if (!impact.is_null()) {
    const Json& before = field(record, "before");
    const Json& after = field(record, "after");
    KV_FUZZ_CHECK(field(record, "outcome") == "done" && before.is_object() && after.is_object() &&
                      field(record, "positionId").is_number_unsigned(),
                  record.dump());
    KV_FUZZ_CHECK(
        impact.size() == 3 && kv::json::strict_equal(field(impact, "currency"), field(args.context, "currency")),
        impact.dump());
    KV_FUZZ_CHECK(level_money_valid(field(impact, "before"), field(before, "sl").get<double>(),
                                    field(before, "tp").get<double>()) &&
                      level_money_valid(field(impact, "after"), field(after, "sl").get<double>(),
                                        field(after, "tp").get<double>()),
                  impact.dump());
    // Passed on as the script wrote it.
    auto reply = read_reply_object(r.run->output);
    KV_FUZZ_CHECK(reply && kv::json::strict_equal(field(*reply, "levelImpact"), impact), impact.dump());
  }
  check_refeed(record, args.context, Json::object(), r.interpret);
  return 0;
}
