/*
 * Lets one process hold a file lock and turns later launches into focus requests to it.
 * acquire_single_instance tries the lock: the winner gets a PrimaryInstance, which
 * start_protocol_listener moves into a detached thread, while a loser without arguments goes
 * through send_focus_request. The serving thread handles one client at a time: it checks the user,
 * reads the message, posts the focus task to the main thread and then acknowledges. The receipt
 * therefore tells that the request was read, not that the window came forward.
 */
#include "protocol/single_instance.hpp"

#include "core/threads.hpp"
#include "platform/paths.hpp"
#include "protocol/exit_state.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace kv::protocol {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kFocus[] = "focus";
// Counts the letters without the terminating zero, which is not sent; sizeof kFocus would give 6.
constexpr std::size_t kFocusSize = 5;
constexpr char kReceived[] = "received";
constexpr std::size_t kReceivedSize = 8;

// Sole owner of a descriptor, with -1 for none. A move leaves -1 in the source, so each descriptor
// is closed once.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

void line(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

bool socket_address(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  // The path must leave room for its terminating zero: where sun_path has 108 bytes, 107 is the
  // longest that fits.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

// Only a peer of the same user may take part in the hand-off.
bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == ::getuid();
}

// Never negative, since poll takes a negative timeout as waiting without end. Part milliseconds
// are cut off, so 0.9 ms left counts as 0.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// One datagram of at most `cap` bytes; nothing for a failed read or a longer message.
std::optional<std::string> receive(int fd, std::size_t cap) {
  std::string buf(cap, '\0');
  iovec iov{buf.data(), buf.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n;
  do {
    n = ::recvmsg(fd, &msg, 0);
  } while (n < 0 && errno == EINTR);
  // Zero bytes means the peer closed its end. The kernel sets MSG_TRUNC when the packet was larger
  // than the buffer, so 70 bytes against a cap of 64 give nothing rather than a cut message.
  if (n <= 0 || (msg.msg_flags & MSG_TRUNC)) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

bool send_all(int fd, const char* data, std::size_t size) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL turns a peer that has already gone into an ordinary error; without it SIGPIPE
    // could end the process.
    n = ::send(fd, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

Fd connect_once(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return Fd();
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return Fd();
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fd();
  return fd;
}

Fd listen_on(const std::filesystem::path& path) {
  sockaddr_un addr;
  if (!socket_address(path, addr)) return Fd();
  // A socket left behind by an instance that ended without cleaning up; we hold the lock, so
  // nobody serves it. Anything else at that name is not ours to remove.
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link there is refused even if it points to a
  // socket.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) return Fd();
  }
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return Fd();
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fd();
  // The mode is narrowed before listen, because connections are refused until then; no client gets
  // in under the wider mode that bind may have left.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 4) != 0) {
    ::unlink(path.c_str());
    return Fd();
  }
  return fd;
}

// After the receipt, give the client up to `linger` to close its end.
void wait_for_client_to_leave(int fd, std::chrono::milliseconds linger) {
  // One deadline covers the whole loop, so a client that keeps sending cannot prolong the wait.
  auto deadline = Clock::now() + linger;
  for (;;) {
    int left = remaining_ms(deadline);
    if (left == 0) return;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char c;
    if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return;  // closed (or failed)
    // The peek leaves the data queued, so the next poll returns at once; the pause keeps the loop
    // from spinning until the deadline.
    std::this_thread::sleep_for(5ms);
  }
}

void serve_client(int fd, const std::shared_ptr<platform::Shell>& shell, const HandoffTimings& timings) {
  if (!same_user(fd)) return;
  auto message = receive(fd, 64);
  if (!message || *message != std::string_view(kFocus, kFocusSize)) return;  // no answer
  // Posted before the receipt is sent, so the window is still asked for when the acknowledgement
  // fails.
  schedule_protocol_dispatch(shell, LaunchRequest::Focus);
  if (!send_all(fd, kReceived, kReceivedSize)) {
    line("protocol handoff: acknowledgement_write_failed");
    return;
  }
  wait_for_client_to_leave(fd, timings.linger);
}

// `primary` lives in this frame, which is never left, so the lock stays held until the process
// ends.
[[noreturn]] void serve_protocol_socket(PrimaryInstance primary, std::shared_ptr<platform::Shell> shell,
                                        HandoffTimings timings) {
  core::set_thread_name("kestrelvane-protocol");
  for (;;) {
    Fd listener = listen_on(primary.paths.socket);
    if (!listener) {
      std::this_thread::sleep_for(100ms);
      continue;
    }
    for (;;) {
      Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) {
        // These two errors concern a single attempt and leave the listener usable. Others, such as
        // running out of descriptors, pause and then rebuild it; listen_on removes the old socket
        // file first.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        std::this_thread::sleep_for(100ms);
        break;  // make the listening socket anew
      }
      serve_client(client.get(), shell, timings);
    }
  }
}

}  // namespace

InstancePaths InstancePaths::in(const std::filesystem::path& dir) {
  return {dir / (std::string(kProtocolName) + ".lock"), dir / (std::string(kProtocolName) + ".sock")};
}

LaunchRequest launch_request(const std::vector<std::string>& args) {
  return args.empty() ? LaunchRequest::Focus : LaunchRequest::Invalid;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& o) noexcept {
  if (this != &o) {
    // Closing the descriptor gives up the lock held so far, before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool send_focus_request(const InstancePaths& paths, const HandoffTimings& timings) {
  auto deadline = Clock::now() + timings.connect;
  Fd fd;
  for (;;) {
    fd = connect_once(paths.socket);
    if (fd) break;
    // The other process may hold the lock before its socket exists, so a failed connection is
    // tried again every 10 ms. The check follows the attempt, so even a zero timeout tries once.
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  if (!same_user(fd.get())) return false;
  if (!send_all(fd.get(), kFocus, kFocusSize)) return false;
  auto receipt_deadline = Clock::now() + timings.receipt;
  for (;;) {
    pollfd p{fd.get(), POLLIN, 0};
    // An interrupted poll resumes with only the time that is left. At zero it still looks once, so
    // a receipt already waiting counts.
    int r = ::poll(&p, 1, remaining_ms(receipt_deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[kReceivedSize];
    ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(kReceivedSize) && std::memcmp(buf, kReceived, kReceivedSize) == 0;
  }
}

AcquireResult acquire_single_instance(const std::vector<std::string>& args) {
  std::string error;
  auto dir = platform::runtime_dir(&error);
  if (!dir) return MutexFailed{kMutexFailed, error};
  return acquire_single_instance(args, InstancePaths::in(*dir));
}

AcquireResult acquire_single_instance(const std::vector<std::string>& args, const InstancePaths& paths,
                                      const HandoffTimings& timings) {
  LaunchRequest launch = launch_request(args);
  // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
  // after this process ended. The file itself may remain; only the lock on it counts.
  Fd fd(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return MutexFailed{kMutexFailed, paths.lock.string() + ": " + std::strerror(errno)};
  int r;
  do {
    r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Only EWOULDBLOCK means that another holder exists; other errors must not pass for a running
    // instance.
    if (errno != EWOULDBLOCK) return MutexFailed{kMutexFailed, paths.lock.string() + ": " + std::strerror(errno)};
    fd.reset();
    if (launch == LaunchRequest::Focus) {
      line(send_focus_request(paths, timings) ? "protocol handoff: receipt_confirmed"
                                              : "protocol handoff: primary receipt not confirmed");
    }
    return OtherInstance{};
  }
  // release() hands the descriptor over; otherwise `fd` would close it on return and drop the
  // lock.
  return PrimaryInstance{launch, InstanceLock(fd.release()), paths};
}

void start_protocol_listener(PrimaryInstance primary, std::shared_ptr<platform::Shell> shell, HandoffTimings timings) {
  // Shared between this function and the thread's closure: if the thread cannot be created its
  // closure is destroyed, and this reference still owns the lock.
  auto holder = std::make_shared<std::optional<PrimaryInstance>>(std::move(primary));
  try {
    std::thread([holder, shell = std::move(shell), timings]() mutable {
      PrimaryInstance p = std::move(**holder);
      holder.reset();
      serve_protocol_socket(std::move(p), std::move(shell), timings);
    }).detach();
  } catch (const std::system_error&) {
    // No hand-off server, but the lock stays held so that no second instance starts.
    static std::shared_ptr<std::optional<PrimaryInstance>> kept;
    // The static reference outlives this call, so the descriptor is not closed on return.
    kept = std::move(holder);
  }
}

void schedule_protocol_dispatch(const std::shared_ptr<platform::Shell>& shell, LaunchRequest request) {
  std::string error;
  // The task carries a plain pointer and does not keep the shell alive, so the shell must outlive
  // its queued tasks.
  platform::Shell* target = shell.get();
  if (!shell->post_main([target, request] { dispatch_protocol_request(*target, request); }, &error)) {
    std::fprintf(stderr, "protocol dispatch: scheduling_failed error=%s\n", error.c_str());
    std::fflush(stderr);
  }
}

void dispatch_protocol_request(platform::Shell& shell, LaunchRequest request) {
  // Checked when the task runs, not when it is posted, so a request queued before the exit began
  // is dropped too.
  if (request != LaunchRequest::Focus || exit_started()) return;
  auto main = shell.window("main");
  if (!main) return;
  const char* stage = "focused";
  // Each step runs only if the one before succeeded, so `stage` names the first failure, or
  // "focused" when none failed.
  if (!main->show())
    stage = "show_failed";
  else if (!main->unminimize())
    stage = "unminimize_failed";
  else if (!main->set_focus())
    stage = "focus_failed";
  std::fprintf(stderr, "protocol dispatch: window_stage=%s controller_stage=not_requested\n", stage);
  std::fflush(stderr);
}

}  // namespace kv::protocol
