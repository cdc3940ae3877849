#pragma once
// The scope a chart joins with: the sample data, or one account.
#include <optional>
#include <string>
#include <string_view>

namespace kv::workspace_commands {

// Nothing for the sample scope; otherwise the account key, exactly as sent.
using Scope = std::optional<std::string>;

// "sample", or "live|" followed by at least one byte; nothing for any other text.
std::optional<Scope> parse_scope(std::string_view text);

// An account key with nothing but white space: no chart may join with it.
bool is_blank_account(const Scope& scope);

// A chart's symbol: trimmed, and none when absent or blank.
std::optional<std::string> chart_symbol(const std::optional<std::string>& symbol);

}  // namespace kv::workspace_commands
