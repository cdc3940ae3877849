#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <string>

namespace kv::session {

// Synchronous: null, or one of the three sentences of the terminal-path rule.
core::Answer validate_mt5_terminal_path(CommandContext& ctx, const std::string& terminal_path);

}  // namespace kv::session
