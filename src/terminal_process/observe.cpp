/*
 * Works from path to process state in steps, each giving up with nothing when in doubt: name
 * check, path resolution, process search, creation time. Stopped is reported only after a search
 * that succeeded and found no process.
 */
#include "terminal_process/observe.hpp"

#include "session/terminal_processes.hpp"

#include <filesystem>

namespace kv::terminal_process {

namespace fs = std::filesystem;

std::optional<TerminalProcessStatus> observe_terminal_process(const std::string& terminal_path,
                                                              platform::ProcessSource& source) {
  fs::path given(terminal_path);
  if (!given.is_absolute() || !session::is_terminal64_name(given.filename().native())) return std::nullopt;
  auto image = platform::canonical_path(terminal_path);
  // The name is checked again because the resolved path may end at a differently named file.
  if (!image || !session::is_terminal64_name(image->filename().native())) return std::nullopt;
  // Two are enough to know that this path cannot name one instance.
  auto found = session::find_terminal_processes(source, *image, session::UnreadableImage::fail, 2);
  if (!found || found->size() > 1) return std::nullopt;
  if (found->empty()) return TerminalProcessStatus{};
  auto created = source.creation_time(found->front());
  if (!created) return std::nullopt;
  return TerminalProcessStatus{true, found->front(), *created};
}

json::Json status_json(const TerminalProcessStatus& status) {
  if (!status.running) return {{"status", "stopped"}};
  // Written as text because this count exceeds 2^53, beyond which JSON readers using doubles lose
  // digits.
  return {{"status", "running"},
          {"pid", static_cast<std::uint32_t>(status.pid)},
          {"created", std::to_string(status.created)}};
}

}  // namespace kv::terminal_process
