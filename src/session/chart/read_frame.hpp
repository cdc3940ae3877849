#pragma once
// What the three market-data reads share: the chart argument checks, the connector invocation each
// read builds and its translation into a request of the persistent read connector, the session
// guards around the read, and the account and echo checks of the answers.
#include "core/json.hpp"
#include "session/read_connector.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::session {

inline constexpr const char* kChartScript = "mt5/chart_connector.py";
inline constexpr const char* kWatchlistScript = "mt5/watchlist_connector.py";
inline constexpr const char* kMarketSource = "MT5 session read-only";

// "chart_input_invalid" (symbol or timeframe), "session_generation_invalid",
// "history_cursor_invalid", in that order.
Status validate_chart_input(const std::string& symbol, const std::string& timeframe, std::uint64_t generation,
                            std::optional<std::uint64_t> cursor);

// A one-shot run as the command names it; never started, only translated.
struct ConnectorInvocation {
  std::string script;
  std::vector<std::string> args;
  std::size_t output_limit = 0;
};

// The tick read's invocation, or the candle read's with `cursor` as a seventh argument when
// given. "account_context_invalid" unless the context is an object with a text terminalPath, a
// non-negative integer login and a text server.
Result<ConnectorInvocation> tick_invocation(const json::Json& context, const std::string& symbol,
                                            const std::string& timeframe, std::uint64_t generation);
Result<ConnectorInvocation> chart_invocation(const json::Json& context, const std::string& symbol,
                                             const std::string& timeframe, std::uint64_t generation,
                                             std::optional<std::uint64_t> cursor);
// The symbol list's invocation, with the compact text of the context's identity projection.
Result<ConnectorInvocation> symbols_invocation(const json::Json& context);

struct ReadRequest {
  std::string op;
  json::Json params;
};
// The read connector's op and parameters for an invocation, or "request_invalid".
Result<ReadRequest> read_request_from_invocation(const ConnectorInvocation& invocation);

// Checks an answer of the read connector and builds the command's reply from it.
using AnswerShaper = std::function<Result<json::Json>(json::Json& answer)>;

// A market read's blocking body: the request, `shape`, and the context and generation checks
// again; the reader is released when it ends, whatever its result.
using MarketReadBody = std::function<Result<json::Json>()>;

// Admission through the gate and the context and terminal-path checks (the reader is released
// again when one fails); then the read's blocking body, which holds the reader.
Result<MarketReadBody> begin_market_read(const SessionServices& s, const json::Json& context,
                                         ConnectorInvocation invocation, AnswerShaper shape);

// Checks a reply line of the read connector and writes the command's reply from it.
using TextShaper = std::function<Result<std::string>(const ReplyText& reply)>;
// A market read's blocking body that answers with its reply's text.
using MarketTextBody = std::function<Result<std::string>()>;

// The same for a read whose reply is written from the connector's reply line; the context is
// shared with the shaper rather than copied.
Result<MarketTextBody> begin_market_text_read(const SessionServices& s, std::shared_ptr<const json::Json> context,
                                              ConnectorInvocation invocation, TextShaper shape);

// The same, with the body run on the blocking pool.
Result<json::Json> run_market_read(const SessionServices& s, const json::Json& context,
                                   const ConnectorInvocation& invocation, const AnswerShaper& shape);

// The answer's identity and its terminalPath, expectedLogin and expectedServer echoes against the
// context: "account_identity_mismatch" (or "account_context_invalid" when the context has no
// projection).
Status check_answer_identity(const json::Json& answer, const json::Json& context);
// Only the identity's eight keys against `projection`, and connected.
bool identity_matches(const json::Json& identity, const json::Json& projection);

// source, sessionGeneration, symbol and timeframe echoes: "chart_context_mismatch".
Status check_chart_echo(const json::Json& answer, std::uint64_t generation, const std::string& symbol,
                        const std::string& timeframe);

}  // namespace kv::session
