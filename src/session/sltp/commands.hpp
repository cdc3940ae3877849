/*
 * Declares the command that changes a position's stop-loss and take-profit levels.
 */
#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/trade_args.hpp"

namespace kv::session {

core::Answer modify_mt5_sltp(CommandContext& ctx, const ModifySltpArgs& args);

}  // namespace kv::session
