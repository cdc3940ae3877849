/*
 * Declares the calls by which a chart pane enters the store, changes its settings, edits drawings
 * and reads them back. The store behind them refuses a chart that has not joined, so ws_join_chart
 * comes before the other six.
 */
#pragma once
// The seven drawing-store commands. Store refusals are failures whose value is the object
// {"error": code, "ok": false}.
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "workspace_commands/requests.hpp"

#include <optional>

namespace kv::workspace_commands {

core::Answer ws_join_chart(CommandContext& ctx, const ChartKeyDto& chart, const std::string& scope,
                           const std::optional<std::string>& symbol, bool sync_tools_enabled);
core::Answer ws_leave_chart(CommandContext& ctx, const ChartKeyDto& chart);
// Unlike in ws_join_chart, the scope and the switch may be absent here, so a caller can pass just
// one setting.
core::Answer ws_set_chart(CommandContext& ctx, const ChartKeyDto& chart, const std::optional<std::string>& scope,
                          const std::optional<std::string>& symbol, std::optional<bool> sync_tools_enabled);
core::Answer ws_create_drawing(CommandContext& ctx, const CreateDrawingRequest& req);
core::Answer ws_update_drawing(CommandContext& ctx, const UpdateDrawingRequest& req);
core::Answer ws_delete_drawing(CommandContext& ctx, const DeleteDrawingRequest& req);
core::Answer ws_chart_snapshot(CommandContext& ctx, const ChartKeyDto& chart);

}  // namespace kv::workspace_commands
