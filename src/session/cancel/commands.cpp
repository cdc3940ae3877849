#include "session/cancel/commands.hpp"

namespace kv::session {

core::Answer cancel_mt5_order(CommandContext&, const TicketArgs&) {
  return core::not_built();
}

}  // namespace kv::session
