#pragma once
// Terminal process observation and the terminal picker.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <string>

namespace kv::terminal_process {

core::Answer observe_mt5_terminal_process(CommandContext& ctx, const std::string& terminal_path);
// The chosen path, or null when the dialog was cancelled or could not be shown; never fails.
core::Answer pick_mt5_terminal(CommandContext& ctx);

}  // namespace kv::terminal_process
