#include "chart_cache/commands.hpp"

#include "chart_cache/cache_store.hpp"
#include "core/runtime.hpp"
#include "lib/app.hpp"

#include <exception>

namespace kv::chart_cache {

core::Answer read_chart_cache(CommandContext& ctx, const json::Json& key) {
  auto folder = chart_cache_dir(ctx.app.description.identifier);
  if (!folder) return core::Answer::error("cache_dir_unavailable");
  // A body that cannot finish (out of memory, a file system error thrown) is a failed read,
  // never the end of the program.
  try {
    return core::Runtime::get().blocking([&] { return read_chart_cache_blocking(*folder, key); });
  } catch (const std::exception&) {
    return core::Answer::error("cache_read_failed");
  }
}

core::Answer write_chart_cache(CommandContext& ctx, const json::Json& cache) {
  auto folder = chart_cache_dir(ctx.app.description.identifier);
  if (!folder) return core::Answer::error("cache_dir_unavailable");
  try {
    return core::Runtime::get().blocking([&] { return write_chart_cache_blocking(*folder, cache); });
  } catch (const std::exception&) {
    return core::Answer::error("cache_write_failed");
  }
}

}  // namespace kv::chart_cache
