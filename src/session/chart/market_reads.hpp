#pragma once
// The tick and candle page reads against a set of session services.
#include "core/json.hpp"
#include "session/chart/answers.hpp"
#include "session/chart/read_frame.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

namespace kv::session {

// TickAnswer of the read connector's "tick" op.
Result<json::Json> read_tick(const SessionServices& s, const ChartRead& read);
// ChartAnswer of the read connector's "chart" op: the latest page, or the page before the cursor.
Result<json::Json> read_chart(const SessionServices& s, const ChartRead& read);

// Their front halves: the checks and the admission, then the blocking body, which writes the
// reply's text straight from the connector's reply line.
Result<MarketTextBody> begin_tick(const SessionServices& s, ChartRead read);
Result<MarketTextBody> begin_chart(const SessionServices& s, ChartRead read);

// A command's answer from a front half: its error, or the body run on the blocking pool, which
// answers from there.
core::Answer answer_after(Result<MarketReadBody> body);
core::Answer answer_after(Result<MarketTextBody> body);

}  // namespace kv::session
