#pragma once
#include "platform/shell.hpp"

namespace kv::platform {

// Routes one page call, as every shell does: a built-in command (prefix "shell|") is checked
// against the permission table for the calling window and run by `builtin`; any other name
// goes to `handler`, and a name it does not know is rejected "Command NAME not found".
void route_command(CommandCall call, const PermissionTable& permissions,
                   const std::function<void(CommandCall, std::string_view)>& builtin, const CommandHandler& handler);

}  // namespace kv::platform
