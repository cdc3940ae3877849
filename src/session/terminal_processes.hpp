#pragma once
// The running processes of one terminal64.exe: finding, counting and closing them, and starting
// the terminal again. The terminal path only ever travels as data: no shell or script is run.
#include "platform/processes.hpp"
#include "session/account_context.hpp"
#include "session/result.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::session {

// Exactly 14 bytes, "terminal64.exe" with ASCII case ignored.
bool is_terminal64_name(std::string_view name);

// What a scan does with a process named terminal64.exe whose executable cannot be read.
enum class UnreadableImage {
  fail,  // the scan cannot tell: it ends with nothing
  skip,  // the process does not count
};

// The processes running from `image` (a canonical path), in the order the system lists them.
// Ended processes never count, and neither do those of other users, which cannot be read. A
// scan that cannot tell gives nothing: the list cannot be read, or, with `fail`, a process
// named terminal64.exe whose executable does not resolve. With `limit`, the scan stops once it
// has found that many.
std::optional<std::vector<pid_t>> find_terminal_processes(platform::ProcessSource& source,
                                                          const std::filesystem::path& image,
                                                          UnreadableImage unreadable, std::size_t limit = SIZE_MAX);

// How many processes run from the terminal path; "terminal_control_failed" when that cannot be
// told (the path does not resolve, or the processes cannot be listed).
Result<std::uint64_t> count_terminal_processes(const std::string& terminal_path,
                                               platform::ProcessSource& source = platform::system_processes());
// Asks every process of the terminal path to close, as a user closing its window would; nothing
// is killed. "terminal_control_failed" as for the count.
Status close_terminal_processes(const std::string& terminal_path,
                                platform::ProcessSource& source = platform::system_processes());

// Whether the restart starts the terminal with "/portable".
enum class PortableMode { never, always, automatic };

// Clears the stored account context, then starts the terminal in its own folder with no standard
// streams, "/portable" where the mode asks for it (automatic: when a real `bases` folder lies
// beside it), never owned by this program. "terminal_path_invalid" (no parent folder),
// "terminal_start_failed", or the context cache's error.
Status start_terminal(const std::string& terminal_path, PortableMode mode,
                      AccountContextCache& contexts = account_context_cache());

// Whether automatic mode starts the terminal of this folder portable: `bases` beside it is a
// folder, not a link (one that cannot be examined counts as absent).
bool has_portable_bases(const std::filesystem::path& folder);

}  // namespace kv::session
