#pragma once
// Tick and candle-page reads.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::session {

core::Answer read_mt5_tick(CommandContext& ctx, const json::Json& context, const std::string& symbol,
                           const std::string& timeframe, std::uint64_t session_generation);
core::Answer read_mt5_chart(CommandContext& ctx, const json::Json& context, const std::string& symbol,
                            const std::string& timeframe, std::uint64_t session_generation,
                            std::optional<std::uint64_t> before_timestamp);

}  // namespace kv::session
