/*
 * Opens a market position: the arguments are checked into a request, the request becomes a job for
 * the open lane, and the script's reply is turned into a result record. The outcome is worked out
 * here from the trade result and the requested volume, and a reply whose own outcome word differs
 * is dropped. The record starts as the unknown result, so execution fields stay null unless the
 * order was filled at least in part. "rejected" is kept for results that show neither volume nor
 * deal.
 */
#include "session/open/commands.hpp"

#include "session/fields.hpp"
#include "session/open/market_order.hpp"
#include "session/trace.hpp"

#include <cmath>

namespace kv::session {

using json::Json;

namespace {

// Slack for comparing volumes as doubles, where 0.1 + 0.2 is not exactly 0.3.
constexpr double kVolumeTolerance = 1e-9;

const char* const kDealTimeErrors[] = {"deal_missing", "deal_not_found", "deal_mismatch", "deal_read_failed",
                                       "deal_time_invalid"};

// dealTimeMsc, dealTimeError and positionId of a filled or partial order.
void fill_execution(const Json& reply, Json& record) {
  // Starting from the failed reading means that a missing time, or one that is neither null nor a
  // count of at least 1, keeps "deal_time_invalid".
  record["dealTimeMsc"] = nullptr;
  record["dealTimeError"] = "deal_time_invalid";
  if (const Json* t = reply_field(reply, "dealTimeMsc")) {
    if (auto msc = read_exact_count(*t, 1)) {
      record["dealTimeMsc"] = *msc;
      record["dealTimeError"] = nullptr;
    } else if (t->is_null()) {
      // Only a null time lets the script give its own reason, and only a word from the list is
      // taken over.
      const Json* e = reply_field(reply, "dealTimeError");
      if (e && e->is_string()) {
        for (const char* known : kDealTimeErrors) {
          if (e->get_ref<const std::string&>() == known) record["dealTimeError"] = known;
        }
      }
    }
  }
  record["positionId"] = count_or_null(reply, "positionId", 1);
}

}  // namespace

Result<OpenPositionRequest> check_open_request(const OpenPositionArgs& a) {
  if (!is_exact_count(a.login) || !is_text_field(a.server)) return Error{"open_request_invalid"};
  if (!is_order_symbol(a.symbol)) return Error{"symbol_invalid"};
  if (a.side != "buy" && a.side != "sell") return Error{"side_invalid"};
  auto volume = parse_volume_text(a.volume_text);
  if (!volume) return Error{volume.error()};
  if (!is_request_id(a.request_id)) return Error{"request_id_invalid"};
  if (a.sl && !is_positive_price(*a.sl)) return Error{"stop_invalid"};
  if (a.tp && !is_positive_price(*a.tp)) return Error{"stop_invalid"};
  // The volume is kept as text and as a number: the text goes to the script, and the reply must
  // echo both.
  return OpenPositionRequest{a.symbol, a.side, a.volume_text, *volume, a.request_id, a.sl, a.tp};
}

std::string open_outcome(const std::optional<TradeResult>& result, double requested) {
  if (!result) return "unknown";
  const std::uint64_t r = result->retcode;
  const double v = result->volume;
  const double delta = std::fabs(v - requested);
  const bool part = v > 0 && v < requested;
  switch (r) {
    // These codes do not settle whether the order went through, so volume and deal are not
    // consulted.
    case kRetcodePlaced:
    case kRetcodeError:
    case kRetcodeTimeout:
    case kRetcodeConnection:
    case 0:
      return "unknown";
    case kRetcodeDone:
      // With 0.5 requested, 0.5 is "filled" and 0.3 is "partial", while 0 or 0.7 contradicts the
      // done code and gives "unknown".
      if (delta <= kVolumeTolerance) return "filled";
      return part ? "partial" : "unknown";
    case kRetcodeDonePartial:
      // The partial code needs a real shortfall: a volume equal to the request within the
      // tolerance gives "unknown", not "filled".
      return part && delta > kVolumeTolerance ? "partial" : "unknown";
    default:
      // Under any other code, a volume or a deal number is a sign of execution, so the order is
      // not reported as rejected.
      return v == 0 && result->deal == 0 ? "rejected" : "unknown";
  }
}

Json open_unknown_result(const OpenPositionRequest& q, const Json& context) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["requestId"] = q.request_id;
  record["symbol"] = q.symbol;
  record["side"] = q.side;
  record["volumeText"] = q.volume_text;
  record["volume"] = q.volume;
  record["sl"] = optional_json(q.sl);
  record["tp"] = optional_json(q.tp);
  copy_context_identity(context, record);
  // Preset so that the record has the same keys for every outcome.
  for (const char* key : {"result", "executedVolume", "executedPrice", "dealTimeMsc", "dealTimeError", "positionId"}) {
    record[key] = nullptr;
  }
  return record;
}

std::optional<Json> build_open_result(const Json& reply, const OpenPositionRequest& q, const Json& context) {
  if (!echo_context(reply, context)) return std::nullopt;
  // The echoes tie the reply to this request; a single differing value discards it.
  if (!echo_text(reply, "requestId", q.request_id) || !echo_text(reply, "symbol", q.symbol) ||
      !echo_text(reply, "side", q.side) || !echo_text(reply, "volumeText", q.volume_text) ||
      !echo_number(reply, "volume", q.volume)) {
    return std::nullopt;
  }
  auto result = read_result_key(reply);
  if (!result) return std::nullopt;
  const std::string outcome = open_outcome(*result, q.volume);
  // If the script says "filled" but 0.3 of 0.5 was executed, the outcome here is "partial" and the
  // reply gives no record.
  if (!echo_text(reply, "outcome", outcome)) return std::nullopt;

  Json record = open_unknown_result(q, context);
  record["outcome"] = outcome;
  record["result"] = trade_result_json(*result);
  // Both outcomes imply a trade result, as open_outcome answers "unknown" without one, so the
  // result can be dereferenced here.
  if (outcome == "filled" || outcome == "partial") {
    record["executedVolume"] = (*result)->volume;
    record["executedPrice"] = (*result)->price;
    fill_execution(reply, record);
  }
  return record;
}

core::Answer open_mt5_position(const OpenPositionArgs& args, const TradeEnv& env) {
  trade_timing_log(kOpenLane.name, "natv_command_start");
  auto request = check_open_request(args);
  if (!request) return core::Answer::error(request.error());
  const OpenPositionRequest& q = *request;

  // The argument texts are told apart by order alone. The closure owns copies of the request and
  // context, so it does not rely on this call's locals or arguments.
  auto job = single_trade_job(
      kOpenLane, args.context,
      {q.symbol, q.side, q.volume_text, q.request_id, trade_number_text(q.sl), trade_number_text(q.tp)},
      "open: start request=" + q.request_id, open_unknown_result(q, args.context),
      [q, context = args.context](const Json& reply) { return build_open_result(reply, q, context); });
  return submit_trade(args, std::move(job), env);
}

core::Answer open_mt5_position(CommandContext&, const OpenPositionArgs& args) {
  return open_mt5_position(args, TradeEnv{});
}

}  // namespace kv::session
