#pragma once
// Helpers of the answer-check tables: a reply with one field changed, the code a check gave, and
// the account context the tables are written for.
#include "core/json.hpp"

#include <optional>
#include <string>

namespace kvtest {

// `value` with the member at the JSON pointer `path` set, or removed when `v` is nothing.
inline kv::json::Json with(kv::json::Json value, const char* path, const std::optional<kv::json::Json>& v) {
  kv::json::Json::json_pointer ptr(path);
  if (v) {
    value[ptr] = *v;
  } else {
    value[ptr.parent_pointer()].erase(ptr.back());
  }
  return value;
}

// "ok", or the error code of a Result or Status.
template <class R>
std::string code(const R& r) {
  return r ? "ok" : r.error();
}

inline kv::json::Json table_context() {
  return kv::json::Json::parse(R"({"terminalPath":"/mt5/terminal64.exe","login":123,"server":"Broker-Demo",
    "company":"Broker Ltd","currency":"USD","accountEnvironment":"Demo","connectionStatus":"connected",
    "demo":true,"sessionId":"1767225600000-1"})");
}

}  // namespace kvtest
