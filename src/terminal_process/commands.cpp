#include "terminal_process/commands.hpp"

namespace kv::terminal_process {

core::Answer observe_mt5_terminal_process(CommandContext&, const std::string&) {
  return core::not_built();
}
core::Answer pick_mt5_terminal(CommandContext&) {
  return core::not_built();
}

}  // namespace kv::terminal_process
