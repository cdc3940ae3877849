/*
 * Cancels one pending order by its ticket and turns the reply into a record. The command checks
 * the arguments, builds a job that carries both a ready-made unknown record and a function that
 * reads the reply, and hands it to submit_trade. That function gives nothing when a field is
 * unusable, and it names an outcome only when the reply's word, the orderGone flag and the return
 * code agree.
 */
#include "session/cancel/commands.hpp"

#include "session/cancel/cancel_order.hpp"
#include "session/fields.hpp"
#include "session/trace.hpp"
#include "session/trade_reply.hpp"

namespace kv::session {

using json::Json;

Status check_cancel_request(const TicketArgs& a) {
  if (!is_exact_count(a.login) || !is_exact_count(a.ticket) || !is_text_field(a.server)) {
    return Error{"cancel_request_invalid"};
  }
  return {};
}

Json cancel_unknown_result(std::uint64_t ticket, const Json& context) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["ticket"] = ticket;
  copy_context_identity(context, record);
  // Set to null and not left out, so the unknown record has the same keys as the full one.
  for (const char* key : {"symbol", "side", "volume", "orderType", "result"}) record[key] = nullptr;
  return record;
}

std::optional<Json> build_cancel_result(const Json& reply, std::uint64_t ticket, const Json& context) {
  if (!echo_count(reply, "ticket", ticket) || !echo_context(reply, context)) return std::nullopt;
  const Json* symbol = reply_field(reply, "symbol");
  const Json* side = reply_field(reply, "side");
  const Json* volume = reply_field(reply, "volume");
  const Json* type = reply_field(reply, "orderType");
  if (!symbol || !is_printable_text(*symbol) || !side || !is_side(*side)) return std::nullopt;
  auto volume_value = volume ? read_finite_number(*volume) : std::nullopt;
  if (!volume_value || *volume_value < 0) return std::nullopt;
  auto order_type = type ? read_exact_count(*type) : std::nullopt;
  // Only 2 to 7 pass; a 1 or an 8 makes the whole reply unusable, not just this field.
  if (!order_type || *order_type < 2 || *order_type > 7) return std::nullopt;
  auto result = read_result_key(reply);
  // Two levels: nothing at all ends the reading, while a present but empty result is accepted and
  // leaves the outcome unknown.
  if (!result) return std::nullopt;
  const Json* gone = reply_field(reply, "orderGone");
  if (!gone || !(gone->is_boolean() || gone->is_null())) return std::nullopt;

  std::string outcome = "unknown";
  // For example, "cancelled" with orderGone true and kRetcodeDone gives "cancelled", but with
  // orderGone null it stays "unknown". A "rejected" that comes with kRetcodeDone stays "unknown"
  // as well.
  const bool done = *result && (**result).retcode == kRetcodeDone;
  if (echo_text(reply, "outcome", "cancelled") && gone->is_boolean() && gone->get<bool>() && done) {
    outcome = "cancelled";
  } else if (echo_text(reply, "outcome", "rejected") && gone->is_boolean() && !gone->get<bool>() && *result && !done) {
    outcome = "rejected";
  }

  Json record = cancel_unknown_result(ticket, context);
  record["outcome"] = outcome;
  record["symbol"] = *symbol;
  record["side"] = *side;
  record["volume"] = plain_zero(*volume_value);
  record["orderType"] = *order_type;
  record["result"] = trade_result_json(*result);
  return record;
}

core::Answer cancel_mt5_order(const TicketArgs& args, const TradeEnv& env) {
  // Logged before the check, so refused requests show up in the timing too.
  trade_timing_log(kCancelLane.name, "natv_command_start");
  if (Status s = check_cancel_request(args); !s) return core::Answer::error(s.error());
  const std::uint64_t ticket = args.ticket;
  // The reading function holds its own copies of the ticket and the context, so it does not depend
  // on how long `args` lives.
  auto job = single_trade_job(
      kCancelLane, args.context, {std::to_string(ticket)}, "cancel: start ticket=" + std::to_string(ticket),
      cancel_unknown_result(ticket, args.context),
      [ticket, context = args.context](const Json& reply) { return build_cancel_result(reply, ticket, context); });
  return submit_trade(args, std::move(job), env);
}

core::Answer cancel_mt5_order(CommandContext&, const TicketArgs& args) {
  return cancel_mt5_order(args, TradeEnv{});
}

}  // namespace kv::session
