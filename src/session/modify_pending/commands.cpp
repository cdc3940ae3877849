/*
 * Changes the price and stops of one pending order: the arguments are checked into a request, the
 * request becomes a job for its trade lane, and the script's reply is turned into a result record.
 * That record starts as the unknown result and is overwritten once the reply has passed its
 * checks. A success code alone does not make it "done", since the levels read back must also agree
 * with those asked for. A reply that is malformed or belongs to another request gives no record at
 * all.
 */
#include "session/modify_pending/commands.hpp"

#include "session/fields.hpp"
#include "session/modify_pending/modify_pending.hpp"
#include "session/trace.hpp"
#include "session/trade_reply.hpp"

#include <algorithm>
#include <cmath>

namespace kv::session {

using json::Json;

namespace {

// The margin grows with the larger value and stops shrinking below 1: it is 0.00005 at 50000, but
// 0.000000001 at both 1 and 0.5.
bool within_tolerance(double after, double requested) {
  return std::fabs(after - requested) <= 1e-9 * std::max({std::fabs(after), std::fabs(requested), 1.0});
}

}  // namespace

Result<ModifyPendingRequest> check_modify_pending_request(const ModifyPendingArgs& a) {
  // The range check admits 0, which suits an unset stop but not an order price, hence the extra
  // test on the price alone.
  if (!is_exact_count(a.login) || !is_exact_count(a.ticket) || !is_text_field(a.server) || !level_in_range(a.price) ||
      a.price == 0 || !level_in_range(a.sl) || !level_in_range(a.tp)) {
    return Error{"modify_pending_request_invalid"};
  }
  return ModifyPendingRequest{a.ticket, {a.price, plain_zero(a.sl), plain_zero(a.tp)}};
}

std::optional<PendingLevels> read_pending_levels(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  PendingLevels levels;
  // Slots and keys are matched by index, so both lists must keep the same order.
  double* slots[] = {&levels.price, &levels.sl, &levels.tp};
  const char* keys[] = {"price", "sl", "tp"};
  for (int i = 0; i < 3; ++i) {
    const Json* v = reply_field(value, keys[i]);
    auto d = v ? read_finite_number(*v) : std::nullopt;
    // One missing, non-numeric or out-of-range level fails the whole set, so callers do not see
    // half-filled levels.
    if (!d || !level_in_range(*d)) return std::nullopt;
    *slots[i] = plain_zero(*d);
  }
  return levels;
}

Json pending_levels_json(const PendingLevels& levels) {
  return Json{{"price", levels.price}, {"sl", levels.sl}, {"tp", levels.tp}};
}

// Serves both as the fallback handed to the job and as the base of the built record. Its price, sl
// and tp are the requested levels; what the script read back goes under "after" only.
Json modify_pending_unknown_result(const ModifyPendingRequest& q, const Json& context) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["ticket"] = q.ticket;
  copy_context_identity(context, record);
  for (const char* key : {"symbol", "side", "kind", "orderType", "result", "after"}) record[key] = nullptr;
  record["price"] = q.levels.price;
  record["sl"] = q.levels.sl;
  record["tp"] = q.levels.tp;
  return record;
}

std::optional<Json> build_modify_pending_result(const Json& reply, const ModifyPendingRequest& q, const Json& context) {
  if (!echo_count(reply, "ticket", q.ticket) || !echo_context(reply, context)) return std::nullopt;
  const Json* symbol = reply_field(reply, "symbol");
  const Json* side = reply_field(reply, "side");
  const Json* kind = reply_field(reply, "kind");
  const Json* type = reply_field(reply, "orderType");
  if (!symbol || !is_printable_text(*symbol) || !side || !is_side(*side)) return std::nullopt;
  if (!kind || !kind->is_string()) return std::nullopt;
  const auto& k = kind->get_ref<const std::string&>();
  if (k != "buy_limit" && k != "sell_limit" && k != "buy_stop" && k != "sell_stop") return std::nullopt;
  auto order_type = type ? read_exact_count(*type) : std::nullopt;
  if (!order_type || *order_type < 2 || *order_type > 5) return std::nullopt;
  // There are two layers here: an unusable result key ends the reading, while a usable key without
  // a trade result goes on and can only end as "unknown".
  auto result = read_result_key(reply);
  if (!result) return std::nullopt;
  const Json* after_key = reply_field(reply, "after");
  if (!after_key) return std::nullopt;
  std::optional<PendingLevels> after;
  // A null "after" is accepted, but it bars both "done" and "rejected", as each needs the levels
  // read back.
  if (!after_key->is_null()) {
    after = read_pending_levels(*after_key);
    if (!after) return std::nullopt;
  }

  const bool done = *result && (**result).retcode == kRetcodeDone;
  std::string outcome = "unknown";
  // The script's word must agree with the evidence, otherwise the outcome stays "unknown" and the
  // reply is still kept. With a price of 1.1050 requested and 1.1000 read back, the word "done"
  // and the done code together still give "unknown".
  if (echo_text(reply, "outcome", "done") && after && done && within_tolerance(after->price, q.levels.price) &&
      within_tolerance(after->sl, q.levels.sl) && within_tolerance(after->tp, q.levels.tp)) {
    outcome = "done";
  } else if (echo_text(reply, "outcome", "rejected") && *result && after && !done) {
    outcome = "rejected";
  }

  Json record = modify_pending_unknown_result(q, context);
  record["outcome"] = outcome;
  record["symbol"] = *symbol;
  record["side"] = *side;
  record["kind"] = k;
  record["orderType"] = *order_type;
  record["result"] = trade_result_json(*result);
  record["after"] = after ? pending_levels_json(*after) : Json();
  return record;
}

core::Answer modify_mt5_pending(const ModifyPendingArgs& args, const TradeEnv& env) {
  trade_timing_log(kModifyPendingLane.name, "natv_command_start");
  auto request = check_modify_pending_request(args);
  if (!request) return core::Answer::error(request.error());
  const ModifyPendingRequest& q = *request;
  // The argument texts carry no names, so their order matters. The closure copies the request and
  // context because both are reached here through references that it must not depend on after the
  // job is moved away.
  auto job = single_trade_job(
      kModifyPendingLane, args.context,
      {std::to_string(q.ticket), trade_number_text(q.levels.price), trade_number_text(q.levels.sl),
       trade_number_text(q.levels.tp)},
      "modify_pending: start ticket=" + std::to_string(q.ticket), modify_pending_unknown_result(q, args.context),
      [q, context = args.context](const Json& reply) { return build_modify_pending_result(reply, q, context); });
  return submit_trade(args, std::move(job), env);
}

core::Answer modify_mt5_pending(CommandContext&, const ModifyPendingArgs& args) {
  return modify_mt5_pending(args, TradeEnv{});
}

}  // namespace kv::session
