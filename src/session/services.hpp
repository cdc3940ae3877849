#pragma once
// The process-wide records the session commands work with, gathered in one place so that a test
// can run a command against a gate, a context store, read sessions and a resource folder of its
// own. Commands use `process_services()`.
#include "core/answer.hpp"
#include "core/json.hpp"
#include "session/account_context.hpp"
#include "session/gate.hpp"
#include "session/read_connector.hpp"
#include "session/result.hpp"
#include "session/runner.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kv::session {

struct SessionServices {
  using Body = std::function<Result<json::Json>()>;

  SessionGate* gate = nullptr;
  AccountContextCache* contexts = nullptr;
  SessionRegistry* registry = nullptr;
  // Where the scripts and the interpreter of the one-shot runs are looked for.
  std::function<std::optional<std::filesystem::path>()> resources;
  // The time limit of the discovery, stored-account and session-read runs.
  std::chrono::milliseconds run_timeout = kConnectorRunTimeout;
  // The system clock in Unix milliseconds (0 before 1970).
  std::function<std::int64_t()> unix_ms;
  // Runs a command's blocking body and waits for it: the runtime's blocking pool.
  std::function<Result<json::Json>(const Body&)> blocking;
};

// SESSION_STATE, ACCOUNT_CONTEXT_CACHE, SESSION_REGISTRY, the program's resource folder and the
// runtime's blocking pool.
const SessionServices& process_services();

// A command's answer: the value, or the error code (or sentence) as the failure value.
core::Answer answer_of(const Result<json::Json>& result);

// The system clock in whole Unix milliseconds, 0 before 1970.
std::int64_t unix_time_ms();

}  // namespace kv::session
