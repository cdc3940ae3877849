#pragma once
// Small readers of connector answers: members by key and the kinds of value the answer checks
// accept. "Integer" always means a JSON integer literal, never a number with a fraction or exponent.
#include "core/chart_rules.hpp"
#include "core/json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::session {

// 2^53 - 1, the largest integer a page can hold exactly.
using core::kMaxSafeInteger;

// The member `key` of an object; nothing when `object` is not an object or lacks the key.
const json::Json* member(const json::Json& object, std::string_view key);
const json::Json* member(const json::Json* object, std::string_view key);

// A member as a value, absent reading as null.
const json::Json& member_or_null(const json::Json& object, std::string_view key);

// A JSON integer that is not negative and fits 64 bits.
std::optional<std::uint64_t> json_unsigned(const json::Json* v);
// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> json_signed(const json::Json* v);
// A JSON integer from `lo` to `hi`.
bool integer_in(const json::Json* v, std::uint64_t lo, std::uint64_t hi);
// The same as a number; nothing outside the range.
std::optional<std::uint64_t> integer_within(const json::Json* v, std::uint64_t lo, std::uint64_t hi);

// Any finite JSON number (integer or not) as a double.
std::optional<double> finite_number(const json::Json* v);

// The JSON value true (never a text or number that reads as true).
bool is_true(const json::Json* v);

// The text of a string value.
const std::string* text_of(const json::Json* v);
// A text passing the text-field rule (1 to 128 bytes, trimmed, no control characters).
std::optional<std::string> text_field_of(const json::Json* v);
// A text of at most `max_bytes` bytes without control characters; empty only when allowed.
bool is_plain_text(const json::Json* v, std::size_t max_bytes, bool allow_empty);

}  // namespace kv::session
