#pragma once
// Text rules of the host: Unicode white space, control characters and UTF-8 lengths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::text {

// Unicode White_Space (includes U+0085 and U+00A0).
bool is_white_space(char32_t c);
// Controls U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// Removes leading and trailing Unicode white space. Input is UTF-8; a malformed sequence is
// never white space.
std::string_view trim(std::string_view s);
// A text that does not hold a character other than white space.
bool is_blank(std::string_view s);
bool has_control(std::string_view s);

// Decodes one UTF-8 scalar at `pos`, advancing it; nothing for a malformed sequence (pos + 1).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos);
bool is_valid_utf8(std::string_view s);
std::string encode_utf8(char32_t c);

// Unicode full lower case mapping (not locale-tailored).
std::string to_lower_full(std::string_view s);

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);
bool equals_ascii_ci(std::string_view a, std::string_view b);

}  // namespace kv::text
