#include "session/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace kv::session {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

struct Pipe {
  UniqueFd read, write;
};

std::optional<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// A posix_spawn attribute object, destroyed with its scope.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
 public:
  SpawnObject() { ok_ = Init(&value_) == 0; }
  ~SpawnObject() {
    if (ok_) Destroy(&value_);
  }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  bool ok() const { return ok_; }
  T* get() { return &value_; }

 private:
  T value_;
  bool ok_ = false;
};

using FileActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const ConnectorCommand& command, const ChildStreams& streams) {
  const Error start_failed{"connector_start_failed"};
  std::optional<Pipe> in, out, err;
  if (streams.pipe_stdin && !(in = make_pipe())) return start_failed;
  if (streams.pipe_stdout && !(out = make_pipe())) return start_failed;
  if (streams.pipe_stderr && !(err = make_pipe())) return start_failed;

  FileActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return start_failed;
  if ((in && posix_spawn_file_actions_adddup2(actions.get(), in->read.get(), 0) != 0) ||
      (out && posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), 1) != 0) ||
      (err && posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), 2) != 0) ||
      posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
    return start_failed;
  }

  // Its own process group, so a kill reaches everything it started; signals as a fresh process
  // has them, whatever this thread blocks or the host ignores.
  sigset_t no_signals, all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  sigdelset(&all_signals, SIGKILL);
  sigdelset(&all_signals, SIGSTOP);
  if (posix_spawnattr_setflags(attributes.get(),
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
      posix_spawnattr_setpgroup(attributes.get(), 0) != 0 ||
      posix_spawnattr_setsigmask(attributes.get(), &no_signals) != 0 ||
      posix_spawnattr_setsigdefault(attributes.get(), &all_signals) != 0) {
    return start_failed;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = command.program.find('/') == std::string::npos
               ? posix_spawnp(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(), environ)
               : posix_spawn(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (rc != 0) return start_failed;

  ChildProcess child;
  child.pid_ = pid;
  if (in) child.stdin_ = std::move(in->write);
  if (out) child.stdout_ = std::move(out->read);
  if (err) child.stderr_ = std::move(err->read);
  return child;  // the child's ends close with the pipes here
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      reaped_(other.reaped_),
      exit_code_(other.exit_code_),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {
  other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill();
    wait();
  }
}

void ChildProcess::record(int status) {
  reaped_ = true;
  if (WIFEXITED(status)) {
    exit_code_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_code_ = 128 + WTERMSIG(status);
  } else {
    exit_code_ = -1;
  }
}

ChildProcess::State ChildProcess::poll() {
  if (reaped_) return State::ended;
  if (pid_ <= 0) return State::failed;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      record(status);
      return State::ended;
    }
    if (r == 0) return State::running;
    if (errno != EINTR) return State::failed;
  }
}

void ChildProcess::kill() {
  // Only the group: the child leads it from its start, and while any member (a zombie included)
  // is left its id is never handed out again. The bare id may already belong to another process
  // once someone else reaped the child.
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

void ChildProcess::wait() {
  if (pid_ <= 0 || reaped_) return;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, 0);
    if (r == pid_) {
      record(status);
      return;
    }
    if (r < 0 && errno != EINTR) {
      // Nothing left to wait for (someone else reaped it): do not try again.
      reaped_ = true;
      exit_code_ = -1;
      return;
    }
  }
}

}  // namespace kv::session
