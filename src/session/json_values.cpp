/*
 * Reads single values out of parsed JSON without failing on a wrong shape. The value readers take
 * a pointer that may be null, as member returns it, and answer with nothing or false when the
 * value is absent or of another kind, so a lookup and a check can be chained with no test between
 * them. Pointers that member and text_of hand out point into the caller's document, which must
 * outlive them.
 */
#include "session/json_values.hpp"

#include "core/text.hpp"
#include "session/fields.hpp"

#include <cmath>
#include <limits>

namespace kv::session {

using json::Json;

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* member(const Json* object, std::string_view key) {
  return object ? member(*object, key) : nullptr;
}

const Json& member_or_null(const Json& object, std::string_view key) {
  // One shared null that lives as long as the program, so the returned reference stays valid when
  // the member is absent.
  static const Json null_value;
  const Json* v = member(object, key);
  return v ? *v : null_value;
}

std::optional<std::uint64_t> json_unsigned(const Json* v) {
  if (!v || !json::is_integer(*v)) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  auto i = v->get<std::int64_t>();
  // An integer held as signed may still be usable: 5 passes, while -1 gives nothing instead of
  // wrapping to a huge unsigned value.
  if (i < 0) return std::nullopt;
  return static_cast<std::uint64_t>(i);
}

std::optional<std::int64_t> json_signed(const Json* v) {
  if (!v || !json::is_integer(*v)) return std::nullopt;
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    // Compared before the cast: 9223372036854775808 is one above the signed maximum and does not
    // fit the return type.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return v->get<std::int64_t>();
}

bool integer_in(const Json* v, std::uint64_t lo, std::uint64_t hi) {
  auto u = json_unsigned(v);
  return u && *u >= lo && *u <= hi;
}

std::optional<std::uint64_t> integer_within(const Json* v, std::uint64_t lo, std::uint64_t hi) {
  if (!integer_in(v, lo, hi)) return std::nullopt;
  return json_unsigned(v);
}

std::optional<double> finite_number(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

bool is_true(const Json* v) {
  return v && v->is_boolean() && v->get<bool>();
}

const std::string* text_of(const Json* v) {
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> text_field_of(const Json* v) {
  const std::string* s = text_of(v);
  if (!s || !is_text_field(*s)) return std::nullopt;
  return *s;
}

bool is_plain_text(const Json* v, std::size_t max_bytes, bool allow_empty) {
  const std::string* s = text_of(v);
  return s && s->size() <= max_bytes && (allow_empty || !s->empty()) && !text::has_control(*s);
}

}  // namespace kv::session
