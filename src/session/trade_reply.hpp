#pragma once
// Readers for the fields of a trade script's reply. Each accepts exactly its documented form and
// answers nothing otherwise; the caller turns that into its unknown record.
#include "core/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::session {

// The terminal's trade result as the host accepts it. `volume` and `price` are kept only by the
// full form; the stop-level change reads the reduced form without them.
struct TradeResult {
  std::uint64_t retcode = 0;
  std::uint64_t order = 0;
  std::uint64_t deal = 0;
  double volume = 0;
  double price = 0;
  std::string comment;
  bool has_amounts = true;
};

// Trade-server return codes the outcome rules name.
inline constexpr std::uint64_t kRetcodePlaced = 10008;
inline constexpr std::uint64_t kRetcodeDone = 10009;
inline constexpr std::uint64_t kRetcodeDonePartial = 10010;
inline constexpr std::uint64_t kRetcodeError = 10011;
inline constexpr std::uint64_t kRetcodeTimeout = 10012;
inline constexpr std::uint64_t kRetcodeConnection = 10031;

// retcode, order, deal (integers 0 to 2^53 - 1), volume and price (finite, not negative; full form
// only) and comment (printable, at most 128 bytes, may be empty). Other keys are ignored.
std::optional<TradeResult> read_trade_result(const json::Json& value);
std::optional<TradeResult> read_reduced_trade_result(const json::Json& value);
json::Json trade_result_json(const TradeResult& result);

// The reply's `result` key: present, and null (no result) or readable. The outer nothing means
// the reply is unusable.
std::optional<std::optional<TradeResult>> read_result_key(const json::Json& reply, bool reduced = false);
json::Json trade_result_json(const std::optional<TradeResult>& result);

// An integer literal from 0 (or `min`) to 2^53 - 1.
std::optional<std::uint64_t> read_exact_count(const json::Json& value, std::uint64_t min = 0);
// The key's value when it is an integer from `min` to 2^53 - 1, else null.
json::Json count_or_null(const json::Json& reply, std::string_view key, std::uint64_t min);
// A finite number, integer or float.
std::optional<double> read_finite_number(const json::Json& value);
// A string of 1 to 128 bytes without control characters.
bool is_printable_text(const json::Json& value);
bool is_side(const json::Json& value);

// The key's value, or nothing when the reply lacks it.
const json::Json* reply_field(const json::Json& reply, std::string_view key);

// `key` is a string equal to `expected` byte for byte.
bool echo_text(const json::Json& reply, std::string_view key, std::string_view expected);
// `key` is a number equal to `expected` as a double, with no tolerance.
bool echo_number(const json::Json& reply, std::string_view key, double expected);
// `key` is an integer equal to `expected`.
bool echo_count(const json::Json& reply, std::string_view key, std::uint64_t expected);
// `context` equals the request's context as JSON values (key order free, 5 is not 5.0).
bool echo_context(const json::Json& reply, const json::Json& context);

// The value, or null when absent.
json::Json optional_json(const std::optional<double>& value);
json::Json optional_json(const std::optional<std::uint64_t>& value);

// A price or stop level: finite, 0 to 1e9 (0 stands for no stop level).
inline constexpr double kMaxLevel = 1e9;
bool level_in_range(double value);

// A level: the number with a negative zero made 0.
double plain_zero(double value);

}  // namespace kv::session
