/*
 * Entry points that join the account commands to the functions doing the reading: each passes the
 * process services and its own arguments on unchanged and turns the result into an answer with
 * answer_of, leaving the command context unused.
 */
#include "session/account_commands.hpp"

#include "session/account_reads.hpp"

namespace kv::session {

core::Answer discover_mt5_terminal(CommandContext&, const std::string& terminal_path) {
  return answer_of(discover_terminal(process_services(), terminal_path));
}

core::Answer list_mt5_stored_accounts(CommandContext&, const std::string& terminal_path) {
  return answer_of(list_stored_accounts(process_services(), terminal_path));
}

core::Answer read_mt5_session(CommandContext&, const std::string& terminal_path, std::uint64_t expected_login) {
  return answer_of(read_session(process_services(), terminal_path, expected_login));
}

core::Answer read_mt5_account_snapshot(CommandContext&, const AccountSnapshotArgs& args) {
  return answer_of(read_account_snapshot(process_services(), args));
}

}  // namespace kv::session
