#include "session/watchlist/commands.hpp"

namespace kv::session {

core::Answer read_mt5_chart_symbols(CommandContext&, const json::Json&) {
  return core::not_built();
}

}  // namespace kv::session
