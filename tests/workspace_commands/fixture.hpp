/*
 * Lets a test call the workspace commands directly and compare whole answers as strings. Each
 * Store helper turns a pane name into a chart key, calls one command on the shared context and
 * passes the answer through text(); refused(), joined() and the others build the expected side.
 * The comparison is textual, so the builders must match the commands' field order and spacing
 * exactly. GoogleTest makes a new Store for each test, so generations, ids and revisions start
 * afresh.
 */
#pragma once
// One drawing store behind the seven commands, a shell that records the events it is asked to
// send, and short helpers whose answers read as text: the answer's JSON, with "!" in front of a
// failed call.
#include "lib/app.hpp"
#include "platform/headless/recording_shell.hpp"
#include "workspace_commands/commands.hpp"
#include "workspace_commands/state.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kv::workspace_commands::testing {

using RecordingShell = platform::RecordingShell;

inline std::string text(const core::Answer& a) {
  return (a.ok ? "" : "!") + a.json;
}
inline std::string refused(const std::string& code) {
  // In a refusal "error" comes before "ok", while the success texts below start with "ok".
  return "!{\"error\":\"" + code + "\",\"ok\":false}";
}
// For example, joined(4, 2, 1) means generation 4, store revision 2 and 1 as the chart's last
// event number.
inline std::string joined(std::uint64_t generation, std::uint64_t revision, std::uint64_t seq) {
  return "{\"ok\":true,\"generation\":" + std::to_string(generation) + ",\"revision\":" + std::to_string(revision) +
         ",\"seq\":" + std::to_string(seq) + "}";
}
inline std::string generation(std::uint64_t g) {
  return "{\"ok\":true,\"generation\":" + std::to_string(g) + "}";
}
inline std::string created(std::uint64_t id, std::uint64_t revision) {
  return "{\"ok\":true,\"id\":" + std::to_string(id) + ",\"revision\":" + std::to_string(revision) + "}";
}
// Serves updates and deletions, and also leaving, which reports the store revision without raising
// it.
inline std::string changed(std::uint64_t revision) {
  return "{\"ok\":true,\"revision\":" + std::to_string(revision) + "}";
}
// {"tab_id":"t","pane_id":PANE,"session_id":"s"}
inline std::string chart_text(const std::string& pane) {
  return "{\"tab_id\":\"t\",\"pane_id\":\"" + pane + "\",\"session_id\":\"s\"}";
}

struct Store : ::testing::Test {
  // Members are built in declaration order, so the parts given to app must stay above it, and app
  // above ctx.
  lib::AppDescription description;
  RecordingShell shell;
  WorkspaceState state;
  updates::Updates updates;
  lib::App app{description, shell, state, updates};
  CommandContext ctx{app, "main"};

  // Only the pane varies, so "a" and "b" are two charts of one tab and session. chart_text()
  // writes the same key as JSON.
  static ChartKeyDto key(const std::string& pane) { return {"t", pane, "s"}; }

  std::string join(const std::string& pane, const std::string& scope = "sample",
                   const std::optional<std::string>& symbol = "EURUSD", bool sync = true) {
    return text(ws_join_chart(ctx, key(pane), scope, symbol, sync));
  }
  std::string leave(const std::string& pane) { return text(ws_leave_chart(ctx, key(pane))); }
  // An empty optional leaves that setting alone, whereas a blank symbol clears it.
  std::string set(const std::string& pane, const std::optional<std::string>& scope,
                  const std::optional<std::string>& symbol, std::optional<bool> sync) {
    return text(ws_set_chart(ctx, key(pane), scope, symbol, sync));
  }
  std::string snapshot(const std::string& pane) { return text(ws_chart_snapshot(ctx, key(pane))); }
  // The default scope and symbol fit a chart joined with join()'s defaults; tests with other
  // charts pass their own. Reusing an op id brings back the remembered answer.
  std::string create(const std::string& pane, const std::string& op, const json::Json& body = json::Json::object(),
                     const std::string& scope = "sample", const std::string& symbol = "EURUSD") {
    return text(ws_create_drawing(ctx, {key(pane), scope, symbol, op, body}));
  }
  // Here base is the revision the drawing had before this change, not the store's latest.
  std::string update(const std::string& pane, const std::string& op, std::uint64_t id, std::uint64_t base,
                     const json::Json& body = json::Json::object(), const std::string& scope = "sample",
                     const std::string& symbol = "EURUSD") {
    return text(ws_update_drawing(ctx, {key(pane), scope, symbol, op, id, base, body}));
  }
  std::string remove(const std::string& pane, const std::string& op, std::uint64_t id, std::uint64_t base,
                     const std::string& scope = "sample", const std::string& symbol = "EURUSD") {
    return text(ws_delete_drawing(ctx, {key(pane), scope, symbol, op, id, base}));
  }
};

}  // namespace kv::workspace_commands::testing
