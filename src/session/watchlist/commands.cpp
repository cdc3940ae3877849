/*
 * Hands the context to begin_chart_symbols and lets answer_after turn the begun read, or its
 * error, into the command's answer.
 */
#include "session/watchlist/commands.hpp"

#include "session/chart/market_reads.hpp"
#include "session/watchlist/symbols.hpp"

namespace kv::session {

core::Answer read_mt5_chart_symbols(CommandContext&, const json::Json& context) {
  return answer_after(begin_chart_symbols(process_services(), context));
}

}  // namespace kv::session
