#include "chart_cache/commands.hpp"

namespace kv::chart_cache {

core::Answer read_chart_cache(CommandContext&, const json::Json&) {
  return core::not_built();
}
core::Answer write_chart_cache(CommandContext&, const json::Json&) {
  return core::not_built();
}

}  // namespace kv::chart_cache
