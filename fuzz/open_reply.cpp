// The market order's reading of its script's run: an error only for what certainly sent nothing,
// otherwise a record whose outcome the reply proves ("filled", "partial", "rejected") or
// "unknown"; a fill carries what was executed; every answer, given back as the reply, is read into
// exactly itself.
#include "session/open/market_order.hpp"
#include "support/order_reply.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

// Line 1: {"context", "symbol", "side", "volumeText", "requestId", "sl", "tp", "exitCode", "run"};
// then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<OpenPositionArgs>(in->request);
  args.symbol = text_or(in->request, "symbol", "EURUSD");
  args.side = text_or(in->request, "side", "buy");
  args.volume_text = text_or(in->request, "volumeText", "0.1");
  args.request_id = text_or(in->request, "requestId", "req-1");
  args.sl = optional_number(in->request, "sl");
  args.tp = optional_number(in->request, "tp");
  auto request = check_open_request(args);
  if (!request || !check_trade_identity(args)) return 0;
  const OpenPositionRequest q = *request;

  const Json unknown = open_unknown_result(q, args.context);
  OrderReading r = read_order(*in, kOpenLane, args.context, unknown,
                              [&](const Json& reply) { return build_open_result(reply, q, args.context); },
                              {"filled", "partial", "rejected", "unknown"});
  if (!r.answer) return 0;

  const Json& record = *r.answer;
  KV_FUZZ_CHECK(record.size() == unknown.size(), record.dump());
  const std::string outcome = field(record, "outcome").get<std::string>();
  const bool executed = outcome == "filled" || outcome == "partial";
  const Json& result = field(record, "result");
  // What only an execution proves is null otherwise.
  for (const char* key : {"executedVolume", "executedPrice", "dealTimeError", "positionId"}) {
    if (!executed) KV_FUZZ_CHECK(field(record, key).is_null(), record.dump());
  }
  KV_FUZZ_CHECK(executed == field(record, "executedVolume").is_number(), record.dump());
  if (executed) {
    const double volume = field(result, "volume").get<double>();
    KV_FUZZ_CHECK(volume > 0 && field(record, "executedVolume") == volume, record.dump());
    KV_FUZZ_CHECK(outcome == "filled" || volume < q.volume, record.dump());
    KV_FUZZ_CHECK(field(record, "dealTimeMsc").is_null() != field(record, "dealTimeError").is_null(), record.dump());
  }
  if (outcome == "rejected") KV_FUZZ_CHECK(field(result, "volume") == 0 && field(result, "deal") == 0, record.dump());
  check_refeed(record, args.context, Json::object(), r.interpret);
  return 0;
}
