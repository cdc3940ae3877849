// The tick and candle page reads: whatever the read connector answers to a request is refused
// with one of the reads' codes or shaped into the command's reply. A reply keeps its fixed keys,
// the request's echoes, normalised records and candles that rise strictly (below the cursor, up
// to the page's size); given back as the connector's answer (with the answer's identity echoes),
// it is shaped into exactly itself.
#include "session/chart/answers.hpp"
#include "session/chart/read_frame.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

bool is_candle(const Json& c, const std::string& symbol) {
  return c.is_object() && c.size() == 8 && field(c, "symbol") == symbol && field(c, "timestamp").is_number_unsigned() &&
         field(c, "open").is_number_float() && field(c, "low").get<double>() <= field(c, "open").get<double>() &&
         field(c, "high").get<double>() >= field(c, "close").get<double>();
}

void check_common(const Json& reply, const ChartRead& read, std::size_t keys) {
  KV_FUZZ_CHECK(reply.size() == keys, reply.dump());
  KV_FUZZ_CHECK(field(reply, "ok") == true && field(reply, "tradingAllowed") == false, reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "context"), read.context), reply.dump());
  KV_FUZZ_CHECK(field(reply, "source") == kMarketSource && field(reply, "symbol") == read.symbol &&
                    field(reply, "timeframe") == read.timeframe && field(reply, "sessionGeneration") == read.generation,
                reply.dump());
  const Json& t = field(reply, "tick");
  KV_FUZZ_CHECK(t.is_null() || (t.size() == 4 && field(t, "bid").is_number_float() &&
                                field(t, "bid").get<double>() > 0 && field(t, "timeMsc").is_number_unsigned()),
                t.dump());
  const double duration = field(reply, "readDurationMs").get<double>();
  KV_FUZZ_CHECK(field(reply, "readDurationMs").is_number_float() && duration >= 0 && duration <= kMaxReadDurationMs,
                reply.dump());
  KV_FUZZ_CHECK(field(reply, "timing").is_null() || field(reply, "timing").size() == 4, reply.dump());
}

}  // namespace

// Line 1: {"op": "tick" or "chart", "context", "symbol", "timeframe", "generation", "cursor"};
// then the answer as the registry hands it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const bool tick = text_or(in->request, "op", "tick") == "tick";
  ChartRead read{field(in->request, "context"), text_or(in->request, "symbol", "EURUSD"),
                 text_or(in->request, "timeframe", "M1"), count_or(in->request, "generation", 1),
                 tick ? std::nullopt : optional_count(in->request, "cursor")};
  // Only a request that passed its own checks is ever answered.
  if (!validate_chart_input(read.symbol, read.timeframe, read.generation, read.cursor)) return 0;

  const Json& answer = *in->reply;
  Result<Json> shaped = tick ? tick_answer(answer, read) : chart_answer(answer, read);
  if (!shaped) {
    KV_FUZZ_CHECK(
        one_of(shaped.error(), {"account_context_invalid", "account_identity_mismatch", "chart_context_mismatch",
                                "chart_answer_invalid", "current_boundary_invalid"}),
        shaped.error());
    return 0;
  }
  const Json& reply = *shaped;
  if (tick) {
    check_common(reply, read, 14);
    const Json& current = field(reply, "currentCandle");
    const Json& closed = field(reply, "closedCandle");
    KV_FUZZ_CHECK(current.is_null() || is_candle(current, read.symbol), current.dump());
    KV_FUZZ_CHECK(closed.is_null() || is_candle(closed, read.symbol), closed.dump());
    if (!current.is_null() && !closed.is_null()) {
      KV_FUZZ_CHECK(field(closed, "timestamp").get<std::uint64_t>() < field(current, "timestamp").get<std::uint64_t>(),
                    reply.dump());
    }
  } else {
    check_common(reply, read, 16);
    const Json& candles = field(reply, "candles");
    const bool cursor = read.cursor && *read.cursor != 0;
    KV_FUZZ_CHECK(candles.size() <= (cursor ? kCursorPageCandles : kLatestPageCandles), reply.dump());
    std::uint64_t last = 0;
    for (const Json& c : candles) {
      KV_FUZZ_CHECK(is_candle(c, read.symbol), c.dump());
      const auto t = field(c, "timestamp").get<std::uint64_t>();
      KV_FUZZ_CHECK(t > last && (!cursor || t < *read.cursor), reply.dump());
      last = t;
    }
    const Json& current = field(reply, "currentCandle");
    KV_FUZZ_CHECK(current.is_null() || (is_candle(current, read.symbol) && field(current, "timestamp") > last),
                  reply.dump());
    const Json& status = field(reply, "dataStatus");
    KV_FUZZ_CHECK(status.size() == 3 && field(status, "history") == (candles.empty() ? "empty" : "available") &&
                      field(status, "tick") == (field(reply, "tick").is_null() ? "unavailable" : "available"),
                  status.dump());
  }

  // The reply, read back and given again as the connector's answer, shapes into itself.
  Json again = reread(reply);
  for (const char* key : {"identity", "terminalPath", "expectedLogin"}) {
    if (answer.contains(key)) again[key] = field(answer, key);
  }
  Result<Json> reshaped = tick ? tick_answer(again, read) : chart_answer(again, read);
  KV_FUZZ_CHECK(reshaped.ok(), reshaped.error() + " for " + again.dump());
  KV_FUZZ_CHECK(same_text(*reshaped, reply), reshaped->dump() + " != " + reply.dump());
  return 0;
}
