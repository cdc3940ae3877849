#include "session/chart/market_reads.hpp"

#include "session/chart/read_frame.hpp"

namespace kv::session {

using json::Json;

Result<MarketReadBody> begin_tick(const SessionServices& s, const ChartRead& read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, std::nullopt); !input) {
    return Error{input.error()};
  }
  auto invocation = tick_invocation(read.context, read.symbol, read.timeframe, read.generation);
  if (!invocation) return Error{invocation.error()};
  return begin_market_read(s, read.context, std::move(*invocation),
                           [read](Json& answer) { return tick_answer(answer, read); });
}

Result<MarketReadBody> begin_chart(const SessionServices& s, const ChartRead& read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, read.cursor); !input) {
    return Error{input.error()};
  }
  auto invocation = chart_invocation(read.context, read.symbol, read.timeframe, read.generation, read.cursor);
  if (!invocation) return Error{invocation.error()};
  return begin_market_read(s, read.context, std::move(*invocation),
                           [read](Json& answer) { return chart_answer(answer, read); });
}

Result<Json> read_tick(const SessionServices& s, const ChartRead& read) {
  auto body = begin_tick(s, read);
  if (!body) return Error{body.error()};
  return s.blocking(*body);
}

Result<Json> read_chart(const SessionServices& s, const ChartRead& read) {
  auto body = begin_chart(s, read);
  if (!body) return Error{body.error()};
  return s.blocking(*body);
}

core::Answer answer_after(Result<MarketReadBody> body) {
  if (!body) return core::Answer::error(body.error());
  return core::Answer::after_blocking([body = std::move(*body)] { return answer_of(body()); });
}

}  // namespace kv::session
