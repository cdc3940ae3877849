/*
 * Places a pending order: the arguments are checked into a request, the request becomes a job for
 * the pending lane, and the script's reply is turned into a result record. The outcome is derived
 * here from the return code together with the order and deal numbers, and the reply must name the
 * same outcome to be accepted. The record starts as the unknown result, and its order number is
 * filled in only for a placed order.
 */
#include "session/pending/commands.hpp"

#include "session/fields.hpp"
#include "session/pending/pending_order.hpp"
#include "session/trace.hpp"

namespace kv::session {

using json::Json;

namespace {

bool is_pending_kind(const std::string& kind) {
  return kind == "buy_limit" || kind == "sell_limit" || kind == "buy_stop" || kind == "sell_stop";
}

}  // namespace

Result<PendingOrderRequest> check_pending_request(const PendingOrderArgs& a) {
  if (!is_exact_count(a.login) || !is_text_field(a.server)) return Error{"pending_request_invalid"};
  if (!is_order_symbol(a.symbol)) return Error{"symbol_invalid"};
  if (!is_pending_kind(a.kind)) return Error{"kind_invalid"};
  auto volume = parse_volume_text(a.volume_text);
  // The parser's own error is passed on, so a bad volume is reported before a bad request id or
  // price.
  if (!volume) return Error{volume.error()};
  if (!is_request_id(a.request_id)) return Error{"request_id_invalid"};
  if (!is_positive_price(a.price)) return Error{"price_invalid"};
  if (a.sl && !is_positive_price(*a.sl)) return Error{"stop_invalid"};
  if (a.tp && !is_positive_price(*a.tp)) return Error{"stop_invalid"};
  // Stops lie strictly on their own side of the order price.
  const bool buy = a.kind.starts_with("buy");
  // For a buy at 1.1000, a stop loss of 1.0950 passes and 1.1000 fails; for a sell it must be
  // above 1.1000. The take profit test below mirrors this. Both rely on the kind and the prices
  // having been checked already.
  if (a.sl && (buy ? !(*a.sl < a.price) : !(a.price < *a.sl))) return Error{"stop_side_invalid"};
  if (a.tp && (buy ? !(a.price < *a.tp) : !(*a.tp < a.price))) return Error{"stop_side_invalid"};
  // An absent expiration passes; only a present zero is refused.
  if (a.expiration && *a.expiration == 0) return Error{"expiration_invalid"};
  return PendingOrderRequest{a.symbol, a.kind, a.volume_text, *volume, a.request_id, a.price, a.sl, a.tp, a.expiration};
}

std::string pending_outcome(const std::optional<TradeResult>& result) {
  if (!result) return "unknown";
  switch (result->retcode) {
    case kRetcodePlaced:
    case kRetcodeDone:
      // Either code needs an order number and no deal: order 12 with deal 0 is "placed", but order
      // 12 with deal 7 points to an execution and gives "unknown".
      return result->order > 0 && result->deal == 0 ? "placed" : "unknown";
    // A partial fill has no outcome of its own for a pending order, so it joins the codes that
    // settle nothing.
    case kRetcodeDonePartial:
    case kRetcodeError:
    case kRetcodeTimeout:
    case kRetcodeConnection:
    case 0:
      return "unknown";
    default:
      // A refusal is believed only when neither an order nor a deal number came with it.
      return result->order == 0 && result->deal == 0 ? "rejected" : "unknown";
  }
}

// Handed to the job as its fallback and reused as the base of the built record, so both share one
// set of keys.
Json pending_unknown_result(const PendingOrderRequest& q, const Json& context) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["requestId"] = q.request_id;
  record["symbol"] = q.symbol;
  record["kind"] = q.kind;
  record["volumeText"] = q.volume_text;
  record["volume"] = q.volume;
  record["price"] = q.price;
  record["sl"] = optional_json(q.sl);
  record["tp"] = optional_json(q.tp);
  record["expiration"] = optional_json(q.expiration);
  copy_context_identity(context, record);
  record["result"] = nullptr;
  record["order"] = nullptr;
  return record;
}

std::optional<Json> build_pending_result(const Json& reply, const PendingOrderRequest& q, const Json& context) {
  if (!echo_context(reply, context)) return std::nullopt;
  // The reply must repeat these request values, so an answer to another order is not recorded
  // under this one.
  if (!echo_text(reply, "requestId", q.request_id) || !echo_text(reply, "symbol", q.symbol) ||
      !echo_text(reply, "kind", q.kind) || !echo_text(reply, "volumeText", q.volume_text) ||
      !echo_number(reply, "volume", q.volume) || !echo_number(reply, "price", q.price)) {
    return std::nullopt;
  }
  auto result = read_result_key(reply);
  if (!result) return std::nullopt;
  const std::string outcome = pending_outcome(*result);
  // The script's word is compared with the derived one: "placed" alongside a deal number yields no
  // record, because the outcome here is "unknown".
  if (!echo_text(reply, "outcome", outcome)) return std::nullopt;

  Json record = pending_unknown_result(q, context);
  record["outcome"] = outcome;
  record["result"] = trade_result_json(*result);
  // "placed" implies a trade result with an order number above 0; for other outcomes the key stays
  // null.
  if (outcome == "placed") record["order"] = (*result)->order;
  return record;
}

core::Answer place_mt5_pending(const PendingOrderArgs& args, const TradeEnv& env) {
  trade_timing_log(kPendingLane.name, "natv_command_start");
  auto request = check_pending_request(args);
  if (!request) return core::Answer::error(request.error());
  const PendingOrderRequest& q = *request;
  // Optional stops and expiration still take their place in the list, so the later arguments keep
  // their positions. The closure copies the request and context instead of referring to this
  // call's variables.
  auto job = single_trade_job(
      kPendingLane, args.context,
      {q.symbol, q.kind, q.volume_text, q.request_id, trade_number_text(q.price), trade_number_text(q.sl),
       trade_number_text(q.tp), trade_count_text(q.expiration)},
      "pending: start request=" + q.request_id, pending_unknown_result(q, args.context),
      [q, context = args.context](const Json& reply) { return build_pending_result(reply, q, context); });
  return submit_trade(args, std::move(job), env);
}

core::Answer place_mt5_pending(CommandContext&, const PendingOrderArgs& args) {
  return place_mt5_pending(args, TradeEnv{});
}

}  // namespace kv::session
