#pragma once
// One running instance per user session: a non-blocking flock on a lock file held for the whole
// life of the first process, and a SOCK_SEQPACKET socket beside it on which a later launch asks
// the running instance to bring its main window forward.
#include "platform/shell.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kv::protocol {

inline constexpr const char* kProtocolName = "Kestrelvane.Dashboard.Production.Protocol";
inline constexpr const char* kMutexFailed = "single_instance_mutex_failed";

// Where the lock file and the socket live.
struct InstancePaths {
  std::filesystem::path lock;
  std::filesystem::path socket;
  static InstancePaths in(const std::filesystem::path& dir);
};

// The waits of the hand-off (tests shorten them).
struct HandoffTimings {
  std::chrono::milliseconds connect{2000};  // a later launch tries to reach the socket this long
  std::chrono::milliseconds receipt{2000};  // and then waits this long for "received"
  std::chrono::milliseconds linger{2000};   // the server waits this long for the client to go
};

// What this launch would ask of a running instance: focus without arguments, nothing otherwise.
enum class LaunchRequest { Focus, Invalid };
// `args` are the arguments after the program's path.
LaunchRequest launch_request(const std::vector<std::string>& args);

// The held lock; dropping it releases the lock.
class InstanceLock {
 public:
  InstanceLock() = default;
  explicit InstanceLock(int fd) : fd_(fd) {}
  InstanceLock(InstanceLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  InstanceLock& operator=(InstanceLock&& o) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct PrimaryInstance {
  LaunchRequest launch = LaunchRequest::Invalid;
  InstanceLock mutex;
  InstancePaths paths;
};
struct OtherInstance {};
struct MutexFailed {
  std::string error = kMutexFailed;
  std::string detail;  // why, for tests and debugging
};
using AcquireResult = std::variant<PrimaryInstance, OtherInstance, MutexFailed>;

// Takes the lock in the runtime folder. When another instance holds it, a launch without
// arguments first hands off focus (blocking up to about 4 seconds) and writes whether the
// receipt was confirmed to standard error.
AcquireResult acquire_single_instance(const std::vector<std::string>& args);
AcquireResult acquire_single_instance(const std::vector<std::string>& args, const InstancePaths& paths,
                                      const HandoffTimings& timings = {});

// A later launch's side of the hand-off: sends "focus" and waits for "received". True when the
// receipt came. Writes nothing.
bool send_focus_request(const InstancePaths& paths, const HandoffTimings& timings);

// Starts the thread "kestrelvane-protocol" that serves the socket for the rest of the process
// and posts each focus request to the main thread. If the thread cannot start, the lock stays
// held anyway and start-up goes on without a hand-off server.
void start_protocol_listener(PrimaryInstance primary, std::shared_ptr<platform::Shell> shell,
                             HandoffTimings timings = {});

// Main thread: brings the main window forward (unless the application is exiting) and writes
// one diagnostic line.
void dispatch_protocol_request(platform::Shell& shell, LaunchRequest request);
// Posts `dispatch_protocol_request` to the main thread.
void schedule_protocol_dispatch(const std::shared_ptr<platform::Shell>& shell, LaunchRequest request);

}  // namespace kv::protocol
