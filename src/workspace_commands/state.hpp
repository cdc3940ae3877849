#pragma once
// The drawing store's managed state, held by the shell for the life of the process. Its three
// parts have a lock each. A change takes the replay log (look-up only), then the sequence map,
// then the store; join takes the store and the sequence map one after the other, never both. A
// lock whose holder failed stays unusable and the store answers "store-unavailable".
#include "core/sticky_mutex.hpp"
#include "workspace_commands/replay_log.hpp"
#include "workspace_commands/sequence_map.hpp"
#include "workspace_commands/store.hpp"

namespace kv::workspace_commands {

class WorkspaceState {
 public:
  // An empty store, an empty replay log and an empty sequence map, hashed from a fresh seed.
  WorkspaceState() : WorkspaceState(random_hash_seed()) {}
  explicit WorkspaceState(std::uint64_t hash_seed)
      : replay_log_(std::in_place, hash_seed), sequence_map_(std::in_place, hash_seed) {}
  WorkspaceState(const WorkspaceState&) = delete;
  WorkspaceState& operator=(const WorkspaceState&) = delete;

  core::StickyMutex<DrawingStore>& store() { return store_; }
  core::StickyMutex<ReplayLog>& replay_log() { return replay_log_; }
  core::StickyMutex<SequenceMap>& sequence_map() { return sequence_map_; }

 private:
  core::StickyMutex<DrawingStore> store_;
  core::StickyMutex<ReplayLog> replay_log_;
  core::StickyMutex<SequenceMap> sequence_map_;
};

// What start-up hands to the shell. Building it cannot fail.
inline WorkspaceState workspace_state_new() {
  return WorkspaceState();
}

}  // namespace kv::workspace_commands
