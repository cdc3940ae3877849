/*
 * Finds the processes of one terminal executable, counts them or asks them to close, and starts
 * the terminal again. Counting and closing both resolve the terminal path first and share one scan
 * that matches by name and then by executable path. Closing only sends requests, so a caller has
 * to count again to learn whether the processes have ended.
 */
#include "session/terminal_processes.hpp"

#include "core/text.hpp"
#include "session/trace.hpp"

#include <sys/stat.h>

namespace kv::session {

namespace fs = std::filesystem;

bool is_terminal64_name(std::string_view name) {
  return name.size() == 14 && text::equals_ascii_ci(name, "terminal64.exe");
}

std::optional<std::vector<pid_t>> find_terminal_processes(platform::ProcessSource& source, const fs::path& image,
                                                          UnreadableImage unreadable, std::size_t limit) {
  auto entries = source.list();
  if (!entries) return std::nullopt;
  std::vector<pid_t> found;
  for (const auto& entry : *entries) {
    // Tested before each entry is examined, so a limit of 0 gives an empty list, not a failed
    // scan.
    if (found.size() >= limit) break;
    // The cheap name test comes first, so executable paths are looked up only for likely
    // processes.
    if (entry.ended || !is_terminal64_name(entry.name)) continue;
    auto path = source.image_path(entry.pid);
    if (!path.path) {
      // Another user's process cannot be read on a shared machine; one that ended meanwhile is
      // not running.
      if (unreadable == UnreadableImage::skip || path.failure != platform::ImageFailure::failed) continue;
      return std::nullopt;
    }
    // The name alone is not enough: a second terminal installed in another folder has the same
    // name but must not be counted or closed.
    if (*path.path == image) found.push_back(entry.pid);
  }
  return found;
}

namespace {

// The scan compares whole paths, so a path that goes through a link has to be resolved first or it
// would match no process.
Result<fs::path> terminal_image(const std::string& terminal_path) {
  auto image = platform::canonical_path(terminal_path);
  if (!image) return Error{"terminal_control_failed"};
  return *image;
}

}  // namespace

Result<std::uint64_t> count_terminal_processes(const std::string& terminal_path, platform::ProcessSource& source) {
  auto image = terminal_image(terminal_path);
  if (!image) return Error{image.error()};
  auto found = find_terminal_processes(source, *image, UnreadableImage::skip);
  if (!found) return Error{"terminal_control_failed"};
  return static_cast<std::uint64_t>(found->size());
}

Status close_terminal_processes(const std::string& terminal_path, platform::ProcessSource& source) {
  auto image = terminal_image(terminal_path);
  if (!image) return Error{image.error()};
  auto found = find_terminal_processes(source, *image, UnreadableImage::skip);
  if (!found) return Error{"terminal_control_failed"};
  // A process that refuses the request is left running; the caller waits for them to end.
  for (pid_t pid : *found) (void)source.request_close(pid, *image);
  return {};
}

bool has_portable_bases(const fs::path& folder) {
  // lstat does not follow links, so a link to a folder is seen as a link and fails the folder
  // test.
  struct stat st {};
  return ::lstat((folder / "bases").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status start_terminal(const std::string& terminal_path, PortableMode mode, AccountContextCache& contexts) {
  // Clearing comes first, and if it fails nothing is started, so a new terminal does not run
  // beside the old stored context.
  if (Status cleared = contexts.clear_account_context_cache(); !cleared) return cleared;
  fs::path folder = fs::path(terminal_path).parent_path();
  // A bare "terminal64.exe" has no parent folder, and the folder is needed both for the `bases`
  // test and for the start.
  if (folder.empty()) return Error{"terminal_path_invalid"};
  bool portable = mode == PortableMode::always || (mode == PortableMode::automatic && has_portable_bases(folder));
  std::vector<std::string> args;
  if (portable) args.emplace_back("/portable");
  auto pid = platform::start_detached(terminal_path, args, folder);
  if (!pid) return Error{"terminal_start_failed"};
  mt5_trace("restart: terminal started pid=" + std::to_string(*pid));
  return {};
}

}  // namespace kv::session
