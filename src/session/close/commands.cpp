/*
 * Checks a close request for one position or a list, submits it as a trade job and turns the
 * connector's reply into answer records. Both routes begin with records whose outcome is
 * "unknown", and a reply replaces one only where its fields agree with the request. The single
 * close hands build_close_result to its job as the reader of the reply, while the list close runs
 * the same function on each sent element. Checks run before a job is built, so a refused request
 * never reaches submit_trade.
 */
#include "session/close/commands.hpp"

#include "session/close/close_position.hpp"
#include "session/fields.hpp"
#include "session/read_protocol.hpp"
#include "session/trace.hpp"
#include "session/trade_reply.hpp"

#include <unordered_set>

namespace kv::session {

using json::Json;

Status check_close_request(const TicketArgs& a) {
  if (!is_exact_count(a.login) || !is_exact_count(a.ticket) || !is_text_field(a.server)) {
    return Error{"close_request_invalid"};
  }
  return {};
}

Status check_close_all_request(const CloseAllArgs& a) {
  const Error invalid{"close_request_invalid"};
  // An empty list is refused as well as one above the limit, so later code has at least one
  // ticket.
  if (a.tickets.empty() || a.tickets.size() > kCloseAllMaxTickets) return invalid;
  {
    std::unordered_set<std::uint64_t> seen;
    for (std::uint64_t t : a.tickets) {
      // The insert fails on a repeat, so {7, 7} is refused at its second element and no position
      // is asked to close twice in one run.
      if (!is_exact_count(t) || !seen.insert(t).second) return invalid;
    }
  }
  // Unlike the other orders, the identity comes before the login and server checks.
  if (Status identity = check_trade_identity(a); !identity) return identity;
  if (!is_exact_count(a.login) || !is_text_field(a.server)) return invalid;
  return {};
}

Json close_unknown_result(const Json& context, std::uint64_t ticket) {
  Json record = Json::object();
  record["outcome"] = "unknown";
  record["ticket"] = ticket;
  copy_context_identity(context, record);
  // These keys are present as null, so an unknown record has the same keys as a full one and
  // build_close_result can simply overwrite them.
  for (const char* key : {"symbol", "side", "volume", "result", "remainingVolume"}) record[key] = nullptr;
  return record;
}

std::optional<Json> build_close_result(const Json& reply, const Json& context, std::uint64_t ticket) {
  // A reply about another ticket or another context says nothing about this order, so it is
  // dropped before its other fields are read.
  if (!echo_count(reply, "ticket", ticket) || !echo_context(reply, context)) return std::nullopt;
  const Json* symbol = reply_field(reply, "symbol");
  const Json* side = reply_field(reply, "side");
  if (!symbol || !is_printable_text(*symbol) || !side || !is_side(*side)) return std::nullopt;
  const Json* volume_key = reply_field(reply, "volume");
  auto volume = volume_key ? read_finite_number(*volume_key) : std::nullopt;
  // Written as a negated comparison, so a value that does not compare above 0 fails.
  if (!volume || !(*volume > 0)) return std::nullopt;
  auto result = read_result_key(reply);
  // Two levels: an empty outer value rejects the whole reply, while an empty inner one is accepted
  // but leaves the outcome "unknown" below.
  if (!result) return std::nullopt;
  const Json* remaining_key = reply_field(reply, "remainingVolume");
  // The key must be there, but it may be null, which then leaves `remaining` empty.
  if (!remaining_key) return std::nullopt;
  std::optional<double> remaining;
  if (!remaining_key->is_null()) {
    remaining = read_finite_number(*remaining_key);
    if (!remaining || *remaining < 0) return std::nullopt;
    remaining = plain_zero(*remaining);
  }

  const double v = *volume;
  // The claimed outcome counts only when the numbers bear it out. With volume 0.5, "closed" needs
  // remaining 0 and the done retcode, "partial" needs remaining between 0 and 0.5 or null, and
  // "rejected" needs exactly 0.5. A "partial" with remaining 0.5 therefore stays "unknown".
  std::string outcome = "unknown";
  if (*result) {
    if (echo_text(reply, "outcome", "closed") && (**result).retcode == kRetcodeDone && remaining && *remaining == 0) {
      outcome = "closed";
    } else if (echo_text(reply, "outcome", "partial") && (!remaining || (*remaining > 0 && *remaining < v))) {
      outcome = "partial";
    } else if (echo_text(reply, "outcome", "rejected") && remaining && *remaining == v) {
      outcome = "rejected";
    }
  }

  Json record = close_unknown_result(context, ticket);
  record["outcome"] = outcome;
  record["symbol"] = *symbol;
  record["side"] = *side;
  record["volume"] = v;
  record["result"] = trade_result_json(*result);
  record["remainingVolume"] = optional_json(remaining);
  return record;
}

core::Answer close_mt5_position(const TicketArgs& args, const TradeEnv& env) {
  // Logged ahead of the check, so refused requests show up in the timing trace too.
  trade_timing_log(kCloseLane.name, "natv_command_start");
  if (Status s = check_close_request(args); !s) return core::Answer::error(s.error());
  const std::uint64_t ticket = args.ticket;
  auto job = single_trade_job(
      kCloseLane, args.context, {std::to_string(ticket)}, "close: start ticket=" + std::to_string(ticket),
      close_unknown_result(args.context, ticket),
      [ticket, context = args.context](const Json& reply) { return build_close_result(reply, context, ticket); });
  return submit_trade(args, std::move(job), env);
}

std::string close_all_tickets_json(const std::vector<std::uint64_t>& tickets) {
  std::string text = "[";
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    if (i) text.push_back(',');
    text += std::to_string(tickets[i]);
  }
  text.push_back(']');
  return text;
}

Json close_all_unknown_results(const Json& context, const std::vector<std::uint64_t>& tickets) {
  Json results = Json::array();
  for (std::uint64_t t : tickets) results.push_back(close_unknown_result(context, t));
  return Json{{"results", std::move(results)}};
}

TradeAnswer interpret_close_all_reply(std::string_view output, const Json& context,
                                      const std::vector<std::uint64_t>& tickets, bool exit_ok) {
  auto reply = read_reply_object(output);
  if (!reply) return close_all_unknown_results(context, tickets);
  const Json* ok = reply_field(*reply, "ok");
  const Json* sent = reply_field(*reply, "sent");
  // One error for the whole list is given only when both flags are present and false. If `sent` is
  // absent or true, some orders may have gone out, so each ticket gets its own entry instead.
  if (ok && sent && ok->is_boolean() && sent->is_boolean() && !ok->get<bool>() && !sent->get<bool>()) {
    return Error{connector_error_code(*reply)};
  }
  const Json* elements = reply_field(*reply, "results");
  // Elements are matched to tickets by position, so a list of a different length cannot be
  // assigned and every ticket becomes unknown.
  if (!elements || !elements->is_array() || elements->size() != tickets.size()) {
    return close_all_unknown_results(context, tickets);
  }
  Json results = Json::array();
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    const std::uint64_t t = tickets[i];
    const Json& element = (*elements)[i];
    const Json* element_sent = reply_field(element, "sent");
    std::optional<Json> entry;
    // The echoed ticket must also match at its position, so swapped elements turn unknown rather
    // than being credited to the wrong position.
    if (!element.is_object() || !echo_count(element, "ticket", t)) {
      entry = std::nullopt;
    } else if (element_sent && element_sent->is_boolean() && !element_sent->get<bool>()) {
      // An explicit sent=false is accepted whatever the exit code, unlike a sent element, which
      // needs a clean exit to be believed.
      Json not_sent = Json::object();
      not_sent["sent"] = false;
      not_sent["ticket"] = t;
      copy_context_identity(context, not_sent);
      not_sent["error"] = connector_error_code(element);
      entry = std::move(not_sent);
    } else if (element_sent && element_sent->is_boolean() && exit_ok) {
      entry = build_close_result(element, context, t);
    }
    // Whatever was not settled above ends as unknown, which keeps one entry per ticket in request
    // order.
    results.push_back(entry ? std::move(*entry) : close_unknown_result(context, t));
  }
  return Json{{"results", std::move(results)}};
}

core::Answer close_all_mt5_positions(const CloseAllArgs& args, const TradeEnv& env) {
  trade_timing_log(kCloseAllLane.name, "natv_command_start");
  if (Status s = check_close_all_request(args); !s) return core::Answer::error(s.error());
  TradeJob job;
  job.lane = &kCloseAllLane;
  job.context = args.context;
  // The whole list travels as a single argument.
  job.args = {close_all_tickets_json(args.tickets)};
  job.trace = "close_all: start count=" + std::to_string(args.tickets.size());
  job.unknown = close_all_unknown_results(args.context, args.tickets);
  // The capture copies job.unknown at this point, so that field must be filled in before this
  // line. The tickets and context are copied too, so the function does not depend on `args`.
  job.interpret = [context = args.context, tickets = args.tickets,
                   unknown = job.unknown](const Result<ConnectorOutput>& run) -> TradeAnswer {
    if (!run) return failed_run_answer(run.error(), unknown);
    return interpret_close_all_reply(run->output, context, tickets, run->exit_code == 0);
  };
  return submit_trade(args, std::move(job), env);
}

core::Answer close_mt5_position(CommandContext&, const TicketArgs& args) {
  return close_mt5_position(args, TradeEnv{});
}

core::Answer close_all_mt5_positions(CommandContext&, const CloseAllArgs& args) {
  return close_all_mt5_positions(args, TradeEnv{});
}

}  // namespace kv::session
