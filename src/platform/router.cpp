/*
 * Settles each page call by its prefix: a built-in goes through permission check, argument reading
 * and runner, and everything else goes to the handler.
 */
#include "platform/router.hpp"

namespace kv::platform {

void route_command(CommandCall call, const PermissionTable& permissions, const BuiltinRunner& builtin,
                   const CommandHandler& handler) {
  // Both are copied before the call is moved into the handler, because the rejection after it
  // still needs them; `command` below is also a view into `name`.
  auto reply = call.reply;
  std::string name = call.name;
  if (std::string_view(name).substr(0, kBuiltinPrefix.size()) == kBuiltinPrefix) {
    std::string_view command = std::string_view(name).substr(kBuiltinPrefix.size());
    if (!permissions.allows(call.window, command)) {
      reply->reject(name + " not allowed for window " + call.window);
      return;
    }
    auto request = read_builtin(command, call.args, call.window);
    if (auto* error = std::get_if<std::string>(&request)) {
      reply->reject(*error);
      return;
    }
    builtin(std::move(std::get<BuiltinRequest>(request)), std::move(reply));
    return;
  }
  if (!handler(std::move(call))) reply->reject("Command " + name + " not found");
}

}  // namespace kv::platform
