#pragma once
// The one-shot connector runner: starts a script (or any command) with standard output and error
// piped, drains both on reader threads within their caps, polls for the exit every 25 ms and
// kills the child's whole process group once the time-out has passed.
#include "session/child_process.hpp"
#include "session/launch.hpp"
#include "session/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::session {

// Time-outs and output caps of the runs.
inline constexpr std::chrono::seconds kConnectorRunTimeout{20};
inline constexpr std::chrono::seconds kSwitchRunTimeout{80};
inline constexpr std::chrono::seconds kProbeRunTimeout{15};
inline constexpr std::chrono::seconds kInspectRunTimeout{15};
inline constexpr std::chrono::seconds kTerminalControlRunTimeout{10};
inline constexpr std::size_t kTradeOutputCap = 65536;
inline constexpr std::size_t kCloseAllOutputCap = 524288;
inline constexpr std::size_t kSessionOutputCap = 4194304;
// Standard error is read to its end, at most this much of it counted, and thrown away.
inline constexpr std::size_t kStderrCap = 4194304;
inline constexpr std::chrono::milliseconds kRunnerPoll{25};
inline constexpr std::size_t kPipeChunk = 8192;

// A run that ended by itself: its exit code and everything it wrote to standard output.
struct ConnectorOutput {
  std::int32_t exit_code = 0;
  std::string output;
};

// Blocks for the whole run. Errors: "connector_start_failed", "connector_wait_failed",
// "connector_timeout", "connector_output_too_large", "connector_output_failed",
// "connector_stdout_missing", "connector_stderr_missing". A non-zero exit code is not an error.
// Callers pass whole seconds; the type takes milliseconds so tests can run short limits.
Result<ConnectorOutput> run_connector(const ConnectorCommand& command, std::chrono::milliseconds timeout,
                                      std::size_t output_cap);

// The read session's run: the same steps without trace lines; at the time-out the child is killed
// and reaped, and its two readers are left to end when its pipes close.
Result<ConnectorOutput> run_connector_untraced(const ConnectorCommand& command, std::chrono::milliseconds timeout,
                                               std::size_t output_cap);

// The name of a run in trace lines: the script's file name, with " switch" or " accounts" when
// that word follows it, else "connector".
std::string connector_label(const ConnectorCommand& command);

// Reads a pipe to its end and closes it. Past the cap the bytes are dropped (the child never
// blocks on a full pipe) and the result is "connector_output_too_large"; exactly `cap` bytes are
// accepted. A read error gives "connector_output_failed".
Result<std::string> read_stdout_to_end(UniqueFd pipe, std::size_t cap);
// The same with the fixed cap of kStderrCap, keeping nothing.
Status read_stderr_to_end(UniqueFd pipe);

}  // namespace kv::session
