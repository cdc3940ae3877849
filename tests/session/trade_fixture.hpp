#pragma once
// What the order command tests share: a signed-in account context and the page's identity
// arguments bound to it.
#include "core/json.hpp"

#include <cstdint>
#include <string>

namespace kvtest {

inline kv::json::Json trade_context(const std::string& terminal_path = "/mt5/terminal64.exe", std::uint64_t login = 5) {
  return kv::json::Json{{"terminalPath", terminal_path},
                        {"login", login},
                        {"server", "Demo"},
                        {"company", "Broker"},
                        {"currency", "USD"},
                        {"accountEnvironment", "Demo"},
                        {"connectionStatus", "connected"},
                        {"demo", true},
                        {"sessionId", "1-1"}};
}

// Any order command's arguments with terminalPath, login and server taken from `context`.
template <class A>
A trade_identity(const kv::json::Json& context) {
  A a;
  a.context = context;
  a.terminal_path = context["terminalPath"].get<std::string>();
  a.login = context["login"].get<std::uint64_t>();
  a.server = context["server"].get<std::string>();
  return a;
}

}  // namespace kvtest
