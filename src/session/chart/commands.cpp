/*
 * Starts the two market reads on the process's services. The checks and the admission run inside
 * the call, and what is left becomes an answer completed on the blocking pool.
 */
#include "session/chart/commands.hpp"

#include "core/runtime.hpp"
#include "session/chart/market_reads.hpp"

namespace kv::session {

core::Answer read_mt5_tick(CommandContext&, json::Json context, std::string symbol, std::string timeframe,
                           std::uint64_t session_generation) {
  // The read's body follows on the blocking pool once the checks and the admission are done.
  core::Runtime::get().expect_blocking();
  // The fields are filled by position; the last one is the cursor, which a tick read does not
  // have.
  return answer_after(begin_tick(process_services(), {std::move(context), std::move(symbol), std::move(timeframe),
                                                      session_generation, std::nullopt}));
}

core::Answer read_mt5_chart(CommandContext&, json::Json context, std::string symbol, std::string timeframe,
                            std::uint64_t session_generation,
                            std::optional<std::uint64_t> before_timestamp) {
  // Comes before the checks, so it also happens for a read that is then refused.
  core::Runtime::get().expect_blocking();
  return answer_after(
      begin_chart(process_services(), {std::move(context), std::move(symbol), std::move(timeframe), session_generation,
                                        before_timestamp}));
}

}  // namespace kv::session
