#pragma once
// Tick and candle-page reads.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::session {

// The arguments are taken over: the read keeps them until its answer is written.
core::Answer read_mt5_tick(CommandContext& ctx, json::Json context, std::string symbol, std::string timeframe,
                           std::uint64_t session_generation);
core::Answer read_mt5_chart(CommandContext& ctx, json::Json context, std::string symbol, std::string timeframe,
                            std::uint64_t session_generation,
                            std::optional<std::uint64_t> before_timestamp);

}  // namespace kv::session
