/*
 * Turns the scope and symbol texts of a request into the optional values that the store compares.
 */
#include "workspace_commands/scope.hpp"

#include "core/text.hpp"

namespace kv::workspace_commands {

std::optional<Scope> parse_scope(std::string_view text) {
  constexpr std::string_view kLive = "live|";
  // Scope{} is a successful result with no account inside, unlike the nullopt below for refused
  // text.
  if (text == "sample") return Scope{};
  // "live|7" gives "7"; a bare "live|" is refused.
  if (text.size() > kLive.size() && text.substr(0, kLive.size()) == kLive) {
    return Scope{std::string(text.substr(kLive.size()))};
  }
  return std::nullopt;
}

bool is_blank_account(const Scope& scope) {
  return scope && text::is_blank(*scope);
}

std::optional<std::string> chart_symbol(const std::optional<std::string>& symbol) {
  if (!symbol) return std::nullopt;
  std::string_view trimmed = text::trim(*symbol);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace kv::workspace_commands
