#pragma once
// The account snapshot: the arguments' limits, the read connector's "account" request, the repair
// of the positions' level money and every check of the answer that is handed on.
#include "core/json.hpp"
#include "session/result.hpp"

#include <cstdint>
#include <string>

namespace kv::session {

struct AccountSnapshotArgs {
  json::Json context;
  std::int64_t from_time_sec = 0;
  std::int64_t to_time_sec = 0;
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
  std::string scope;
};

inline constexpr std::int64_t kSnapshotLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
inline constexpr std::int64_t kSnapshotMaxWindow = 2678400;        // 31 days
inline constexpr std::uint32_t kSnapshotMaxOffset = 10000;
inline constexpr std::uint32_t kSnapshotMaxLimit = 500;
inline constexpr std::int64_t kReceiptLeadMs = 5000;
inline constexpr const char* kSnapshotSource = "MT5 account history (not internal ledger)";

// The limits of the arguments and the scope ("current", "history" or "full").
bool snapshot_request_valid(const AccountSnapshotArgs& args);

// The parameters of the "account" request: context as received, from, to, offset, limit, scope.
json::Json snapshot_request_params(const AccountSnapshotArgs& args);

// Repairs levelMoney and drops an invalid levelMoneyBefore in every position; never fails.
void normalize_level_money(json::Json& reply);

// The repaired reply against the request; "account_snapshot_invalid" at the first broken rule.
// `now_ms` is the host's clock in Unix milliseconds.
Status check_account_snapshot(const json::Json& reply, const AccountSnapshotArgs& args, std::int64_t now_ms);

}  // namespace kv::session
