/*
 * Counts events per chart under a joined text key.
 */
#include "workspace_commands/sequence_map.hpp"

namespace kv::workspace_commands {

std::string chart_key_text(const ChartKeyDto& chart) {
  // Tab "a:b" with pane "c" and tab "a" with pane "b:c" give the same text within one session.
  return chart.tab_id + ":" + chart.pane_id + ":" + chart.session_id;
}

std::uint64_t SequenceMap::last(const ChartKeyDto& chart) const {
  auto it = numbers_.find(chart_key_text(chart));
  return it == numbers_.end() ? 0 : it->second;
}

std::uint64_t SequenceMap::next(const ChartKeyDto& chart) {
  // operator[] starts a new chart at 0, so its first number is 1.
  return ++numbers_[chart_key_text(chart)];
}

}  // namespace kv::workspace_commands
