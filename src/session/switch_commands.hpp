/*
 * Declares the command entry points for switching the account, restarting a terminal before the
 * switch, and inspecting a terminal. Each names the terminal by its path and reports through
 * core::Answer.
 */
#pragma once
// Account switch, terminal restart and inspection.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

core::Answer switch_mt5_account(CommandContext& ctx, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server);
core::Answer restart_mt5_and_switch(CommandContext& ctx, const std::string& terminal_path, std::uint64_t login,
                                    const std::string& server, bool acknowledged);
core::Answer inspect_mt5_terminal(CommandContext& ctx, const std::string& terminal_path);

}  // namespace kv::session
