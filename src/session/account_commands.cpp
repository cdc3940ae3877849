#include "session/account_commands.hpp"

namespace kv::session {

core::Answer discover_mt5_terminal(CommandContext&, const std::string&) {
  return core::not_built();
}
core::Answer list_mt5_stored_accounts(CommandContext&, const std::string&) {
  return core::not_built();
}
core::Answer read_mt5_session(CommandContext&, const std::string&, std::uint64_t) {
  return core::not_built();
}
core::Answer read_mt5_account_snapshot(CommandContext&, const AccountSnapshotArgs&) {
  return core::not_built();
}

}  // namespace kv::session
