/*
 * Connects the switch, restart and inspect commands to the session code: each function passes
 * process_services() and its arguments to one session call and wraps the result with answer_of.
 * The command context is not used, and nothing is checked here.
 */
#include "session/switch_commands.hpp"

#include "session/account_switch.hpp"

namespace kv::session {

core::Answer switch_mt5_account(CommandContext&, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server) {
  return answer_of(switch_account(process_services(), terminal_path, login, server));
}

core::Answer restart_mt5_and_switch(CommandContext&, const std::string& terminal_path, std::uint64_t login,
                                    const std::string& server, bool acknowledged) {
  return answer_of(restart_and_switch(process_services(), terminal_path, login, server, acknowledged));
}

core::Answer inspect_mt5_terminal(CommandContext&, const std::string& terminal_path) {
  return answer_of(inspect_running_terminal(process_services(), terminal_path));
}

}  // namespace kv::session
