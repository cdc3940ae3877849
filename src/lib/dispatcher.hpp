#pragma once
// The dispatcher of the program's 39 commands.
#include "platform/shell.hpp"

#include <string_view>

namespace kv::lib {

struct App;

enum class CommandKind { Sync, Async };

// Handles one page call (main thread). True when the name is one of the 39: the call is then
// answered exactly once (before returning for a synchronous command, later by the command's task
// for an asynchronous one). False for any other name, without an answer.
bool invoke_handler(App& app, platform::CommandCall call);

// The kind of a command name, nothing for an unknown name. Names are matched byte for byte.
const CommandKind* command_kind(std::string_view name);

}  // namespace kv::lib
