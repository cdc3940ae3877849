// The read connector's reply lines: any bytes from a connector are an answer, a refusal with a
// well-formed code, or a fatal failure with one of the protocol's codes; an answer carries the
// request's id and op and "ok" true; the timing the host adds is always usable.
#include "session/read_protocol.hpp"
#include "support/reply_input.hpp"

#include <cmath>
#include <set>

using kv::fuzz::is_code;
using kv::json::Json;
using kv::session::ReplyLine;

namespace {

bool usable_ms(const Json& v) {
  return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the op, whether there is a request id and the size limit.
  static const char* const kOps[] = {"tick", "chart", "symbols", "account", "ping", "ready", "shutdown", "x"};
  const std::string_view op = kOps[data[0] & 7];
  const std::optional<std::string> id = (data[0] & 8) ? std::nullopt : std::optional<std::string>("r-5");
  const std::size_t limit = (data[0] & 16) ? 64 : kv::session::kTickReplyLimit;
  std::string_view line = kv::fuzz::as_text(data + 1, size - 1);

  ReplyLine r = kv::session::check_reply_line(line, limit, op, id);
  static const std::set<std::string> kFatal = {"connector_json_invalid", "connector_output_too_large",
                                               "connector_response_invalid", "connector_failed"};
  switch (r.kind) {
    case ReplyLine::Kind::answer: {
      KV_FUZZ_CHECK(r.code.empty() && r.reply.is_object(), r.code);
      KV_FUZZ_CHECK(r.reply["ok"] == true && r.reply["op"] == op, r.reply.dump());
      KV_FUZZ_CHECK(id ? r.reply["requestId"] == *id : r.reply["requestId"].is_null(), r.reply.dump());
      KV_FUZZ_CHECK(line.size() >= 2, "an answer from an empty line");
      KV_FUZZ_CHECK(kv::session::check_response_envelope(r.reply, op, id).ok(), r.reply.dump());

      Json timing = kv::session::read_timing(std::chrono::milliseconds(3), std::chrono::milliseconds(7), r.reply);
      KV_FUZZ_CHECK(timing.size() == 4 && usable_ms(timing["queueMs"]) && usable_ms(timing["natvMs"]), timing.dump());
      for (const char* k : {"connectorMs", "mt5ReadMs"}) {
        KV_FUZZ_CHECK(timing[k].is_null() || usable_ms(timing[k]), timing.dump());
      }
      KV_FUZZ_CHECK(timing["natvMs"].get<double>() <= 7.0, timing.dump());
      Json stripped = r.reply;
      kv::session::strip_envelope_fields(stripped);
      KV_FUZZ_CHECK(!stripped.contains("requestId") && !stripped.contains("op") && !stripped.contains("connector"),
                    stripped.dump());
      KV_FUZZ_CHECK(stripped.size() + 2 + r.reply.contains("connector") == r.reply.size(), stripped.dump());
      break;
    }
    case ReplyLine::Kind::refusal:
      KV_FUZZ_CHECK(is_code(r.code), r.code);
      break;
    case ReplyLine::Kind::fatal:
      KV_FUZZ_CHECK(kFatal.contains(r.code), r.code);
      break;
  }
  if (r.kind != ReplyLine::Kind::answer) KV_FUZZ_CHECK(r.reply.is_null(), "a value kept with a failure");

  // The connector's own code is taken only in its strict shape.
  if (auto value = kv::json::parse(line)) KV_FUZZ_CHECK(is_code(kv::session::connector_error_code(*value)), "code");
  return 0;
}
