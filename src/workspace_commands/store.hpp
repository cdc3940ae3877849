#pragma once
// The drawings that chart panes share, kept in memory for the life of the process: the charts
// that joined, every drawing ever created (deleted ones stay as tombstones) and the counters.
#include "workspace_commands/errors.hpp"
#include "workspace_commands/replay_log.hpp"
#include "workspace_commands/requests.hpp"
#include "workspace_commands/scope.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace kv::workspace_commands {

inline constexpr std::size_t MAX_DRAWING_BODY_BYTES = 1048576;

struct ChartEntry {
  ChartKeyDto chart;
  Scope scope;
  std::optional<std::string> symbol;  // trimmed; none when absent or blank
  std::uint64_t generation = 0;
  bool sync_tools_enabled = false;
  bool joined = false;
};

// A chart as it was when a drawing was created. The chart is a member of the drawing only while
// its generation is still this one.
struct AudienceMember {
  ChartKeyDto chart;
  std::uint64_t generation = 0;
  auto operator<=>(const AudienceMember&) const = default;
};

struct DrawingEntry {
  std::uint64_t id = 0;
  std::uint64_t revision = 0;  // the store revision of its last change
  std::string symbol;
  Scope scope;
  // The body as compact JSON with object keys in byte order, written once when it arrives so
  // that snapshots and events copy text instead of walking a tree.
  std::string body_json;
  std::set<AudienceMember> audience;  // fixed at creation
  bool deleted = false;
};

// A create, update or delete as the store checks it. A delete has no body.
struct DrawingOp {
  OpKind kind = OpKind::Create;
  std::string op_id;
  ChartKeyDto chart;
  std::string symbol;
  Scope scope;
  std::uint64_t id = 0;                  // update and delete
  std::uint64_t base_revision = 0;       // update and delete
  std::optional<std::string> body_json;  // compact JSON
};

// An accepted change: what it produced and which charts must hear of it, in audience order.
struct AppliedChange {
  std::uint64_t id = 0;
  std::uint64_t revision = 0;
  std::uint64_t base_revision = 0;  // the drawing's revision before the change; 0 on create
  std::vector<ChartKeyDto> recipients;
};

struct SnapshotItem {
  std::uint64_t id = 0;
  std::uint64_t revision = 0;
  std::string body_json;
};

template <class T>
using StoreResult = std::variant<T, StoreError>;

class DrawingStore {
 public:
  // Joins or re-joins; answers the chart's generation now.
  StoreResult<std::uint64_t> join(const ChartKeyDto& chart, const Scope& scope,
                                  const std::optional<std::string>& symbol, bool sync_tools_enabled);
  std::optional<StoreError> leave(const ChartKeyDto& chart);
  // Changes only the given settings of a joined chart (an empty symbol clears it); answers the
  // chart's generation after the change.
  StoreResult<std::uint64_t> set(const ChartKeyDto& chart, const std::optional<Scope>& scope,
                                 const std::optional<std::string>& symbol, std::optional<bool> sync_tools_enabled);
  // The live drawings the chart may see, by id, with copies of their bodies.
  StoreResult<std::vector<SnapshotItem>> snapshot(const ChartKeyDto& chart) const;
  // Checks and applies one change; a refusal changes nothing.
  StoreResult<AppliedChange> apply(const DrawingOp& op);

  std::uint64_t revision() const { return revision_; }
  const ChartEntry* chart(const ChartKeyDto& key) const;
  const DrawingEntry* drawing(std::uint64_t id) const;

 private:
  struct Settings {
    std::optional<Scope> scope;
    std::optional<std::optional<std::string>> symbol;  // trimmed; inner none clears it
    std::optional<bool> sync_tools_enabled;
  };
  std::optional<StoreError> change_settings(ChartEntry& entry, const Settings& settings);
  ChartEntry* joined_chart(const ChartKeyDto& key);
  bool hears_of(const AudienceMember& member, const DrawingEntry& drawing) const;
  std::uint64_t take_generation() { return next_generation_++; }

  std::map<ChartKeyDto, ChartEntry> charts_;  // never removed; replaced at a re-join
  std::map<std::uint64_t, DrawingEntry> drawings_;
  std::set<std::string> applied_op_ids_;  // every accepted change's op_id, whatever its kind
  std::uint64_t revision_ = 0;
  std::uint64_t next_drawing_id_ = 1;
  std::uint64_t next_generation_ = 1;
};

}  // namespace kv::workspace_commands
