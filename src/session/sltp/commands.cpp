#include "session/sltp/commands.hpp"

namespace kv::session {

core::Answer modify_mt5_sltp(CommandContext&, const ModifySltpArgs&) {
  return core::not_built();
}

}  // namespace kv::session
