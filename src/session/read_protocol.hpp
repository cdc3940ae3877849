#pragma once
// The line protocol of the persistent read connector: one compact JSON object per line in each
// direction, strictly in turn. The host writes a request, the connector answers it with one reply
// carrying the same requestId and op.
#include "core/json.hpp"
#include "core/json_document.hpp"
#include "session/result.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv::session {

// Every read request must be answered within this time from when it was built.
inline constexpr std::chrono::milliseconds kReadDeadline{20000};
// Size limits of reply lines, without their line ending.
inline constexpr std::size_t kReadyLineLimit = 65536;
inline constexpr std::size_t kShutdownReplyLimit = 65536;
inline constexpr std::size_t kTickReplyLimit = 8388608;
inline constexpr std::size_t kChartReplyLimit = 8388608;
inline constexpr std::size_t kSymbolsReplyLimit = 33554432;
inline constexpr std::size_t kAccountReplyLimit = 4194304;
// No line from a connector may be longer than this, line feed included.
inline constexpr std::size_t kMaxConnectorLine = 67108864;

// "r-" and the next value of the process-wide request counter (from 1).
std::string next_request_id();

// "tick", "chart", "symbols", "account" and "ping".
bool is_read_op(std::string_view op);

// The request line's object: `params` with terminalPath, requestId and op set on top.
json::Json build_connector_request(json::Json params, const std::string& terminal_path,
                                   const std::string& request_id, std::string_view op);

// The reply's `error` when it is 1 to 64 of 0-9, "_" and a-z; else "connector_failed".
std::string connector_error_code(const json::Json& reply);

// Removes requestId, op and connector.
void strip_envelope_fields(json::Json& reply);

// What one line from the connector amounts to.
struct ReplyLine {
  enum class Kind { answer, refusal, fatal };
  Kind kind = Kind::fatal;
  json::Json reply;  // with answer
  std::string code;  // with refusal and fatal
};

// The checks of a reply value: an object whose requestId is `request_id` (present and null when
// there is none: the ready line) and whose op is `op`. "connector_response_invalid" or
// "connector_failed".
Status check_response_envelope(const json::Json& value, std::string_view op,
                               const std::optional<std::string>& request_id);

// Every check of one line as read (line ending included): blank, size, JSON, envelope, ok.
ReplyLine check_reply_line(std::string_view line, std::size_t limit, std::string_view op,
                           const std::optional<std::string>& request_id);

// Every check of one line as `check_reply_line` makes them, without building the line's value
// where simdjson reads it: the same kind and code, and for an answer what the timing takes from
// the reply (connector.serveMs and readDurationMs, each only when a finite number not below 0).
struct CheckedLine {
  ReplyLine::Kind kind = ReplyLine::Kind::fatal;
  std::string code;  // with refusal and fatal
  std::optional<double> serve_ms;
  std::optional<double> read_ms;
  // With `into`: an answer's value where it was read, valid while that document is not read again.
  std::optional<json::DomValue> root;
};
// `into`, when given, is the document the line is read into instead of the thread's own.
CheckedLine check_reply_text(std::string_view line, std::size_t limit, std::string_view op,
                             const std::optional<std::string>& request_id, json::Document* into = nullptr);

// The timing the host adds to every answer, as numbers.
struct ReplyTiming {
  double queue_ms = 0;
  std::optional<double> connector_ms;
  std::optional<double> mt5_read_ms;
  double natv_ms = 0;
};
ReplyTiming reply_timing(std::chrono::steady_clock::duration queue, std::chrono::steady_clock::duration round_trip,
                         std::optional<double> serve_ms, std::optional<double> read_ms);
// Its object: queueMs, connectorMs, mt5ReadMs, natvMs (null where there is no number).
json::Json timing_json(const ReplyTiming& timing);

// The timing object the host adds to every answer: queueMs, connectorMs, mt5ReadMs, natvMs.
json::Json read_timing(std::chrono::steady_clock::duration queue, std::chrono::steady_clock::duration round_trip,
                       const json::Json& reply);

// A monotonic duration in fractional milliseconds, 0 when negative.
double duration_ms(std::chrono::steady_clock::duration d);

}  // namespace kv::session
