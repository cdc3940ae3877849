#include "session/launch_commands.hpp"

namespace kv::session {

core::Answer validate_mt5_terminal_path(CommandContext&, const std::string&) {
  return core::not_built();
}

}  // namespace kv::session
