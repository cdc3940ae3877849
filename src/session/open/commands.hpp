/*
 * Declares the command entry that opens a market position with a default TradeEnv.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

core::Answer open_mt5_position(CommandContext& ctx, const OpenPositionArgs& args);

}  // namespace kv::session
