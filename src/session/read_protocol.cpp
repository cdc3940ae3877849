/*
 * Builds the request objects sent to the connector, judges each reply line and works out the
 * timing added to an answer. A line is checked in a fixed order: blank, size, JSON, envelope, then
 * `ok`, and it ends as fatal, refusal or answer. check_reply_text does this on the line in place
 * and hands what simdjson cannot read to check_reply_line, which builds the whole value. The
 * numbers found in an answer pass through reply_timing to timing_json. Since serveMs sits inside
 * `connector`, read_timing has to see a reply before strip_envelope_fields does.
 */
#include "session/read_protocol.hpp"

#include "core/json_document.hpp"

#include <atomic>
#include <cmath>

namespace kv::session {

using json::Json;

std::string next_request_id() {
  // Atomic, so threads asking at the same time still get different ids; fetch_add returns the
  // value before the increment, which makes the first id "r-1".
  static std::atomic<std::uint64_t> counter{1};
  return "r-" + std::to_string(counter.fetch_add(1));
}

bool is_read_op(std::string_view op) {
  return op == "tick" || op == "chart" || op == "symbols" || op == "account" || op == "ping";
}

Json build_connector_request(Json params, const std::string& terminal_path, const std::string& request_id,
                             std::string_view op) {
  // Params that are not an object are dropped for an empty one. The three keys are assigned
  // afterwards, so params carrying the same names cannot override them.
  Json request = params.is_object() ? std::move(params) : Json::object();
  request["terminalPath"] = terminal_path;
  request["requestId"] = request_id;
  request["op"] = std::string(op);
  return request;
}

namespace {

// A refusal's own code where it is one (lower-case letters, digits and '_', at most 64), else
// "connector_failed".
std::string refusal_code(std::optional<std::string_view> code) {
  if (code) {
    bool valid = !code->empty() && code->size() <= 64;
    // Plain range tests keep the rule independent of the locale, and bytes of non-ASCII text fail
    // it. "no_ticks" passes as it is; "No ticks" fails on the capital and the space and becomes
    // "connector_failed".
    for (char c : *code) valid = valid && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_');
    if (valid) return std::string(*code);
  }
  return "connector_failed";
}

}  // namespace

std::string connector_error_code(const Json& reply) {
  if (reply.is_object()) {
    auto it = reply.find("error");
    if (it != reply.end() && it->is_string()) return refusal_code(it->get_ref<const std::string&>());
  }
  return refusal_code(std::nullopt);
}

void strip_envelope_fields(Json& reply) {
  if (!reply.is_object()) return;
  reply.erase("requestId");
  reply.erase("op");
  reply.erase("connector");
}

Status check_response_envelope(const Json& value, std::string_view op, const std::optional<std::string>& request_id) {
  if (!value.is_object()) return Error{"connector_response_invalid"};
  auto id = value.find("requestId");
  if (id == value.end()) return Error{"connector_failed"};
  // With an id expected, only the same string passes. Without one the key must hold null; a reply
  // lacking the key was already turned away above, so absent and null are not the same here.
  if (request_id ? !(id->is_string() && id->get_ref<const std::string&>() == *request_id) : !id->is_null()) {
    return Error{"connector_failed"};
  }
  auto o = value.find("op");
  if (o == value.end() || !o->is_string() || o->get_ref<const std::string&>() != op) return Error{"connector_failed"};
  return {};
}

ReplyLine check_reply_line(std::string_view line, std::size_t limit, std::string_view op,
                           const std::optional<std::string>& request_id) {
  auto fatal = [](const char* code) { return ReplyLine{ReplyLine::Kind::fatal, Json(), code}; };
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return fatal("connector_json_invalid");
  // Measured after the line ending is gone: exactly `limit` bytes followed by "\r\n" still pass.
  if (line.size() > limit) return fatal("connector_output_too_large");
  auto value = json::parse(line);
  if (!value) return fatal("connector_json_invalid");
  if (Status envelope = check_response_envelope(*value, op, request_id); !envelope) {
    return ReplyLine{ReplyLine::Kind::fatal, Json(), envelope.error()};
  }
  // Only a boolean true makes an answer. A missing `ok`, false, or another type such as 1 is a
  // refusal, which takes its code from `error`, and not a fatal line.
  auto ok = value->find("ok");
  if (ok != value->end() && ok->is_boolean() && ok->get<bool>()) {
    return ReplyLine{ReplyLine::Kind::answer, std::move(*value), {}};
  }
  return ReplyLine{ReplyLine::Kind::refusal, Json(), connector_error_code(*value)};
}

// Whole seconds and the remaining nanoseconds are converted apart, so that neither count grows too
// large for a double to hold exactly. 1.5 s gives 1 and 500000000, then (1 + 0.5) * 1000 = 1500.
double duration_ms(std::chrono::steady_clock::duration d) {
  if (d.count() < 0) return 0;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
  return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000;
}

namespace {

std::optional<double> non_negative_number(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  double x = v->get<double>();
  if (!std::isfinite(x) || x < 0) return std::nullopt;
  return x;
}

std::optional<double> non_negative_number(const json::DomValue& v) {
  auto x = v.number();
  if (!x || !std::isfinite(*x) || *x < 0) return std::nullopt;
  return x;
}

// What the timing takes from a reply: connector.serveMs and readDurationMs.
struct ReplyNumbers {
  std::optional<double> serve_ms;
  std::optional<double> read_ms;
};
// The two pointers refer into `reply` and stay null where a key or its parent object is missing,
// which non_negative_number turns into no number.
ReplyNumbers reply_numbers(const Json& reply) {
  const Json* connector = nullptr;
  const Json* read = nullptr;
  if (reply.is_object()) {
    if (auto c = reply.find("connector"); c != reply.end() && c->is_object()) {
      if (auto s = c->find("serveMs"); s != c->end()) connector = &*s;
    }
    if (auto r = reply.find("readDurationMs"); r != reply.end()) read = &*r;
  }
  return {non_negative_number(connector), non_negative_number(read)};
}

// The error-code rule on a reply read in place.
std::string connector_error_code(const json::DomValue& reply) {
  return refusal_code(reply.member("error").text());
}

}  // namespace

CheckedLine check_reply_text(std::string_view line, std::size_t limit, std::string_view op,
                             const std::optional<std::string>& request_id, json::Document* into) {
  auto fatal = [](std::string code) { return CheckedLine{ReplyLine::Kind::fatal, std::move(code), {}, {}, {}}; };
  std::string_view text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return fatal("connector_json_invalid");
  if (text.size() > limit) return fatal("connector_output_too_large");
  // Declared outside the read so that a document placed in it outlives `root`, whose members are
  // looked up further down.
  std::optional<json::Document> large;
  auto root = (into ? *into : json::document_for(text.size(), large)).read(text);
  if (!root) {
    // What simdjson does not read, the general reader judges.
    ReplyLine checked = check_reply_line(line, limit, op, request_id);
    // An answer that came this way has no `root`, even with `into` given, so a caller must be
    // ready to read the line itself.
    CheckedLine out{checked.kind, std::move(checked.code), {}, {}, {}};
    if (checked.kind == ReplyLine::Kind::answer) {
      auto numbers = reply_numbers(checked.reply);
      out.serve_ms = numbers.serve_ms;
      out.read_ms = numbers.read_ms;
    }
    return out;
  }
  if (!root->is_object()) return fatal("connector_response_invalid");
  const json::DomValue id = root->member("requestId");
  if (!id.present()) return fatal("connector_failed");
  // The expected id is wrapped in an optional so that an id without text compares unequal, even to
  // an empty string. The `op` check below relies on the same comparison.
  if (request_id ? id.text() != std::optional<std::string_view>(*request_id) : !id.is_null()) {
    return fatal("connector_failed");
  }
  if (root->member("op").text() != std::optional<std::string_view>(op)) return fatal("connector_failed");
  if (!root->member("ok").is_true()) {
    return CheckedLine{ReplyLine::Kind::refusal, connector_error_code(*root), {}, {}, {}};
  }
  // The value points into the document it was read from. Without `into` that document is not the
  // caller's to keep, so no `root` is handed out.
  return CheckedLine{ReplyLine::Kind::answer, {}, non_negative_number(root->member("connector").member("serveMs")),
                     non_negative_number(root->member("readDurationMs")), into ? root : std::nullopt};
}

// natv_ms is the part of the round trip the connector does not account for: a trip of 12.5 with
// serve_ms 10 gives 2.5. A serve_ms above the trip gives 0 instead of a negative time, and without
// serve_ms the whole trip counts.
ReplyTiming reply_timing(std::chrono::steady_clock::duration queue, std::chrono::steady_clock::duration round_trip,
                         std::optional<double> serve_ms, std::optional<double> read_ms) {
  const double trip = duration_ms(round_trip);
  return ReplyTiming{duration_ms(queue), serve_ms, read_ms, serve_ms ? std::max(0.0, trip - *serve_ms) : trip};
}

// All four keys are written each time; a number that is not known becomes null and its key stays.
Json timing_json(const ReplyTiming& t) {
  Json timing = Json::object();
  timing["queueMs"] = t.queue_ms;
  timing["connectorMs"] = t.connector_ms ? Json(*t.connector_ms) : Json(nullptr);
  timing["mt5ReadMs"] = t.mt5_read_ms ? Json(*t.mt5_read_ms) : Json(nullptr);
  timing["natvMs"] = t.natv_ms;
  return timing;
}

Json read_timing(std::chrono::steady_clock::duration queue, std::chrono::steady_clock::duration round_trip,
                 const Json& reply) {
  auto numbers = reply_numbers(reply);
  return timing_json(reply_timing(queue, round_trip, numbers.serve_ms, numbers.read_ms));
}

}  // namespace kv::session
