#pragma once
// Pauses and limits of an account switch and a terminal restart.
#include <chrono>

namespace kv::session {

struct SwitchTiming {
  std::chrono::milliseconds probe_pause{1500};    // before the second and third probe
  std::chrono::milliseconds probe_budget{30000};  // a probe starts only if it can end within this
  std::chrono::milliseconds close_poll{1000};     // between counts after the close request
  std::chrono::milliseconds close_limit{30000};   // the terminal's processes must be gone by then
  std::chrono::milliseconds start_pause{2000};    // after the terminal was started
};

// What switches and restarts use. Only the command harness changes it (to shorten the waits in
// tests), before the first call.
SwitchTiming switch_timing();
void set_switch_timing(const SwitchTiming& timing);

}  // namespace kv::session
