#pragma once
#include "platform/builtins.hpp"
#include "platform/shell.hpp"

namespace kv::platform {

using BuiltinRunner = std::function<void(BuiltinRequest, std::shared_ptr<Reply>)>;

// Routes one page call, as every shell does: a built-in command (prefix "shell|") is checked
// against the permission table for the calling window, its arguments are read, and `builtin`
// runs it; any other name goes to `handler`, and a name it does not know is rejected
// "Command NAME not found".
void route_command(CommandCall call, const PermissionTable& permissions, const BuiltinRunner& builtin,
                   const CommandHandler& handler);

}  // namespace kv::platform
