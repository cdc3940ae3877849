#pragma once
// The tick and candle page reads against a set of session services.
#include "core/json.hpp"
#include "session/chart/answers.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

namespace kv::session {

// TickAnswer of the read connector's "tick" op.
Result<json::Json> read_tick(const SessionServices& s, const ChartRead& read);
// ChartAnswer of the read connector's "chart" op: the latest page, or the page before the cursor.
Result<json::Json> read_chart(const SessionServices& s, const ChartRead& read);

}  // namespace kv::session
