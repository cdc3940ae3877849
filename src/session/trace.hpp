#pragma once
// Diagnostics shared by the connector runs: trace lines on standard error while
// KESTRELVANE_TRACE is set (any value), and the trade timing log while MT5_TRADE_TIMING_LOG
// names a file. Both read their variable on every call and never fail a caller.
#include <string_view>

namespace kv::session {

// "[mt5 <unix ms>] <message>" and a line feed, written whole.
void mt5_trace(std::string_view message);

// Appends "<lane> <event> <pid> <unix ns>" and a line feed to the timing log.
void trade_timing_log(std::string_view lane, std::string_view event);

}  // namespace kv::session
