#pragma once
// What every order command shares: the identity, terminal-path and context checks of the task,
// the blocking body that waits for the trade queue, passes the session gate and runs the
// command's script once, and the reading of the run into an error (only for what certainly never
// reached the terminal) or a result record ("unknown" at worst).
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/account_context.hpp"
#include "session/gate.hpp"
#include "session/launch.hpp"
#include "session/result.hpp"
#include "session/runner.hpp"
#include "session/trade_args.hpp"
#include "session/trade_queue.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::session {

// An order command's lane: the name of its timing and trace lines, its script and its output cap.
struct TradeLane {
  std::string_view name;
  std::string_view script;
  std::size_t output_cap;
  // The bulk close writes its response line only when it answers with its result.
  bool response_line_on_error = true;
};

inline constexpr TradeLane kOpenLane{"open", kOpenPositionScript, kTradeOutputCap};
inline constexpr TradeLane kPendingLane{"pending", kPendingOrderScript, kTradeOutputCap};
inline constexpr TradeLane kCancelLane{"cancel", kCancelOrderScript, kTradeOutputCap};
inline constexpr TradeLane kModifyPendingLane{"modify_pending", kModifyPendingScript, kTradeOutputCap};
inline constexpr TradeLane kSltpLane{"sltp", kModifySltpScript, kTradeOutputCap};
inline constexpr TradeLane kCloseLane{"close", kClosePositionScript, kTradeOutputCap};
inline constexpr TradeLane kCloseAllLane{"close_all", kCloseAllPositionsScript, kCloseAllOutputCap, false};

// Where the body finds its collaborators. The commands use the process-wide ones; tests give a
// resource folder, a queue, a gate or a run limit of their own.
struct TradeEnv {
  std::function<std::optional<std::filesystem::path>()> resources = resource_folder;
  std::chrono::milliseconds run_timeout = kConnectorRunTimeout;
  TradeQueue* queue = &trade_queue();
  SessionGate* gate = &session_state();
  AccountContextCache* contexts = &account_context_cache();
};

// What the interpretation of a run gives: an error code (nothing was sent) or the answer.
using TradeAnswer = Result<json::Json>;
using TradeInterpreter = std::function<TradeAnswer(const Result<ConnectorOutput>& run)>;

// One order, ready for the blocking body.
struct TradeJob {
  const TradeLane* lane = nullptr;
  json::Json context;
  std::vector<std::string> args;  // the command's positional arguments after the context text
  std::string trace;              // the trace line written before the run
  json::Json unknown;             // the answer when the body does not complete
  TradeInterpreter interpret;
};

// 1 to 2^53 - 1.
bool is_exact_count(std::uint64_t value);
// 1 to 64 characters, none a space, a control character or other white space.
bool is_order_symbol(std::string_view symbol);
// 1 to 64 bytes of ASCII letters, digits, "-" and "_".
bool is_request_id(std::string_view id);
// Finite and above 0.
bool is_positive_price(double value);

// `context` is an object whose terminalPath, login and server are exactly the arguments (the path
// as received, before any trimming); else "account_identity_mismatch".
Status check_trade_identity(const TradeIdentityArgs& args);

// The task's checks after the command's own: identity, terminal path, account context. Then the
// body on the blocking pool; a body that does not complete answers the job's unknown record.
core::Answer submit_trade(const TradeIdentityArgs& args, TradeJob job, const TradeEnv& env);

// The body: queue turn, gate admission, context and generation re-check, one run, interpretation.
// Turn and admission are held across the run and released in reverse order on every path.
TradeAnswer trade_blocking_body(const TradeJob& job, const TradeEnv& env);

// Script argument texts: compact JSON with keys in byte order; shortest decimal without exponent;
// "null" for an absent value.
std::string trade_context_text(const json::Json& context);
std::string trade_number_text(double value);
std::string trade_number_text(const std::optional<double>& value);
std::string trade_count_text(const std::optional<std::uint64_t>& value);

// terminalPath, login and server of the request's context (null where it lacks a key).
void copy_context_identity(const json::Json& context, json::Json& record);

// Reads a sent reply into the answer; nothing means the command's unknown record.
using ReplyBuilder = std::function<std::optional<json::Json>(const json::Json& reply)>;

// A run that failed: an error only when the child never started, else `unknown`.
TradeAnswer failed_run_answer(const std::string& code, const json::Json& unknown);

// The shared reading of a single order's run: a failed start is an error; any other failed run,
// output that is not one JSON object, ok/sent missing or not booleans, ok false with sent true,
// ok true with sent false or a non-zero exit code give `unknown`; ok and sent both false give the
// script's error code; otherwise `build` decides.
TradeAnswer interpret_trade_run(const Result<ConnectorOutput>& run, const json::Json& unknown,
                                const ReplyBuilder& build);

// A job for one order whose sent reply `build` reads (every command but the bulk close).
TradeJob single_trade_job(const TradeLane& lane, const json::Json& context, std::vector<std::string> args,
                          std::string trace, json::Json unknown, ReplyBuilder build);

// Standard output as exactly one JSON object (JSON white space around it allowed).
std::optional<json::Json> read_reply_object(std::string_view output);

}  // namespace kv::session
