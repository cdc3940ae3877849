#pragma once
// The symbol list read: the checks of the read connector's "symbols" answer and the reply, which
// hands the list on exactly as answered.
#include "core/json.hpp"
#include "session/chart/read_frame.hpp"
#include "session/result.hpp"
#include "session/services.hpp"

#include <cstddef>

namespace kv::session {

inline constexpr std::size_t kMaxSymbolRecords = 50000;

// True when every record passes its rules; false at the first that fails.
bool validate_symbol_records(const json::Json& records);

// SymbolsAnswer, its six keys: "timeframe_capability_missing", "timeframe_capability_invalid",
// "account_context_invalid", "account_identity_mismatch", "watchlist_invalid". The answer's
// identity and symbols are moved into the reply.
Result<json::Json> symbols_answer(json::Json& answer, const json::Json& context);

// The read of the terminal's symbol list for the current account context.
Result<json::Json> read_chart_symbols(const SessionServices& s, const json::Json& context);
// Its front half (the checks and the admission), then the blocking body.
Result<MarketReadBody> begin_chart_symbols(const SessionServices& s, const json::Json& context);

}  // namespace kv::session
