#pragma once
// Argument checks shared by the session and order commands.
#include "session/result.hpp"

#include <string_view>

namespace kv::session {

// 1 to 128 bytes, equal to its own trimmed form, no control characters.
bool is_text_field(std::string_view text);

// One to three digits, optionally "." and one to eight digits; above 0 and at most 500.
// Else "volume_invalid".
Result<double> parse_volume_text(std::string_view text);

}  // namespace kv::session
