/*
 * Changes the sl and tp levels of one ticket through a trade job and judges what the script
 * replies. modify_mt5_sltp checks the arguments, then submits a job holding the script arguments,
 * a ready "unknown" record and a callback to build_sltp_result. That function gives no record for
 * a reply that does not echo the ticket and context or is malformed. Otherwise it settles on
 * "done", "rejected" or "unknown" from the reply's own evidence, not from its `outcome` word
 * alone.
 */
#include "session/sltp/commands.hpp"

#include "session/fields.hpp"
#include "session/level_money.hpp"
#include "session/sltp/stop_levels.hpp"
#include "session/trace.hpp"
#include "session/trade_reply.hpp"

#include <algorithm>
#include <cmath>

namespace kv::session {

using json::Json;

namespace {

// The scale comes from the level read back alone.
bool within_tolerance(double after, double answer) {
  // Relative above 1, absolute below it: a level of 2000 allows a difference of 2e-6, while 0.5 or
  // 0 allows 1e-9. Without the floor of 1.0, a level of 0 would demand an exact match.
  return std::fabs(after - answer) <= 1e-9 * std::max(std::fabs(after), 1.0);
}

std::optional<double> reply_level(const Json& reply, const char* key) {
  const Json* v = reply_field(reply, key);
  auto d = v ? read_finite_number(*v) : std::nullopt;
  if (!d || !level_in_range(*d)) return std::nullopt;
  return plain_zero(*d);
}

}  // namespace

Result<ModifySltpRequest> check_sltp_request(const ModifySltpArgs& a) {
  if (!is_exact_count(a.login) || !is_exact_count(a.ticket) || !is_text_field(a.server) || !level_in_range(a.sl) ||
      !level_in_range(a.tp)) {
    return Error{"sltp_request_invalid"};
  }
  return ModifySltpRequest{a.ticket, {plain_zero(a.sl), plain_zero(a.tp)}};
}

// Both levels or nothing: one that is missing, not finite or out of range discards the pair.
std::optional<StopLevels> read_stop_levels(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto sl = reply_level(value, "sl");
  auto tp = reply_level(value, "tp");
  if (!sl || !tp) return std::nullopt;
  return StopLevels{*sl, *tp};
}

Json stop_levels_json(const StopLevels& levels) {
  return Json{{"sl", levels.sl}, {"tp", levels.tp}};
}

bool check_level_impact(const Json& impact, const std::optional<StopLevels>& before,
                        const std::optional<StopLevels>& after, bool done, bool position_valid, const Json& context) {
  // The size of 3, together with the lookups of currency, before and after below, means that an
  // impact with an extra key is refused.
  if (!impact.is_object() || impact.size() != 3) return false;
  if (!before || !after || !done || !position_valid) return false;
  const Json* currency = reply_field(impact, "currency");
  const Json* account_currency = reply_field(context, "currency");
  if (!currency || !is_printable_text(*currency) || !account_currency ||
      !json::strict_equal(*currency, *account_currency)) {
    return false;
  }
  const Json* money_before = reply_field(impact, "before");
  const Json* money_after = reply_field(impact, "after");
  // Each money entry is checked against the levels of its own side, so swapped entries are not
  // matched to the wrong pair.
  return money_before && money_after && level_money_valid(*money_before, before->sl, before->tp) &&
         level_money_valid(*money_after, after->sl, after->tp);
}

// Serves twice: as the record handed over with the job, and as the base that build_sltp_result
// overwrites. Keys without a value are set to null so that they are present in both cases.
Json sltp_unknown_result(std::uint64_t ticket, const Json& context) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["ticket"] = ticket;
  copy_context_identity(context, record);
  for (const char* key : {"symbol", "side", "sl", "tp", "result", "after", "levelImpact"}) record[key] = nullptr;
  return record;
}

std::optional<Json> build_sltp_result(const Json& reply, std::uint64_t ticket, const Json& context) {
  if (!echo_count(reply, "ticket", ticket) || !echo_context(reply, context)) return std::nullopt;
  const Json* symbol = reply_field(reply, "symbol");
  const Json* side = reply_field(reply, "side");
  if (!symbol || !is_printable_text(*symbol) || !side || !is_side(*side)) return std::nullopt;
  auto sl = reply_level(reply, "sl");
  auto tp = reply_level(reply, "tp");
  if (!sl || !tp) return std::nullopt;
  auto result = read_result_key(reply, true);
  if (!result) return std::nullopt;
  const Json* after_key = reply_field(reply, "after");
  if (!after_key) return std::nullopt;
  std::optional<StopLevels> after;
  // A null `after` is accepted and leaves the outcome "unknown", but one that is present and
  // unreadable rejects the whole reply.
  if (!after_key->is_null()) {
    after = read_stop_levels(*after_key);
    if (!after) return std::nullopt;
  }

  // The inner optional is tested first because a readable reply may still carry no result; reading
  // its retcode then would be undefined.
  const bool retcode_done = *result && (**result).retcode == kRetcodeDone;
  std::string outcome = "unknown";
  // "done" also needs the done retcode and levels read back that match the reply's sl and tp. With
  // sl 1.1 and 1.1000001 read back, the difference of 1e-7 exceeds about 1.1e-9, so the outcome
  // stays "unknown".
  if (echo_text(reply, "outcome", "done") && after && retcode_done && within_tolerance(after->sl, *sl) &&
      within_tolerance(after->tp, *tp)) {
    outcome = "done";
  } else if (echo_text(reply, "outcome", "rejected") && *result && after && !retcode_done) {
    outcome = "rejected";
  }

  const Json* before_key = reply_field(reply, "before");
  // Unlike `after`, an unreadable `before` does not reject the reply. It is recorded as null, and
  // the level impact is then dropped too.
  std::optional<StopLevels> before = before_key ? read_stop_levels(*before_key) : std::nullopt;
  Json record = sltp_unknown_result(ticket, context);
  record["outcome"] = outcome;
  record["symbol"] = *symbol;
  record["side"] = *side;
  record["sl"] = *sl;
  record["tp"] = *tp;
  record["result"] = trade_result_json(*result);
  record["after"] = after ? stop_levels_json(*after) : Json();
  record["before"] = before ? stop_levels_json(*before) : Json();
  // Has to be set before the impact check below, which takes a null positionId as an invalid
  // position.
  record["positionId"] = count_or_null(reply, "positionId", 1);
  for (const char* key : {"updatedAt", "sendAt", "receiptTimeMsc"}) record[key] = count_or_null(reply, key, 0);
  const Json* impact = reply_field(reply, "levelImpact");
  const bool impact_ok =
      impact && check_level_impact(*impact, before, after, outcome == "done", !record["positionId"].is_null(), context);
  record["levelImpact"] = impact_ok ? *impact : Json();
  return record;
}

core::Answer modify_mt5_sltp(const ModifySltpArgs& args, const TradeEnv& env) {
  trade_timing_log(kSltpLane.name, "natv_command_start");
  auto request = check_sltp_request(args);
  if (!request) return core::Answer::error(request.error());
  const ModifySltpRequest& q = *request;
  auto job =
      single_trade_job(kSltpLane, args.context,
                       {std::to_string(q.ticket), trade_number_text(q.levels.sl), trade_number_text(q.levels.tp)},
                       "sltp: start ticket=" + std::to_string(q.ticket), sltp_unknown_result(q.ticket, args.context),
                       [ticket = q.ticket, context = args.context](const Json& reply) {
                         // Works on the captured copies of ticket and context, so it does not
                         // depend on how long `args` lives.
                         return build_sltp_result(reply, ticket, context);
                       });
  return submit_trade(args, std::move(job), env);
}

core::Answer modify_mt5_sltp(CommandContext&, const ModifySltpArgs& args) {
  return modify_mt5_sltp(args, TradeEnv{});
}

}  // namespace kv::session
