/*
 * Declares the pending-order entry point for callers holding a CommandContext.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

// Overloads the TradeEnv form, whose arguments come first.
core::Answer place_mt5_pending(CommandContext& ctx, const PendingOrderArgs& args);

}  // namespace kv::session
