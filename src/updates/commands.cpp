#include "updates/commands.hpp"

namespace kv::updates {

core::Answer download_update(CommandContext&) {
  return core::not_built();
}
core::Answer install_update(CommandContext&, const std::string&) {
  return core::not_built();
}
core::Answer show_update(CommandContext&) {
  return core::not_built();
}
core::Answer claim_update_notice(CommandContext&, const std::string&) {
  return core::Answer::success(json::Json(false));
}

}  // namespace kv::updates
