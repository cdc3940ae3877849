#pragma once
// The dispatcher of the program's 39 commands.
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "platform/shell.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib {

struct App;

enum class CommandKind { Sync, Async };

// Handles one page call (main thread). True when the name is one of the 39: the call is then
// answered exactly once (before returning for a synchronous command, later by the command's task
// for an asynchronous one). False for any other name, without an answer.
bool invoke_handler(App& app, platform::CommandCall call);

// The kind of a command name, nothing for an unknown name. Names are matched byte for byte.
const CommandKind* command_kind(std::string_view name);

// A command's body with the arguments it was read with bound in.
using CommandBody = std::function<core::Answer(CommandContext&)>;

struct ReadCommand {
  CommandBody body;       // set when every argument passed
  std::string rejection;  // else "invalid args `KEY` for command `NAME`: REASON"
};

// The names of the 39 commands in the table's order.
std::vector<std::string_view> command_names();

// Reads `args` as the dispatcher does for the command `name`, in the table's order, and runs
// nothing. Nothing for an unknown name.
std::optional<ReadCommand> read_command_args(std::string_view name, const json::Json& args);
// The same over arguments given away, as a call's own are read: values are taken out of them.
std::optional<ReadCommand> read_command_args(std::string_view name, json::Json&& args);

}  // namespace kv::lib
