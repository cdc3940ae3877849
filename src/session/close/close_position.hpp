#pragma once
// Position closes: one position, or a list of them in one run that holds a single queue turn.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::session {

inline constexpr std::size_t kCloseAllMaxTickets = 100;

// "close_request_invalid" unless login and ticket are 1 to 2^53 - 1 and server a text field.
Status check_close_request(const TicketArgs& args);
// Tickets, identity, then login and server, in that order.
Status check_close_all_request(const CloseAllArgs& args);

json::Json close_unknown_result(const json::Json& context, std::uint64_t ticket);
// One position's reply: nothing when a field check fails (the unknown record); otherwise the
// full record, whose outcome may still be "unknown".
std::optional<json::Json> build_close_result(const json::Json& reply, const json::Json& context, std::uint64_t ticket);

// "[1,2,3]".
std::string close_all_tickets_json(const std::vector<std::uint64_t>& tickets);
// {"results": one unknown record per ticket, in order}.
json::Json close_all_unknown_results(const json::Json& context, const std::vector<std::uint64_t>& tickets);
// The reply of a completed run: the script's error when it sent nothing at all, else one entry
// per ticket.
TradeAnswer interpret_close_all_reply(std::string_view output, const json::Json& context,
                                      const std::vector<std::uint64_t>& tickets, bool exit_ok);

core::Answer close_mt5_position(const TicketArgs& args, const TradeEnv& env);
core::Answer close_all_mt5_positions(const CloseAllArgs& args, const TradeEnv& env);

}  // namespace kv::session
