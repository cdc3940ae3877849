#include "platform/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// An owned descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A small file of /proc, read whole; errno tells why when nothing comes back.
std::optional<std::string> read_proc_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string proc_path(pid_t pid, std::string_view leaf) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(leaf);
}

// The fields of /proc/PID/stat that matter here. The name sits in parentheses and may itself
// hold parentheses and spaces, so the fields after it are found from the last ")".
struct StatLine {
  std::string name;
  char state = '?';
  std::uint64_t start_ticks = 0;
};

std::optional<StatLine> parse_stat(std::string_view text) {
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  StatLine line;
  line.name = std::string(text.substr(open + 1, close - open - 1));
  std::string_view rest = text.substr(close + 1);
  // Fields from the third on: state is the first of them, starttime (the 22nd) the 20th.
  int field = 0;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
    std::size_t end = rest.find(' ', pos);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view token = rest.substr(pos, end - pos);
    if (token.empty()) break;
    if (field == 0) line.state = token[0];
    if (field == 19) {
      auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), line.start_ticks);
      if (ec != std::errc() || p != token.data() + token.size()) return std::nullopt;
      return line;
    }
    ++field;
    pos = end;
  }
  return std::nullopt;
}

std::optional<StatLine> read_stat(pid_t pid) {
  auto text = read_proc_file(proc_path(pid, "stat"));
  if (!text) return std::nullopt;
  return parse_stat(*text);
}

// Seconds since the epoch at which the system booted. Read once: the kernel derives the value
// from the wall clock, so a later clock step would otherwise move every process's creation time
// and make one running instance look like a new one.
std::optional<std::uint64_t> boot_time() {
  static const std::optional<std::uint64_t> value = []() -> std::optional<std::uint64_t> {
    auto text = read_proc_file("/proc/stat");
    if (!text) return std::nullopt;
    std::string_view all = *text;
    auto at = all.find("\nbtime ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view digits = all.substr(at + 7);
    std::uint64_t seconds = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (ec != std::errc() || p == digits.data()) return std::nullopt;
    return seconds;
  }();
  return value;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kEpochOffsetSeconds = 11644473600ULL;
constexpr std::uint64_t kIntervalsPerSecond = 10000000ULL;

std::optional<uid_t> owner_of(pid_t pid) {
  struct stat st {};
  if (::stat(proc_path(pid, "").c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::optional<std::string> read_link(const std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (buffer.size() >= (1u << 20)) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class ProcFs : public ProcessSource {
 public:
  std::optional<std::vector<ProcessEntry>> list() override {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<ProcessEntry> entries;
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir.get());
      if (!entry) {
        if (errno != 0) return std::nullopt;
        break;
      }
      std::string_view name = entry->d_name;
      pid_t pid = 0;
      auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
      if (ec != std::errc() || p != name.data() + name.size() || pid <= 0) continue;
      // A process that ended since the folder was listed is simply not there any more.
      auto stat = read_stat(pid);
      if (!stat) continue;
      entries.push_back({pid, stat->name, stat->state == 'Z' || stat->state == 'X'});
    }
    return entries;
  }

  ImagePath image_path(pid_t pid) override {
    auto link = read_link(proc_path(pid, "exe"));
    if (!link) {
      int error = errno;
      if (error == ENOENT || error == ESRCH) return {std::nullopt, ImageFailure::gone};
      if (error == EACCES || error == EPERM) {
        auto owner = owner_of(pid);
        if (!owner) return {std::nullopt, ImageFailure::gone};
        if (*owner != ::geteuid()) return {std::nullopt, ImageFailure::other_user};
      }
      return {std::nullopt, ImageFailure::failed};
    }
    if (auto resolved = canonical_path(*link)) return {std::move(resolved), ImageFailure::failed};
    // An executable removed or replaced while it runs (an update in place) reads "PATH (deleted)";
    // the kernel's PATH is the canonical path it was started from, even when its folder is gone.
    constexpr std::string_view kDeleted = " (deleted)";
    std::string_view text = *link;
    if (text.size() > kDeleted.size() && text.substr(text.size() - kDeleted.size()) == kDeleted && text[0] == '/') {
      return {fs::path(std::string(text.substr(0, text.size() - kDeleted.size()))), ImageFailure::failed};
    }
    return {std::nullopt, ImageFailure::failed};
  }

  std::optional<std::uint64_t> creation_time(pid_t pid) override {
    auto stat = read_stat(pid);
    auto booted = boot_time();
    long hz = ::sysconf(_SC_CLK_TCK);
    if (!stat || !booted || hz <= 0) return std::nullopt;
    const auto ticks = static_cast<std::uint64_t>(hz);
    return (*booted + kEpochOffsetSeconds) * kIntervalsPerSecond + stat->start_ticks / ticks * kIntervalsPerSecond +
           stat->start_ticks % ticks * kIntervalsPerSecond / ticks;
  }

  bool request_close(pid_t pid, const fs::path& image) override {
    // Hold the process by a pidfd before looking at its image, so that the signal reaches the
    // process that was checked or none at all.
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) {
      if (errno == ESRCH) return true;
      if (errno != ENOSYS) return false;
    }
    auto current = image_path(pid);
    if (!current.path || *current.path != image) return true;
    long rc =
        pidfd.get() >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGTERM, nullptr, 0) : ::kill(pid, SIGTERM);
    return rc == 0 || errno == ESRCH;
  }
};

// Everything the started process needs, prepared before fork: after it only system calls run.
struct StartPlan {
  std::vector<std::string> argv_text;
  std::vector<char*> argv;
  std::string cwd;
};

// The grandchild's part: the descriptors, the folder, then the program. On failure the error
// number goes up the report pipe, which a successful exec closes unseen.
[[noreturn]] void exec_detached(const StartPlan& plan, int report) {
  int null = ::open("/dev/null", O_RDWR);
  int error = 0;
  if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) error = errno;
  if (!error && null > 2) ::close(null);
  if (!error && ::chdir(plan.cwd.c_str()) != 0) error = errno;
  if (!error) {
    // Every inherited descriptor above the standard three closes at exec (the report pipe too).
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
      struct rlimit limit {};
      int top =
          ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
      for (int fd = 3; fd < top; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execv(plan.argv[0], plan.argv.data());
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

bool read_all(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, p + got, size - got);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ProcessSource& system_processes() {
  static ProcFs procfs;
  return procfs;
}

std::optional<fs::path> canonical_path(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return std::nullopt;
  return fs::path(resolved.get());
}

std::optional<pid_t> start_detached(const std::string& program, const std::vector<std::string>& args,
                                    const fs::path& cwd) {
  if (program.find('\0') != std::string::npos) return std::nullopt;
  StartPlan plan;
  plan.argv_text.push_back(program);
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos) return std::nullopt;
    plan.argv_text.push_back(a);
  }
  for (auto& a : plan.argv_text) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  plan.cwd = cwd.native();

  int pid_pipe[2], report_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return std::nullopt;
  Fd pid_read(pid_pipe[0]), pid_write(pid_pipe[1]);
  if (::pipe2(report_pipe, O_CLOEXEC) != 0) return std::nullopt;
  Fd report_read(report_pipe[0]), report_write(report_pipe[1]);

  sigset_t all, previous;
  sigfillset(&all);
  // No signal handler of the host may run in the children.
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pid_t middle = ::fork();
  if (middle == 0) {
    // The middle process: a new session, then the real child, then gone, so that init adopts
    // the child and this program never has to reap it.
    ::setsid();
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      ::sigaction(s, &dfl, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP and reserved ones
    }
    sigset_t none;
    sigemptyset(&none);
    pid_t child = ::fork();
    if (child == 0) {
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      exec_detached(plan, report_write.get());
    }
    pid_t sent = child;
    while (::write(pid_write.get(), &sent, sizeof sent) < 0 && errno == EINTR) {
    }
    ::_exit(child > 0 ? 0 : 1);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pid_write.reset();
  report_write.reset();
  if (middle < 0) return std::nullopt;

  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t child = -1;
  if (!read_all(pid_read.get(), &child, sizeof child) || child <= 0) return std::nullopt;
  int error = 0;
  if (read_all(report_read.get(), &error, sizeof error)) return std::nullopt;
  return child;
}

}  // namespace kv::platform
