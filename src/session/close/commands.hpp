/*
 * Declares the two close commands in the form that takes a CommandContext ahead of the request.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

core::Answer close_mt5_position(CommandContext& ctx, const TicketArgs& args);
core::Answer close_all_mt5_positions(CommandContext& ctx, const CloseAllArgs& args);

}  // namespace kv::session
