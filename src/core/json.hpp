#pragma once
// The host's JSON policy: nlohmann values (object keys kept in ascending byte order), a reader that
// keeps integers and floats apart, and a compact writer with shortest round-trip floats.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct ParseOptions {
  bool allow_bom = false;              // a UTF-8 byte-order mark is not JSON
  bool reject_duplicate_keys = false;  // otherwise the last member wins
  std::size_t max_depth = 128;         // nesting beyond this is refused, never recursed into
};

// Parses exactly one JSON value (surrounding JSON white space allowed). On failure returns
// nothing and, when `error` is given, a one-line description.
std::optional<Json> parse(std::string_view text, const ParseOptions& options = {}, std::string* error = nullptr);

// Compact text. Objects of `Json` come out with keys in ascending byte order; `OrderedJson`
// keeps insertion order. Non-finite floats are written as null.
std::string dump(const Json& value);
std::string dump(const OrderedJson& value);

// The writer's text of a string, appended to `out`.
void append_string(std::string& out, std::string_view text);
// Whether `parse` under its default options hands `text` to simdjson first: no byte-order mark,
// no NUL and no integer written "-0" (which the fallback reader holds as a signed 0).
bool simdjson_first(std::string_view text);

// Shortest text that reads back to the same double: integral values keep a ".0", very large or
// small magnitudes use an exponent ("1e+21", "1.5e-7"), as JavaScript does.
std::string format_double(double value);
// The same text written at `out`, which has room for kMaxDoubleChars; returns its end.
inline constexpr std::size_t kMaxDoubleChars = 32;
char* write_double(char* out, double value);
// Shortest round-trip decimal without exponent and without a fraction when whole ("100", "0.0001").
std::string plain_decimal(double value);

// Integer literal (no fraction, no exponent) of either sign.
bool is_integer(const Json& value);
// Equal as JSON values: same kind and value; 5 and 5.0 differ, object member order is irrelevant.
bool strict_equal(const Json& a, const Json& b);

// The same value held the same way: unsigned and signed integers apart, -0.0 apart from 0.0, and
// objects member by member (what two readers of one text must both give).
bool identical(const Json& a, const Json& b);

// A short description of a value for error texts: "null", "the string \"x\"", "the integer -5"...
std::string describe(const Json& value);

}  // namespace kv::json
