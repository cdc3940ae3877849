#pragma once
// The symbol list read.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

namespace kv::session {

core::Answer read_mt5_chart_symbols(CommandContext& ctx, const json::Json& context);

}  // namespace kv::session
