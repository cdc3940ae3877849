#pragma once
// The updater's commands.
#include "core/answer.hpp"
#include "lib/command_context.hpp"

#include <string>

namespace kv::updates {

core::Answer download_update(CommandContext& ctx);
core::Answer install_update(CommandContext& ctx, const std::string& version);
core::Answer show_update(CommandContext& ctx);
// Answers true or false; never fails.
core::Answer claim_update_notice(CommandContext& ctx, const std::string& version);

}  // namespace kv::updates
