#pragma once
// Which process instance, if any, runs from one terminal64.exe.
#include "core/json.hpp"
#include "platform/processes.hpp"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kv::terminal_process {

struct TerminalProcessStatus {
  bool running = false;
  pid_t pid = 0;
  std::uint64_t created = 0;  // 100-nanosecond intervals since 1601-01-01 UTC
};

// Nothing when the state cannot be told: a relative path, another file name, a path that does
// not resolve, a process list that cannot be read, a terminal64.exe process of this user whose
// executable cannot be read, or two processes running from the same executable.
std::optional<TerminalProcessStatus> observe_terminal_process(
    const std::string& terminal_path, platform::ProcessSource& source = platform::system_processes());

// {"status":"stopped"} or {"created":"<digits>","pid":N,"status":"running"}.
json::Json status_json(const TerminalProcessStatus& status);

}  // namespace kv::terminal_process
