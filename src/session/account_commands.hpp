#pragma once
// Terminal discovery, stored accounts, the session read and the account snapshot.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

struct AccountSnapshotArgs {
  json::Json context;
  std::int64_t from_time_sec = 0;
  std::int64_t to_time_sec = 0;
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
  std::string scope;
};

core::Answer discover_mt5_terminal(CommandContext& ctx, const std::string& terminal_path);
core::Answer list_mt5_stored_accounts(CommandContext& ctx, const std::string& terminal_path);
core::Answer read_mt5_session(CommandContext& ctx, const std::string& terminal_path, std::uint64_t expected_login);
core::Answer read_mt5_account_snapshot(CommandContext& ctx, const AccountSnapshotArgs& args);

}  // namespace kv::session
