#pragma once
// The stop-loss and take-profit change of one position, with the levels before and after as the
// script read them back and the money at each level.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/trade_args.hpp"
#include "session/trade_frame.hpp"

#include <cstdint>
#include <optional>

namespace kv::session {

struct StopLevels {
  double sl = 0;
  double tp = 0;
};

struct ModifySltpRequest {
  std::uint64_t ticket = 0;
  StopLevels levels;
};

// "sltp_request_invalid" for any argument outside its range.
Result<ModifySltpRequest> check_sltp_request(const ModifySltpArgs& args);

// An object holding sl and tp, each finite and from 0 to 1e9 (other keys ignored).
std::optional<StopLevels> read_stop_levels(const json::Json& value);
json::Json stop_levels_json(const StopLevels& levels);

// Whether the reply's levelImpact may be passed on: three entries, the levels before and after
// known, the change done with a valid position id, the account's currency, and level money that
// fits the levels on both sides.
bool check_level_impact(const json::Json& impact, const std::optional<StopLevels>& before,
                        const std::optional<StopLevels>& after, bool done, bool position_valid,
                        const json::Json& context);

// The requested levels play no part: the reply's own sl and tp are the reference.
json::Json sltp_unknown_result(std::uint64_t ticket, const json::Json& context);
std::optional<json::Json> build_sltp_result(const json::Json& reply, std::uint64_t ticket, const json::Json& context);

core::Answer modify_mt5_sltp(const ModifySltpArgs& args, const TradeEnv& env);

}  // namespace kv::session
