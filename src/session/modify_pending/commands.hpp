/*
 * Declares the command entry that changes a pending order with a default TradeEnv.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

core::Answer modify_mt5_pending(CommandContext& ctx, const ModifyPendingArgs& args);

}  // namespace kv::session
