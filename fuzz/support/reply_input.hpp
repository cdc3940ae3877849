#pragma once
// What the targets that judge a connector's reply share: the input as one request line and the
// reply after it, readers of the request line's fields, the strict shape of an error code, and a
// value written as the host's compact text and read back.
#include "core/json.hpp"
#include "support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kv::fuzz {

struct ReplyInput {
  json::Json request;               // the first line: an object
  std::string_view reply_text;      // everything after it, as the connector printed it
  std::optional<json::Json> reply;  // that text as one JSON value
};

// Nothing when there is no first line or it is not a JSON object.
inline std::optional<ReplyInput> read_reply_input(const std::uint8_t* data, std::size_t size) {
  std::string_view text = as_text(data, size);
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  auto request = json::parse(text.substr(0, end));
  if (!request || !request->is_object()) return std::nullopt;
  std::string_view rest = text.substr(end + 1);
  return ReplyInput{std::move(*request), rest, json::parse(rest)};
}

inline const json::Json& field(const json::Json& request, const char* key) {
  static const json::Json null_value;
  auto it = request.find(key);
  return it == request.end() ? null_value : *it;
}

inline std::string text_or(const json::Json& request, const char* key, const std::string& fallback) {
  const json::Json& v = field(request, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

// An integer of the request line that is not negative, else the fallback.
inline std::uint64_t count_or(const json::Json& request, const char* key, std::uint64_t fallback) {
  const json::Json& v = field(request, key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return fallback;
}

inline std::optional<std::uint64_t> optional_count(const json::Json& request, const char* key) {
  const json::Json& v = field(request, key);
  if (!v.is_number_integer()) return std::nullopt;
  return count_or(request, key, 0);
}

inline std::optional<double> optional_number(const json::Json& request, const char* key) {
  const json::Json& v = field(request, key);
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

inline bool flag_or(const json::Json& request, const char* key, bool fallback) {
  const json::Json& v = field(request, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

// 1 to 64 of 0-9, a-z and "_": the only codes a connector may pass through.
inline bool is_code(std::string_view code) {
  if (code.empty() || code.size() > 64) return false;
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

inline bool one_of(std::string_view value, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (value == w) return true;
  }
  return false;
}

// The value as the host writes it, read back: what the page (or a later check) receives.
inline json::Json reread(const json::Json& value) {
  auto back = json::parse(json::dump(value));
  KV_FUZZ_CHECK(back.has_value(), json::dump(value));
  return std::move(*back);
}

inline bool same_text(const json::Json& a, const json::Json& b) {
  return json::dump(a) == json::dump(b);
}

}  // namespace kv::fuzz
