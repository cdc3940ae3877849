/*
 * Joins the argument checks, the invocation and the guarded read into one body per market read.
 * The begin functions do everything that can fail early and return a body that has not run yet.
 * That body is either wrapped into a command answer or run through the services' blocking call and
 * parsed back into a value.
 */
#include "session/chart/market_reads.hpp"

#include "session/chart/answer_text.hpp"
#include "session/chart/read_frame.hpp"

#include <memory>

namespace kv::session {

using json::Json;

namespace {

// The read's arguments, shared by its checks, its blocking body and its answer's writer.
std::shared_ptr<const ChartRead> shared_read(ChartRead read) {
  return std::make_shared<const ChartRead>(std::move(read));
}
// The pointer aims at the context but shares ownership of the whole ChartRead, so the context
// lives as long as any holder without being copied.
std::shared_ptr<const Json> context_of(const std::shared_ptr<const ChartRead>& read) {
  return {read, &read->context};
}

}  // namespace

Result<MarketTextBody> begin_tick(const SessionServices& s, ChartRead read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, std::nullopt); !input) {
    return Error{input.error()};
  }
  // Must be built before `read` is moved into shared ownership below.
  auto invocation = tick_invocation(read.context, read.symbol, read.timeframe, read.generation);
  if (!invocation) return Error{invocation.error()};
  auto shared = shared_read(std::move(read));
  return begin_market_text_read(s, context_of(shared), std::move(*invocation),
                                [shared](const ReplyText& reply) { return tick_answer_text(reply, *shared); });
}

Result<MarketTextBody> begin_chart(const SessionServices& s, ChartRead read) {
  if (Status input = validate_chart_input(read.symbol, read.timeframe, read.generation, read.cursor); !input) {
    return Error{input.error()};
  }
  auto invocation = chart_invocation(read.context, read.symbol, read.timeframe, read.generation, read.cursor);
  if (!invocation) return Error{invocation.error()};
  auto shared = shared_read(std::move(read));
  // The shaper holds its own share of the arguments, because it runs after this function has
  // returned.
  return begin_market_text_read(s, context_of(shared), std::move(*invocation),
                                [shared](const ReplyText& reply) { return chart_answer_text(reply, *shared); });
}

namespace {

// A text body run on the blocking pool, its reply read back.
Result<Json> run_text_body(const SessionServices& s, const Result<MarketTextBody>& body) {
  if (!body) return Error{body.error()};
  // The lambda borrows `body` by reference, so the blocking call has to finish it before handing
  // back its result.
  return s.blocking([&]() -> Result<Json> {
    auto text = (*body)();
    if (!text) return Error{text.error()};
    return json::parse(*text).value_or(Json());
  });
}

}  // namespace

Result<Json> read_tick(const SessionServices& s, const ChartRead& read) {
  return run_text_body(s, begin_tick(s, read));
}

Result<Json> read_chart(const SessionServices& s, const ChartRead& read) {
  return run_text_body(s, begin_chart(s, read));
}

core::Answer answer_after(Result<MarketTextBody> body) {
  if (!body) return core::Answer::error(body.error());
  // The body is moved into the closure, and the reader's admission goes with it. Its text becomes
  // the answer as written, without being parsed again.
  return core::Answer::after_blocking([body = std::move(*body)] {
    auto text = body();
    if (!text) return core::Answer::error(text.error());
    return core::Answer{true, std::move(*text), {}};
  });
}

core::Answer answer_after(Result<MarketReadBody> body) {
  if (!body) return core::Answer::error(body.error());
  return core::Answer::after_blocking([body = std::move(*body)] { return answer_of(body()); });
}

}  // namespace kv::session
