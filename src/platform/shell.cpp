/*
 * Holds the shell's default text event and the permission check, which needs both a matching
 * window and a listed command.
 */
#include "platform/shell.hpp"

#include <algorithm>

namespace kv::platform {

bool Shell::emit_text(std::string_view event, const std::string& payload_json, std::string* error) {
  auto payload = json::parse(payload_json);
  if (!payload) {
    if (error) *error = "the payload is not one JSON value";
    return false;
  }
  emit(event, *payload);
  return true;
}

bool PermissionTable::window_matches(std::string_view label) const {
  return std::any_of(window_patterns.begin(), window_patterns.end(), [&](const std::string& p) {
    // With "tab-*" the prefix is "tab-", so "tab-7" and "tab-" match but "tab" does not; a lone
    // "*" matches every label.
    if (!p.empty() && p.back() == '*') {
      std::string_view prefix(p.data(), p.size() - 1);
      return label.substr(0, prefix.size()) == prefix;
    }
    return label == p;
  });
}

bool PermissionTable::allows(std::string_view label, std::string_view command) const {
  return window_matches(label) && std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace kv::platform
