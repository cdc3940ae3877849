#include "session/trace.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace kv::session {
namespace {

template <class Unit>
long long unix_time() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return std::chrono::duration_cast<Unit>(since).count();
}

// One write for the whole line, so lines of different threads never interleave. A reader that
// has gone must not end the program: SIGPIPE is held back on this thread for the write and taken
// if the write raised it.
void write_all(int fd, const std::string& line) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool broken = false;
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    broken = n < 0 && errno == EPIPE;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (broken && !sigismember(&previous, SIGPIPE)) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void mt5_trace(std::string_view message) {
  if (!std::getenv("KESTRELVANE_TRACE")) return;
  std::string line = "[mt5 " + std::to_string(unix_time<std::chrono::milliseconds>()) + "] ";
  line.append(message);
  line.push_back('\n');
  write_all(STDERR_FILENO, line);
}

void trade_timing_log(std::string_view lane, std::string_view event) {
  const char* path = std::getenv("MT5_TRADE_TIMING_LOG");
  if (!path) return;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line(lane);
  line.push_back(' ');
  line.append(event);
  line += " " + std::to_string(::getpid()) + " " + std::to_string(unix_time<std::chrono::nanoseconds>()) + "\n";
  write_all(fd, line);
  ::close(fd);
}

}  // namespace kv::session
