/*
 * Classifies, decodes, encodes and compares UTF-8 text without keeping any state. Scans that care
 * about code points walk the text with decode_utf8, which moves the caller's position on by at
 * least one byte whatever it finds, so each such loop ends. Case-insensitive comparison works on
 * bytes and folds A to Z only, while full lower casing goes through ICU.
 */
#include "core/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kv::text {

bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// `pos` must be below s.size(), as the first byte is read unchecked. Example: E2 82 AC starts with
// 0x02, becomes 0x82 and then 0x20AC, and `pos` moves on by 3.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos) {
  auto c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  // Lead bytes C0 and C1 get length 0, as they could only start overlong forms of ASCII; 80 to BF
  // are continuation bytes and cannot lead.
  std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (len == 0 || c > 0xF4 || pos + len > s.size()) {
    ++pos;
    return std::nullopt;
  }
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    auto cc = static_cast<unsigned char>(s[pos + k]);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so in E2 41 the 41 is still decoded as "A" by the next
      // call.
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 would give 0), surrogates, and values past U+10FFFF (F4 90 80
  // 80 would give 0x110000).
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!decode_utf8(s, pos)) return false;
  }
  return true;
}

// The lead byte carries the length and the top bits, each later byte six more: U+00E9 gives C3 A9.
std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// One forward pass notes where the first character that is not white space starts and where the
// last one ends; `first` == s.size() means none was found. " a b " gives first 1, last 4, so "a
// b". The result views the caller's bytes.
std::string_view trim(std::string_view s) {
  std::size_t first = s.size(), last = 0, pos = 0;
  while (pos < s.size()) {
    std::size_t at = pos;
    auto c = decode_utf8(s, pos);
    if (!c || !is_white_space(*c)) {
      if (first == s.size()) first = at;
      last = pos;
    }
  }
  return first == s.size() ? s.substr(0, 0) : s.substr(first, last - first);
}

bool is_blank(std::string_view s) {
  return trim(s).empty();
}

// Malformed bytes are passed over: a lone 85 is no control here, while C2 85 (U+0085) is.
bool has_control(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto c = decode_utf8(s, pos);
    if (c && is_control(*c)) return true;
  }
  return false;
}

// The result can differ in length from the input, and ICU turns malformed bytes into U+FFFD.
std::string to_lower_full(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Bytes of multi-byte characters lie outside A to Z and stay as they are.
static char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equals_ascii_ci(s.substr(0, prefix.size()), prefix);
}

}  // namespace kv::text
