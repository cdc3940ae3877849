#include "session/modify_pending/commands.hpp"

namespace kv::session {

core::Answer modify_mt5_pending(CommandContext&, const ModifyPendingArgs&) {
  return core::not_built();
}

}  // namespace kv::session
