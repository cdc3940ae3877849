#include "session/close/commands.hpp"

namespace kv::session {

core::Answer close_mt5_position(CommandContext&, const TicketArgs&) {
  return core::not_built();
}
core::Answer close_all_mt5_positions(CommandContext&, const CloseAllArgs&) {
  return core::not_built();
}

}  // namespace kv::session
