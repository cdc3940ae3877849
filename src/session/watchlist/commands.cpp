#include "session/watchlist/commands.hpp"

#include "session/watchlist/symbols.hpp"

namespace kv::session {

core::Answer read_mt5_chart_symbols(CommandContext&, const json::Json& context) {
  return answer_of(read_chart_symbols(process_services(), context));
}

}  // namespace kv::session
