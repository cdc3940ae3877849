#include "session/switch_commands.hpp"

namespace kv::session {

core::Answer switch_mt5_account(CommandContext&, const std::string&, std::uint64_t, const std::string&) {
  return core::not_built();
}
core::Answer restart_mt5_and_switch(CommandContext&, const std::string&, std::uint64_t, const std::string&, bool) {
  return core::not_built();
}
core::Answer inspect_mt5_terminal(CommandContext&, const std::string&) {
  return core::not_built();
}

}  // namespace kv::session
