/*
 * Declares the order cancel command that is called with a command context.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

core::Answer cancel_mt5_order(CommandContext& ctx, const TicketArgs& args);

}  // namespace kv::session
