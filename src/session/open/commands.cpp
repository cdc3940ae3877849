#include "session/open/commands.hpp"

namespace kv::session {

core::Answer open_mt5_position(CommandContext&, const OpenPositionArgs&) {
  return core::not_built();
}

}  // namespace kv::session
