#pragma once
// The system's processes as /proc shows them: which run, from which executable, since when; a
// polite close request; and starting a program that the host does not own.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

// One process (a thread-group leader) of the system.
struct ProcessEntry {
  pid_t pid = 0;
  std::string name;    // the executable's file name as the kernel keeps it (at most 15 bytes)
  bool ended = false;  // a zombie: it has ended and waits to be reaped
};

// Why an executable's path could not be told.
enum class ImageFailure {
  other_user,  // the process belongs to another user, whose processes this one cannot read
  gone,        // the process ended meanwhile (or has no executable, as kernel threads)
  failed,      // anything else: the path cannot be read or does not resolve
};

struct ImagePath {
  // Canonical: absolute, links resolved. An executable that was removed or replaced while the
  // process runs gives the path it was started from (its folder resolved).
  std::optional<std::filesystem::path> path;
  ImageFailure failure = ImageFailure::failed;
};

// The view of the processes the callers work on; tests substitute their own.
class ProcessSource {
 public:
  virtual ~ProcessSource() = default;
  // Every process of the system; nothing when the list cannot be read.
  virtual std::optional<std::vector<ProcessEntry>> list() = 0;
  // The canonical path of the process's executable.
  virtual ImagePath image_path(pid_t pid) = 0;
  // When the process was created, in 100-nanosecond intervals since 1601-01-01 UTC.
  virtual std::optional<std::uint64_t> creation_time(pid_t pid) = 0;
  // Asks the process to end (SIGTERM, as a user closing its window would), but only while it
  // still runs from `image`: a process id reused meanwhile is left alone. False when the
  // request could not be sent.
  virtual bool request_close(pid_t pid, const std::filesystem::path& image) = 0;
};

// The real processes, from /proc.
ProcessSource& system_processes();

// The path with links resolved and in the file system's own spelling; nothing when it does not
// name an existing file.
std::optional<std::filesystem::path> canonical_path(const std::string& path);

// Starts `program` with `args` (argv[1..]) in the folder `cwd`, its standard streams connected
// to /dev/null, in a session of its own and reparented away from this process: nothing waits
// for it and it outlives the program. Every other descriptor stays closed in it. Returns its
// process id, or nothing when it could not be started (the program could not be executed).
std::optional<pid_t> start_detached(const std::string& program, const std::vector<std::string>& args,
                                    const std::filesystem::path& cwd);

}  // namespace kv::platform
