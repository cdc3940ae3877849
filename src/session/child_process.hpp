#pragma once
// A connector child process: started with posix_spawn in a process group of its own, its chosen
// standard streams piped (every other descriptor of the host stays closed in the child), polled,
// killed with everything it started, and reaped.
#include "session/launch.hpp"
#include "session/result.hpp"

#include <sys/types.h>

#include <optional>

namespace kv::session {

// An owned file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

struct ChildStreams {
  bool pipe_stdin = false;  // otherwise the program's own standard input
  bool pipe_stdout = true;
  bool pipe_stderr = true;
};

class ChildProcess {
 public:
  // "connector_start_failed" when the process cannot be started.
  static Result<ChildProcess> spawn(const ConnectorCommand& command, const ChildStreams& streams);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child that was never reaped is killed and reaped here, so an abandoned run leaves nothing.
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // The pipe ends (each can be taken once).
  UniqueFd take_stdin() { return std::move(stdin_); }
  UniqueFd take_stdout() { return std::move(stdout_); }
  UniqueFd take_stderr() { return std::move(stderr_); }

  enum class State { running, ended, failed };
  // Without blocking: whether the child has ended (its exit code is then `exit_code()`).
  State poll();
  // Kills the child's whole process group; failures are ignored.
  void kill();
  // Waits for the child to end; failures are ignored.
  void wait();
  bool ended() const { return reaped_; }
  // The exit code; a child ended by a signal reports 128 + the signal number.
  int exit_code() const { return exit_code_; }

 private:
  ChildProcess() = default;
  void record(int status);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int exit_code_ = 0;
  UniqueFd stdin_, stdout_, stderr_;
};

}  // namespace kv::session
