#pragma once
// The pending-order cancel: the host knows only the ticket, so the order's details come from the
// reply, and the outcome is the reply's own word where the evidence agrees.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"

#include <cstdint>
#include <optional>

namespace kv::session {

// "cancel_request_invalid" unless login and ticket are 1 to 2^53 - 1 and server a text field.
Status check_cancel_request(const TicketArgs& args);

json::Json cancel_unknown_result(std::uint64_t ticket, const json::Json& context);
// Nothing when a field check fails (the unknown record); otherwise the full record, whose outcome
// may still be "unknown".
std::optional<json::Json> build_cancel_result(const json::Json& reply, std::uint64_t ticket, const json::Json& context);

core::Answer cancel_mt5_order(const TicketArgs& args, const TradeEnv& env);

}  // namespace kv::session
