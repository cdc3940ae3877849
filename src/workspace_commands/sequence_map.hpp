#pragma once
// The last change-event number given to each chart, by the chart's key text.
#include "workspace_commands/requests.hpp"
#include "workspace_commands/seeded_hash.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kv::workspace_commands {

// tab_id ":" pane_id ":" session_id. Keys whose texts coincide share one counter.
std::string chart_key_text(const ChartKeyDto& chart);

class SequenceMap {
 public:
  explicit SequenceMap(std::uint64_t seed = random_hash_seed()) : numbers_(16, SeededHash{seed}) {}

  // The last number given to the chart; 0 before its first event.
  std::uint64_t last(const ChartKeyDto& chart) const;
  // Gives the chart its next number (1 for its first event) and returns it.
  std::uint64_t next(const ChartKeyDto& chart);

 private:
  std::unordered_map<std::string, std::uint64_t, SeededHash> numbers_;
};

}  // namespace kv::workspace_commands
