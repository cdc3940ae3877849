#pragma once
// The tick and candle reads' replies written straight from the read connector's reply line, with
// no value tree: the same bytes as the answer checks (`tick_answer`, `chart_answer`) give for the
// answer object and the compact writer writes, and the same code for every answer they refuse.
#include "session/chart/answers.hpp"
#include "session/read_connector.hpp"
#include "session/result.hpp"

#include <string>

namespace kv::session {

Result<std::string> tick_answer_text(const ReplyText& reply, const ChartRead& read);
Result<std::string> chart_answer_text(const ReplyText& reply, const ChartRead& read);

// The answer object the registry hands back for the same reply (the general road).
json::Json answer_object(const ReplyText& reply);

}  // namespace kv::session
