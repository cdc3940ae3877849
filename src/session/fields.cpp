/*
 * Validates text arguments and volume strings before they are used in orders or session calls.
 */
#include "session/fields.hpp"

#include "core/text.hpp"

#include <charconv>
#include <cmath>

namespace kv::session {
namespace {

std::size_t count_digits(std::string_view s, std::size_t from) {
  std::size_t n = 0;
  while (from + n < s.size() && s[from + n] >= '0' && s[from + n] <= '9') ++n;
  return n;
}

}  // namespace

bool is_text_field(std::string_view text) {
  // The limit counts bytes, not characters. Trimming only shortens, so equal sizes mean there was
  // nothing to trim.
  return !text.empty() && text.size() <= 128 && text::is_valid_utf8(text) && text::trim(text).size() == text.size() &&
         !text::has_control(text);
}

Result<double> parse_volume_text(std::string_view text) {
  const Error invalid{"volume_invalid"};
  std::size_t whole = count_digits(text, 0);
  // The shape is checked by hand first, which keeps out signs, exponents, "inf" and forms such as
  // ".5" or "1.".
  if (whole < 1 || whole > 3) return invalid;
  if (whole < text.size()) {
    if (text[whole] != '.') return invalid;
    std::size_t fraction = count_digits(text, whole + 1);
    if (fraction < 1 || fraction > 8 || whole + 1 + fraction != text.size()) return invalid;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size()) return invalid;
  // The digit limits alone still let "0.00" and "500.5" through; both are refused here.
  if (!std::isfinite(value) || value <= 0 || value > 500) return invalid;
  return value;
}

}  // namespace kv::session
