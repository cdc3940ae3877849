#include "session/chart/commands.hpp"

namespace kv::session {

core::Answer read_mt5_tick(CommandContext&, const json::Json&, const std::string&, const std::string&, std::uint64_t) {
  return core::not_built();
}
core::Answer read_mt5_chart(CommandContext&, const json::Json&, const std::string&, const std::string&, std::uint64_t,
                            std::optional<std::uint64_t>) {
  return core::not_built();
}

}  // namespace kv::session
