#include "workspace_commands/commands.hpp"

namespace kv::workspace_commands {

core::Answer ws_join_chart(CommandContext&, const ChartKeyDto&, const std::string&, const std::optional<std::string>&,
                           bool) {
  return core::not_built();
}
core::Answer ws_leave_chart(CommandContext&, const ChartKeyDto&) {
  return core::not_built();
}
core::Answer ws_set_chart(CommandContext&, const ChartKeyDto&, const std::optional<std::string>&,
                          const std::optional<std::string>&, std::optional<bool>) {
  return core::not_built();
}
core::Answer ws_create_drawing(CommandContext&, const CreateDrawingRequest&) {
  return core::not_built();
}
core::Answer ws_update_drawing(CommandContext&, const UpdateDrawingRequest&) {
  return core::not_built();
}
core::Answer ws_delete_drawing(CommandContext&, const DeleteDrawingRequest&) {
  return core::not_built();
}
core::Answer ws_chart_snapshot(CommandContext&, const ChartKeyDto&) {
  return core::not_built();
}

}  // namespace kv::workspace_commands
