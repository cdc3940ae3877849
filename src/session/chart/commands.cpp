#include "session/chart/commands.hpp"

#include "core/runtime.hpp"
#include "session/chart/market_reads.hpp"

namespace kv::session {

core::Answer read_mt5_tick(CommandContext&, const json::Json& context, const std::string& symbol,
                           const std::string& timeframe, std::uint64_t session_generation) {
  // The read's body follows on the blocking pool once the checks and the admission are done.
  core::Runtime::get().expect_blocking();
  return answer_after(begin_tick(process_services(), {context, symbol, timeframe, session_generation, std::nullopt}));
}

core::Answer read_mt5_chart(CommandContext&, const json::Json& context, const std::string& symbol,
                            const std::string& timeframe, std::uint64_t session_generation,
                            std::optional<std::uint64_t> before_timestamp) {
  core::Runtime::get().expect_blocking();
  return answer_after(
      begin_chart(process_services(), {context, symbol, timeframe, session_generation, before_timestamp}));
}

}  // namespace kv::session
