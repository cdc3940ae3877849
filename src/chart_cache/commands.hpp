#pragma once
// The chart cache commands.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

namespace kv::chart_cache {

core::Answer read_chart_cache(CommandContext& ctx, const json::Json& key);
core::Answer write_chart_cache(CommandContext& ctx, const json::Json& cache);

}  // namespace kv::chart_cache
