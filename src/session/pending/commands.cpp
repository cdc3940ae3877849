#include "session/pending/commands.hpp"

namespace kv::session {

core::Answer place_mt5_pending(CommandContext&, const PendingOrderArgs&) {
  return core::not_built();
}

}  // namespace kv::session
