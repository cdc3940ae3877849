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

// Stands for a key a reply leaves out.
inline const kv::json::Json kMissing = kv::json::Json(kv::json::Json::value_t::discarded);

// `reply` with `key` set to `value`, or without `key` when the value is kMissing.
inline kv::json::Json edited(kv::json::Json reply, const char* key, kv::json::Json value) {
  if (value.is_discarded()) {
    reply.erase(key);
  } else {
    reply[key] = std::move(value);
  }
  return reply;
}

}  // namespace kvtest
