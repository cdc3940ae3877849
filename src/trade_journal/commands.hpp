/*
 * The commands address a journal by login and server, plus a trade name except when listing marks,
 * and answer with a JSON value or an error code.
 */
#pragma once
// The journal commands.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <cstdint>
#include <string>

namespace kv::trade_journal {

core::Answer read_trade_journal(CommandContext& ctx, std::uint64_t login, const std::string& server,
                                const std::string& trade);
core::Answer list_trade_journal_marks(CommandContext& ctx, std::uint64_t login, const std::string& server);
// An empty comment removes the stored one.
core::Answer write_trade_comment(CommandContext& ctx, std::uint64_t login, const std::string& server,
                                 const std::string& trade, const std::string& comment);
core::Answer add_trade_image(CommandContext& ctx, std::uint64_t login, const std::string& server,
                             const std::string& trade, const std::string& data);
// The id is one that add_trade_image or read_trade_journal returned; removing an absent picture
// succeeds.
core::Answer remove_trade_image(CommandContext& ctx, std::uint64_t login, const std::string& server,
                                const std::string& trade, const std::string& id);

}  // namespace kv::trade_journal
