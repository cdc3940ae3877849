/*
 * Turns a connector's identity object into the current account context and later decides whether a
 * context sent back still matches it. Building checks the identity, copies its identity keys,
 * chooses a session id and replaces the stored context and its time under one lock. Checking
 * compares against that stored pair under the same lock. The free functions at the end forward to
 * one process-wide cache, so a context built for another account makes the earlier one stale.
 */
#include "session/account_context.hpp"

#include "session/json_values.hpp"

#include <atomic>
#include <memory>

namespace kv::session {
namespace {

using json::Json;

// The demo flag has to agree with accountEnvironment: "Demo" needs true, while "Real" and
// "Unknown" both need false.
bool valid_identity(const Json& identity) {
  if (!identity.is_object()) return false;
  const Json* env = member(identity, "accountEnvironment");
  if (!env || !env->is_string()) return false;
  const auto& e = env->get_ref<const std::string&>();
  if (e != "Demo" && e != "Real" && e != "Unknown") return false;
  auto login = json_unsigned(member(identity, "login"));
  if (!login || *login < 1 || *login > kMaxSafeInteger) return false;
  const Json* demo = member(identity, "demo");
  if (!demo || !demo->is_boolean() || demo->get<bool>() != (e == "Demo")) return false;
  const Json* status = member(identity, "connectionStatus");
  if (!status || !status->is_string() || status->get_ref<const std::string&>() != "connected") return false;
  for (const char* key : {"terminalPath", "server", "company", "currency"}) {
    if (!is_plain_text(member(identity, key), std::string::npos, false)) return false;
  }
  return true;
}

}  // namespace

std::string next_session_id() {
  // The counter keeps ids apart within the process when two are made in the same millisecond or
  // the system clock is set back.
  static std::atomic<std::uint64_t> counter{1};
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, so the id does not start with a minus sign.
  long long ms = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return std::to_string(ms) + "-" + std::to_string(counter.fetch_add(1));
}

Result<Json> project_account_context(const Json& value) {
  if (!value.is_object()) return Error{"account_context_invalid"};
  Json projection = Json::object();
  for (const char* key : kIdentityKeys) {
    const Json* v = member(value, key);
    if (!v) return Error{"account_context_invalid"};
    projection[key] = *v;
  }
  return projection;
}

AccountContextCache::AccountContextCache(std::chrono::milliseconds freshness, Clock now)
    : freshness_(freshness), clock_(std::move(now)) {}

std::chrono::steady_clock::time_point AccountContextCache::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

Result<AccountContext> AccountContextCache::build_account_context(const Json& identity) {
  if (!valid_identity(identity)) return Error{"account_identity_invalid"};
  // The result is dereferenced unchecked because valid_identity has just examined the same eight
  // keys. A key added to kIdentityKeys needs a rule there too.
  Json context = *project_account_context(identity);
  auto guard = stored_.lock();
  if (!guard) return Error{"session_lock_failed"};
  Stored& s = **guard;
  bool same = false;
  if (s.context) {
    same = member(*s.context, "sessionId") && (*s.context)["sessionId"].is_string();
    for (const char* key : kIdentityKeys) {
      const Json* old = member(*s.context, key);
      same = same && old && json::strict_equal(*old, context[key]);
    }
  }
  // Keeping the id for an unchanged identity leaves contexts already handed out equal to the
  // stored one, and the new time below extends their life as well.
  context["sessionId"] = same ? (*s.context)["sessionId"] : Json(next_session_id());
  s.context = context;
  s.at = now();
  return context;
}

// The whole value is compared, sessionId included, so the same account under an earlier id is
// stale. A successful check does not renew the time: with the default limit an age of 299999 ms
// passes and 300000 ms fails.
Status AccountContextCache::check_account_context(const Json& value) {
  auto guard = stored_.lock();
  if (!guard) return Error{"session_lock_failed"};
  const Stored& s = **guard;
  if (!s.context || !json::strict_equal(*s.context, value)) return Error{"account_context_stale"};
  // A stored moment later than now (clock order reversed) counts as fresh.
  if (now() - s.at >= freshness_) return Error{"account_context_stale"};
  return {};
}

// Freshness is not considered, so an expired context still gives its login. A failed lock looks
// the same as no context.
std::optional<std::uint64_t> AccountContextCache::cached_context_login() {
  auto guard = stored_.lock();
  if (!guard || !(*guard)->context) return std::nullopt;
  return json_unsigned(member(*(*guard)->context, "login"));
}

// With nothing left to compare, the next build takes a new session id even for the same account.
Status AccountContextCache::clear_account_context_cache() {
  auto guard = stored_.lock();
  if (!guard) return Error{"session_lock_failed"};
  (*guard)->context.reset();
  return {};
}

void AccountContextCache::fail_lock() {
  stored_.lock_ignoring_failure().mark_failed();
}

AccountContextCache& account_context_cache() {
  // Never destroyed: blocking-pool threads may still check contexts while the process ends.
  static AccountContextCache* cache = std::make_unique<AccountContextCache>().release();
  return *cache;
}

Result<AccountContext> build_account_context(const Json& identity) {
  return account_context_cache().build_account_context(identity);
}
Status check_account_context(const Json& value) {
  return account_context_cache().check_account_context(value);
}
std::optional<std::uint64_t> cached_context_login() {
  return account_context_cache().cached_context_login();
}
Status clear_account_context_cache() {
  return account_context_cache().clear_account_context_cache();
}

}  // namespace kv::session
