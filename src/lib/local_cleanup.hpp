#pragma once
#include "core/answer.hpp"
#include "lib/command_context.hpp"

namespace kv::lib {

// Synchronous: relaunches the program to wipe its local data; main window only.
core::Answer open_local_cleanup(CommandContext& ctx);

}  // namespace kv::lib
