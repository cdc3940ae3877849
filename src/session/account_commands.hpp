#pragma once
// Terminal discovery, stored accounts, the session read and the account snapshot.
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "session/account_snapshot.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

core::Answer discover_mt5_terminal(CommandContext& ctx, const std::string& terminal_path);
core::Answer list_mt5_stored_accounts(CommandContext& ctx, const std::string& terminal_path);
core::Answer read_mt5_session(CommandContext& ctx, const std::string& terminal_path, std::uint64_t expected_login);
core::Answer read_mt5_account_snapshot(CommandContext& ctx, const AccountSnapshotArgs& args);

}  // namespace kv::session
