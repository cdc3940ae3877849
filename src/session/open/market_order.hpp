#pragma once
// The market order: its checked request, outcome rules and result record.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/result.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"
#include "session/trade_reply.hpp"

#include <optional>
#include <string>

namespace kv::session {

struct OpenPositionRequest {
  std::string symbol;
  std::string side;
  std::string volume_text;
  double volume = 0;
  std::string request_id;
  std::optional<double> sl;
  std::optional<double> tp;
};

// The argument checks in their order: "open_request_invalid", "symbol_invalid", "side_invalid",
// "volume_invalid", "request_id_invalid", "stop_invalid".
Result<OpenPositionRequest> check_open_request(const OpenPositionArgs& args);

// "filled", "partial", "rejected" or "unknown" from the trade result and the requested volume.
std::string open_outcome(const std::optional<TradeResult>& result, double requested);

json::Json open_unknown_result(const OpenPositionRequest& request, const json::Json& context);
// The record from a sent reply, or nothing when an echo, the result or the outcome word fails.
std::optional<json::Json> build_open_result(const json::Json& reply, const OpenPositionRequest& request,
                                            const json::Json& context);

// The command with the body's collaborators given.
core::Answer open_mt5_position(const OpenPositionArgs& args, const TradeEnv& env);

}  // namespace kv::session
