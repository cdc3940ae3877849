#include "chart_cache/commands.hpp"

#include "chart_cache/cache_store.hpp"
#include "core/runtime.hpp"
#include "lib/app.hpp"

namespace kv::chart_cache {

core::Answer read_chart_cache(CommandContext& ctx, const json::Json& key) {
  auto folder = chart_cache_dir(ctx.app.description.identifier);
  if (!folder) return core::Answer::error("cache_dir_unavailable");
  return core::Runtime::get().blocking([&] { return read_chart_cache_blocking(*folder, key); });
}

core::Answer write_chart_cache(CommandContext& ctx, const json::Json& cache) {
  auto folder = chart_cache_dir(ctx.app.description.identifier);
  if (!folder) return core::Answer::error("cache_dir_unavailable");
  return core::Runtime::get().blocking([&] { return write_chart_cache_blocking(*folder, cache); });
}

}  // namespace kv::chart_cache
