/*
 * Moves a terminal to another account, either in place or by closing and starting it again, and
 * reports what a running terminal holds. Both switching commands check their arguments, take the
 * session gate, stop the read connector and note the earlier login, then end in the same sequence
 * of switch run, probe and classification. The restart puts the closing and starting of processes
 * in between and may refuse while items are open. The inspection enters the gate as a reader and
 * closes nothing.
 */
#include "session/account_switch.hpp"

#include "session/account_reads.hpp"
#include "session/fields.hpp"
#include "session/json_values.hpp"
#include "session/launch.hpp"
#include "session/switch_steps.hpp"
#include "session/terminal_inspection.hpp"
#include "session/terminal_processes.hpp"
#include "session/trace.hpp"

#include <array>
#include <thread>

namespace kv::session {

using json::Json;

namespace {

using Clock = std::chrono::steady_clock;

// The checks both commands make before they touch the gate.
Status check_switch_args(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                         const std::string& server) {
  if (auto sentence = validate_terminal_path(terminal_path)) return Error{*sentence};
  if (login < 1 || login > kMaxSafeInteger || !is_text_field(server)) return Error{"account_data_invalid"};
  // This is only an early answer: another switch can begin before the blocking job runs, so
  // begin_switch inside the job decides.
  if (s.gate->is_switching()) return Error{"switch_in_progress"};
  return {};
}

// Holds the gate from a successful begin_switch to the end of the scope.
class SwitchHold {
 public:
  // Does not call begin_switch itself. Create it only after that call succeeded, or the destructor
  // would end a switch that someone else holds.
  explicit SwitchHold(SessionGate& gate) : gate_(gate) {}
  ~SwitchHold() { gate_.end_switch(); }
  // A copy would call end_switch a second time for one begin_switch.
  SwitchHold(const SwitchHold&) = delete;
  SwitchHold& operator=(const SwitchHold&) = delete;

 private:
  SessionGate& gate_;
};

// The switch run, the probes and the outcome rules, then the new context.
Result<Json> switch_and_confirm(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server, std::optional<std::uint64_t> previous_login,
                                const char* confirmed_trace) {
  Result<Json> switched = switch_account_process(s, terminal_path, login, server);
  mt5_trace(std::string(switched ? "switch process: ok" : "switch process: " + switched.error()));
  // Stays true when the run failed. The probe is made even then, and the classification weighs
  // both results together.
  bool flag = true;
  if (switched) flag = member_or_null(*switched, "switched").get<bool>();
  ProbeOutcome probe = probe_after_switch(s, terminal_path, login, server, flag);
  Result<Json> accepted = classify_switch_outcome(switched, probe, login, server, previous_login);
  if (!accepted) return accepted;
  auto answer = with_account_context(s, std::move(*accepted));
  // Traced only once the context has been added too, so an accepted switch with a failed context
  // leaves no such line.
  if (answer) mt5_trace(confirmed_trace);
  return answer;
}

// Inspection failures after which the switch could not run either.
bool script_cannot_run(const std::string& code) {
  // With one of these codes the restart stops before any process is closed. Any other inspection
  // failure lets it go on with unknown counts, which then needs `acknowledged`.
  static constexpr std::array<std::string_view, 6> kCodes = {"mt5_package_missing",        "missing_python_interpreter",
                                                             "invalid_python_interpreter", "script_resource_missing",
                                                             "connector_start_failed",     "terminal_path_invalid"};
  for (auto c : kCodes)
    if (c == code) return true;
  return false;
}

}  // namespace

Result<Json> switch_account(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                            const std::string& server) {
  if (Status checked = check_switch_args(s, terminal_path, login, server); !checked) return Error{checked.error()};
  return s.blocking([&]() -> Result<Json> {
    if (Status begun = s.gate->begin_switch(); !begun) return Error{begun.error()};
    // From here on each return, early or not, reopens the gate.
    SwitchHold hold(*s.gate);
    s.registry->stop_read_connector(terminal_path);
    mt5_trace("switch: no read process running");
    // Taken before the cache is cleared, so that the classification can still be given the earlier
    // login.
    std::optional<std::uint64_t> previous = s.contexts->cached_context_login();
    if (Status cleared = s.contexts->clear_account_context_cache(); !cleared) return Error{cleared.error()};
    return switch_and_confirm(s, terminal_path, login, server, previous, "switch: confirmed");
  });
}

Result<Json> restart_and_switch(const SessionServices& s, const std::string& terminal_path, std::uint64_t login,
                                const std::string& server, bool acknowledged, platform::ProcessSource& processes) {
  if (Status checked = check_switch_args(s, terminal_path, login, server); !checked) return Error{checked.error()};
  return s.blocking([&]() -> Result<Json> {
    const SwitchTiming timing = switch_timing();
    if (Status begun = s.gate->begin_switch(); !begun) return Error{begun.error()};
    SwitchHold hold(*s.gate);
    s.registry->stop_read_connector(terminal_path);
    mt5_trace("restart: no read process running");
    std::optional<std::uint64_t> previous = s.contexts->cached_context_login();

    auto running = count_terminal_processes(terminal_path, processes);
    if (!running) return Error{running.error()};
    // Stays automatic when nothing runs or when the inspection failed in a way that does not stop
    // the restart.
    PortableMode mode = PortableMode::automatic;
    if (*running > 0) {
      auto inspection = inspect_terminal(s, terminal_path);
      if (!inspection && script_cannot_run(inspection.error())) return Error{inspection.error()};
      if (inspection) {
        mode = inspection->portable ? PortableMode::always : PortableMode::never;
        // A login read from the running terminal replaces the cached one; without it the cached
        // one stays.
        if (inspection->login) previous = inspection->login;
      }
      // Both counts must be 0 in a successful inspection: 0 positions and 1 order still needs
      // `acknowledged`, and so does a failed inspection.
      bool nothing_open = inspection && inspection->positions == 0u && inspection->orders == 0u;
      if (!acknowledged && !nothing_open) return Error{"restart_open_items"};

      mt5_trace("restart: closing " + std::to_string(*running) + " terminal process(es)");
      // Done before the closing, so a failure here leaves the terminal running.
      if (Status cleared = s.contexts->clear_account_context_cache(); !cleared) return Error{cleared.error()};
      if (Status closed = close_terminal_processes(terminal_path, processes); !closed) return Error{closed.error()};
      const auto closed_at = Clock::now();
      // Each round sleeps, counts and only then looks at the limit, so a terminal found gone late
      // still counts as closed. The wait can therefore pass close_limit by about one poll and the
      // time of one count.
      for (;;) {
        std::this_thread::sleep_for(timing.close_poll);
        auto left = count_terminal_processes(terminal_path, processes);
        if (!left) return Error{left.error()};
        if (*left == 0) break;
        if (Clock::now() - closed_at >= timing.close_limit) return Error{"terminal_close_timeout"};
      }
    }
    // The mode found by the inspection is used again, so a portable terminal comes back as
    // portable.
    if (Status started = start_terminal(terminal_path, mode, *s.contexts); !started) return Error{started.error()};
    std::this_thread::sleep_for(timing.start_pause);
    return switch_and_confirm(s, terminal_path, login, server, previous, "restart: confirmed");
  });
}

Result<Json> inspect_running_terminal(const SessionServices& s, const std::string& terminal_path,
                                      platform::ProcessSource& processes) {
  if (auto sentence = validate_terminal_path(terminal_path)) return Error{*sentence};
  // Lives in the outer function, so it outlasts the blocking job below.
  auto admission = ReaderAdmission::admit(*s.gate);
  if (!admission) return Error{admission.error()};
  return s.blocking([&]() -> Result<Json> {
    auto running = count_terminal_processes(terminal_path, processes);
    if (!running) return Error{running.error()};
    // A terminal that does not run is an answer and not an error, and the inspect script is not
    // started for it.
    if (*running == 0) return inspect_result(terminal_path, std::nullopt);
    auto inspection = inspect_terminal(s, terminal_path);
    if (!inspection) return Error{inspection.error()};
    return inspect_result(terminal_path, *inspection);
  });
}

}  // namespace kv::session
