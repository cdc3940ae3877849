#pragma once
// The replies of the latest accepted create, update and delete operations, so that a retried
// operation gets the answer it got the first time instead of changing the store twice.
#include "workspace_commands/seeded_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace kv::workspace_commands {

inline constexpr std::size_t REPLAY_LOG_CAPACITY = 2048;

enum class OpKind { Create, Update, Delete };

// The same op_id under two kinds names two operations.
struct OpKey {
  OpKind kind = OpKind::Create;
  std::string op_id;
  bool operator==(const OpKey&) const = default;
};

// What an accepted operation answered: the new drawing's id (creates only) and the revision.
struct RememberedReply {
  std::optional<std::uint64_t> id;
  std::uint64_t revision = 0;
};

class ReplayLog {
 public:
  explicit ReplayLog(std::uint64_t seed = random_hash_seed()) : replies_(16, KeyHash{SeededHash{seed}}) {}

  const RememberedReply* find(const OpKey& key) const;
  // Keeps a reply already remembered under the key; otherwise forgets the oldest one when full.
  void record(const OpKey& key, const RememberedReply& reply);
  std::size_t size() const { return order_.size(); }

 private:
  struct KeyHash {
    SeededHash strings;
    std::size_t operator()(const OpKey& key) const {
      return strings(key.op_id) ^ (static_cast<std::size_t>(key.kind) * 0x9e3779b97f4a7c15ull);
    }
  };

  std::deque<OpKey> order_;  // oldest first; always the same keys as replies_
  std::unordered_map<OpKey, RememberedReply, KeyHash> replies_;
};

}  // namespace kv::workspace_commands
