#pragma once
// The pending-order change: new price, stop loss and take profit of one pending order, judged by
// the levels the script read back.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"

#include <cstdint>
#include <optional>

namespace kv::session {

// The order's levels as read back after the change.
struct PendingLevels {
  double price = 0;
  double sl = 0;
  double tp = 0;
};

struct ModifyPendingRequest {
  std::uint64_t ticket = 0;
  PendingLevels levels;
};

// "modify_pending_request_invalid" for any argument outside its range.
Result<ModifyPendingRequest> check_modify_pending_request(const ModifyPendingArgs& args);

// An object holding price, sl and tp, each finite and from 0 to 1e9 (other keys dropped).
std::optional<PendingLevels> read_pending_levels(const json::Json& value);
json::Json pending_levels_json(const PendingLevels& levels);

json::Json modify_pending_unknown_result(const ModifyPendingRequest& request, const json::Json& context);
std::optional<json::Json> build_modify_pending_result(const json::Json& reply, const ModifyPendingRequest& request,
                                                      const json::Json& context);

core::Answer modify_mt5_pending(const ModifyPendingArgs& args, const TradeEnv& env);

}  // namespace kv::session
