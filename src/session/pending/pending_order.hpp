#pragma once
// The pending order: its checked request, outcome rules and result record.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/result.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"
#include "session/trade_reply.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::session {

struct PendingOrderRequest {
  std::string symbol;
  std::string kind;
  std::string volume_text;
  double volume = 0;
  std::string request_id;
  double price = 0;
  std::optional<double> sl;
  std::optional<double> tp;
  std::optional<std::uint64_t> expiration;
};

// The argument checks in their order: "pending_request_invalid", "symbol_invalid",
// "kind_invalid", "volume_invalid", "request_id_invalid", "price_invalid", "stop_invalid",
// "stop_side_invalid", "expiration_invalid".
Result<PendingOrderRequest> check_pending_request(const PendingOrderArgs& args);

// "placed", "rejected" or "unknown" from the trade result.
std::string pending_outcome(const std::optional<TradeResult>& result);

json::Json pending_unknown_result(const PendingOrderRequest& request, const json::Json& context);
std::optional<json::Json> build_pending_result(const json::Json& reply, const PendingOrderRequest& request,
                                               const json::Json& context);

core::Answer place_mt5_pending(const PendingOrderArgs& args, const TradeEnv& env);

}  // namespace kv::session
