/*
 * Remembers a bounded number of replies: the map answers look-ups and the queue says which key is
 * forgotten first.
 */
#include "workspace_commands/replay_log.hpp"

namespace kv::workspace_commands {

const RememberedReply* ReplayLog::find(const OpKey& key) const {
  auto it = replies_.find(key);
  return it == replies_.end() ? nullptr : &it->second;
}

void ReplayLog::record(const OpKey& key, const RememberedReply& reply) {
  if (replies_.contains(key)) return;
  if (order_.size() >= REPLAY_LOG_CAPACITY) {
    // order_.front() is the key to erase, so the queue is popped afterwards.
    replies_.erase(order_.front());
    order_.pop_front();
  }
  replies_.emplace(key, reply);
  order_.push_back(key);
}

}  // namespace kv::workspace_commands
