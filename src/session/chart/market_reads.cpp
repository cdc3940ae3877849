#include "session/chart/market_reads.hpp"

#include "session/chart/read_frame.hpp"

namespace kv::session {

using json::Json;

Result<Json> read_tick(const SessionServices& s, const ChartRead& read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, std::nullopt); !input) {
    return Error{input.error()};
  }
  auto invocation = tick_invocation(read.context, read.symbol, read.timeframe, read.generation);
  if (!invocation) return Error{invocation.error()};
  return run_market_read(s, read.context, *invocation, [&](Json& answer) { return tick_answer(answer, read); });
}

Result<Json> read_chart(const SessionServices& s, const ChartRead& read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, read.cursor); !input) {
    return Error{input.error()};
  }
  auto invocation = chart_invocation(read.context, read.symbol, read.timeframe, read.generation, read.cursor);
  if (!invocation) return Error{invocation.error()};
  return run_market_read(s, read.context, *invocation, [&](Json& answer) { return chart_answer(answer, read); });
}

}  // namespace kv::session
