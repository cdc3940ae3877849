#include "platform/router.hpp"

namespace kv::platform {

void route_command(CommandCall call, const PermissionTable& permissions,
                   const std::function<void(CommandCall, std::string_view)>& builtin, const CommandHandler& handler) {
  auto reply = call.reply;
  std::string name = call.name;
  if (std::string_view(name).substr(0, kBuiltinPrefix.size()) == kBuiltinPrefix) {
    std::string_view command = std::string_view(name).substr(kBuiltinPrefix.size());
    if (!permissions.allows(call.window, command)) {
      reply->reject(name + " not allowed for window " + call.window);
      return;
    }
    builtin(std::move(call), command);
    return;
  }
  if (!handler(std::move(call))) reply->reject("Command " + name + " not found");
}

}  // namespace kv::platform
