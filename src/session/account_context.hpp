#pragma once
// The current account context: the identity of the account a session is connected to, with the
// session id the page sends back, stored with the moment it was stored. Reads and orders are
// accepted only with a context equal to the stored one and younger than the freshness limit.
#include "core/json.hpp"
#include "core/sticky_mutex.hpp"
#include "session/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kv::session {

inline constexpr std::chrono::milliseconds kContextFreshness{300000};

// A JSON object with exactly the keys terminalPath, login, server, company, currency,
// accountEnvironment, connectionStatus, demo (the identity keys) and sessionId.
using AccountContext = json::Json;

inline constexpr const char* kIdentityKeys[] = {
    "terminalPath", "login", "server", "company", "currency", "accountEnvironment", "connectionStatus", "demo"};

class AccountContextCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Tests pass a shorter freshness or a clock of their own.
  explicit AccountContextCache(std::chrono::milliseconds freshness = kContextFreshness, Clock now = {});

  // A new context from a connector's identity object, stored as the current one. The session id
  // is kept when the stored context has the same identity. "account_identity_invalid" or
  // "session_lock_failed".
  Result<AccountContext> build_account_context(const json::Json& identity);
  // Accepts exactly the stored context while it is fresh; else "account_context_stale" (or
  // "session_lock_failed").
  Status check_account_context(const json::Json& value);
  // The stored context's login, when there is one.
  std::optional<std::uint64_t> cached_context_login();
  Status clear_account_context_cache();

  // What a holder that ended abnormally leaves behind (tests use it).
  void fail_lock();

 private:
  struct Stored {
    std::optional<AccountContext> context;
    std::chrono::steady_clock::time_point at;
  };
  std::chrono::steady_clock::time_point now() const;

  core::StickyMutex<Stored> stored_;
  std::chrono::milliseconds freshness_;
  Clock clock_;
};

// ACCOUNT_CONTEXT_CACHE: the process-wide store.
AccountContextCache& account_context_cache();

Result<AccountContext> build_account_context(const json::Json& identity);
Status check_account_context(const json::Json& value);
std::optional<std::uint64_t> cached_context_login();
Status clear_account_context_cache();

// The eight identity keys of a value (any values), without sessionId or anything else;
// "account_context_invalid" unless it is an object holding all eight. Takes no lock.
Result<json::Json> project_account_context(const json::Json& value);

// "<unix ms>-<n>" with n from a process-wide counter starting at 1.
std::string next_session_id();

}  // namespace kv::session
