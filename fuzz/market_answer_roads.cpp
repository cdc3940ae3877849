// The tick and candle reads' two roads from a reply line to the command's reply: the general one
// (the line read into an answer object, checked and shaped by tick_answer or chart_answer, then
// written) and the one that checks the line where simdjson reads it and writes the reply straight
// from it. On the same line both give the same verdict, the same timing and the same bytes.
#include "core/json.hpp"
#include "session/chart/answer_text.hpp"
#include "session/chart/read_frame.hpp"
#include "session/read_protocol.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

std::string verdict(const Result<Json>& r) {
  return r ? "ok " + kv::json::dump(*r) : "error " + r.error();
}

std::string verdict(const Result<std::string>& r) {
  return r ? "ok " + *r : "error " + r.error();
}

}  // namespace

// Line 1: {"op": "tick" or "chart", "context", "symbol", "timeframe", "generation", "cursor",
// "queueMs", "tripMs"}; then the reply line as the connector printed it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  const bool tick = text_or(in->request, "op", "tick") == "tick";
  const std::string op = tick ? "tick" : "chart";
  const auto queue = std::chrono::microseconds(count_or(in->request, "queueUs", 4));
  const auto trip = std::chrono::microseconds(count_or(in->request, "tripUs", 900));
  const std::optional<std::string> id = std::string("r-5");
  const std::string_view line = in->reply_text;

  // The worker's checks of the line.
  ReplyLine general = check_reply_line(line, kChartReplyLimit, op, id);
  CheckedLine fast = check_reply_text(line, kChartReplyLimit, op, id);
  KV_FUZZ_CHECK(general.kind == fast.kind && general.code == fast.code, general.code + " != " + fast.code);
  const Json answer_line = in->reply ? *in->reply : Json();
  const ReplyTiming timing = reply_timing(queue, trip, fast.serve_ms, fast.read_ms);
  if (general.kind == ReplyLine::Kind::answer) {
    const Json expected = read_timing(queue, trip, general.reply);
    KV_FUZZ_CHECK(kv::json::identical(expected, timing_json(timing)),
                  kv::json::dump(expected) + " != " + kv::json::dump(timing_json(timing)));
  }

  // The reply from any line the general reader takes, whatever its envelope.
  if (!in->reply) return 0;
  ChartRead read{field(in->request, "context"), text_or(in->request, "symbol", "EURUSD"),
                 text_or(in->request, "timeframe", "M1"), count_or(in->request, "generation", 1),
                 tick ? std::nullopt : optional_count(in->request, "cursor")};
  if (!validate_chart_input(read.symbol, read.timeframe, read.generation, read.cursor)) return 0;
  Json answer = *in->reply;
  strip_envelope_fields(answer);
  if (answer.is_object()) answer["timing"] = timing_json(timing);
  const std::string before = verdict(tick ? tick_answer(answer, read) : chart_answer(answer, read));
  const ReplyText reply{std::string(line), timing};
  const std::string after = verdict(tick ? tick_answer_text(reply, read) : chart_answer_text(reply, read));
  KV_FUZZ_CHECK(before == after, before + "\n!=\n" + after);

  // The same with the line's value handed on from where the worker's check read it.
  auto document = std::make_shared<kv::json::Document>();
  CheckedLine kept = check_reply_text(line, kChartReplyLimit, op, id, document.get());
  KV_FUZZ_CHECK(kept.kind == fast.kind && kept.code == fast.code, kept.code + " != " + fast.code);
  if (kept.root) {
    const ReplyText handed{std::string(line), timing, document, kept.root};
    const std::string from_root =
        verdict(tick ? tick_answer_text(handed, read) : chart_answer_text(handed, read));
    KV_FUZZ_CHECK(from_root == after, after + "\n!=\n" + from_root);
  }
  return 0;
}
