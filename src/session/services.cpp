/*
 * Fills the process-wide service record from the global session objects, and turns results into
 * command answers.
 */
#include "session/services.hpp"

#include "core/runtime.hpp"

namespace kv::session {

std::int64_t unix_time_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

core::Answer answer_of(const Result<json::Json>& result) {
  return result ? core::Answer::success(*result) : core::Answer::error(result.error());
}

const SessionServices& process_services() {
  // Built once, on the first call, even when several threads arrive together; later calls return
  // the same record, so callers share its gate, contexts and registry.
  static const SessionServices services = [] {
    SessionServices s;
    s.gate = &session_state();
    s.contexts = &account_context_cache();
    s.registry = &session_registry();
    s.resources = [] { return resource_folder(); };
    s.unix_ms = unix_time_ms;
    s.blocking = [](const SessionServices::Body& body) { return core::Runtime::get().blocking(body); };
    return s;
  }();
  return services;
}

}  // namespace kv::session
