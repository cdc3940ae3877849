#pragma once
// Records the drawing-store commands read from their arguments.
#include "core/json.hpp"

#include <compare>
#include <cstdint>
#include <string>

namespace kv::workspace_commands {

// Names one chart pane. Ordered by tab, pane, then session, each byte by byte.
struct ChartKeyDto {
  std::string tab_id;
  std::string pane_id;
  std::string session_id;

  auto operator<=>(const ChartKeyDto&) const = default;
};

struct CreateDrawingRequest {
  ChartKeyDto chart;
  std::string scope;
  std::string symbol;
  std::string op_id;
  json::Json body;
};

struct UpdateDrawingRequest {
  ChartKeyDto chart;
  std::string scope;
  std::string symbol;
  std::string op_id;
  std::uint64_t id = 0;
  std::uint64_t base_revision = 0;
  json::Json body;
};

struct DeleteDrawingRequest {
  ChartKeyDto chart;
  std::string scope;
  std::string symbol;
  std::string op_id;
  std::uint64_t id = 0;
  std::uint64_t base_revision = 0;
};

}  // namespace kv::workspace_commands
